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

// Every id dump_chunk decodes, and what it holds in the words that README.md,
// the man page and the package description use when they list what
// object_dump decodes (a test holds them to this list); any other id is
// unknown to dump_chunk. Object ids come first, then mesh ids.
struct DecodedChunk {
    ChunkId id;
    const char* holds;
};

constexpr DecodedChunk decoded_chunks[] = {
    {EOBJ_CHUNK_VERSION, "version"},
    {EOBJ_CHUNK_FLAGS, "flags"},
    {EOBJ_CHUNK_SURFACES_2, "surface materials"},
    {EOBJ_CHUNK_0911, "0x0911 chunk"},
    {EOBJ_CHUNK_USERDATA, "user data"},
    {EOBJ_CHUNK_REVISION, "revision"},
    {EOBJ_CHUNK_LOD_REF, "level-of-detail reference"},
    {EMESH_CHUNK_VERSION, "version"},
    {EMESH_CHUNK_MESHNAME, "name"},
    {EMESH_CHUNK_FLAGS, "flags"},
    {EMESH_CHUNK_BBOX, "bounding box"},
    {EMESH_CHUNK_VERTS, "vertex count"},
    {EMESH_CHUNK_FACES, "faces"},
    {EMESH_CHUNK_VMREFS, "vertex-map references"},
    {EMESH_CHUNK_SFACE, "surface faces"},
    {EMESH_CHUNK_OPTIONS, "options"},
    {EMESH_CHUNK_VMAPS_2, "vertex-map tables"},
    {EMESH_CHUNK_SG, "SG elements"},
};

// A mesh chunk, one that a member of the mesh list holds: the mesh ids are
// the 0x1000 block, as the object ids are the 0x0900 one.
constexpr bool is_mesh_chunk(uint32_t id) { return (id & 0xFFFFF000u) == 0x1000; }
