// Every chunk id the two file kinds give a meaning to, in one place: the
// walkers', the decoder's, and the tests' and fuzzers' names for them.
#pragma once

#include <cstdint>

enum ChunkId : uint32_t {
    // Object file: the walker's own ids, at the top level only.
    EOBJ_CHUNK_WRAPPER = 0x7777,
    EOBJ_CHUNK_MESH_LIST = 0x0910,

    // Object-level chunks, decoded by dump_chunk.
    EOBJ_CHUNK_VERSION = 0x0900,
    EOBJ_CHUNK_FLAGS = 0x0903,
    EOBJ_CHUNK_SURFACES_2 = 0x0907,
    EOBJ_CHUNK_0911 = 0x0911,
    EOBJ_CHUNK_USERDATA = 0x0912,
    EOBJ_CHUNK_REVISION = 0x0922,
    EOBJ_CHUNK_LOD_REF = 0x0925,

    // Mesh chunks, decoded by dump_chunk.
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

    // Model file: the walker's one id, at the top level only.
    MODEL_CHUNK_CHILD_LIST = 9,
};

// Every id dump_chunk decodes; any other is unknown to it.
constexpr ChunkId decoded_chunk_ids[] = {
    EOBJ_CHUNK_VERSION, EOBJ_CHUNK_FLAGS, EOBJ_CHUNK_SURFACES_2, EOBJ_CHUNK_0911, EOBJ_CHUNK_USERDATA,
    EOBJ_CHUNK_REVISION, EOBJ_CHUNK_LOD_REF, EMESH_CHUNK_VERSION, EMESH_CHUNK_MESHNAME, EMESH_CHUNK_FLAGS,
    EMESH_CHUNK_BBOX, EMESH_CHUNK_VERTS, EMESH_CHUNK_FACES, EMESH_CHUNK_VMREFS, EMESH_CHUNK_SFACE,
    EMESH_CHUNK_OPTIONS, EMESH_CHUNK_VMAPS_2, EMESH_CHUNK_SG,
};
