// dump_chunk: the decoder of every chunk payload an object file can hold.
#pragma once

#include "chunk_stream.h"

#include <cstdint>

enum : int32_t {
    EOBJ_CHUNK_VERSION = 0x0900,
    EOBJ_CHUNK_FLAGS = 0x0903,
    EOBJ_CHUNK_SURFACES_2 = 0x0907,
    EOBJ_CHUNK_0911 = 0x0911,
    EOBJ_CHUNK_USERDATA = 0x0912,
    EOBJ_CHUNK_REVISION = 0x0922,
    EOBJ_CHUNK_LOD_REF = 0x0925,
    EMESH_CHUNK_VERSION = 0x1000,
    EMESH_CHUNK_MESHNAME = 0x1001,
    EMESH_CHUNK_FLAGS = 0x1002,
    EMESH_CHUNK_BBOX = 0x1004,
    EMESH_CHUNK_VERTS = 0x1005,
    EMESH_CHUNK_FACES = 0x1006,
    EMESH_CHUNK_VMREFS = 0x1008,
    EMESH_CHUNK_SFACE = 0x1009,
    EMESH_CHUNK_OPTIONS = 0x1010,
    EMESH_CHUNK_VMAPS_2 = 0x1012,
    EMESH_CHUNK_SG = 0x1013,
};

// Decodes the payload of the chunk whose header line has just been printed;
// the stream stands at its first payload byte. Returns 1 with the stream right
// after the payload, or 0 with the stream still at its first byte, when the
// chunk is left for the caller to skip.
int dump_chunk(int32_t id, int32_t size, ChunkStream& in);
