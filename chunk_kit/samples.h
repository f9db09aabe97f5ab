// The sample files shipped in examples/, made from the same pieces as the
// test fixtures: one object with every chunk kind it can hold and two mesh
// lists, and one model with a child list.
#pragma once

#include "chunk_layouts.h"
#include "fixture.h"

// A chunk, with its layout's default payload, of each decoded id of the mesh
// or the object kind that the chunks of `level` do not hold: so that the
// sample shows every decoded line, a new id's too.
inline Bytes every_other_decoded_chunk(const Bytes& level, bool mesh)
{
    Bytes others;
    for (const DecodedChunk& decoded : decoded_chunks) {
        bool held = is_mesh_chunk(decoded.id) != mesh;
        for (size_t at = 0; !held && at + 8 <= level.size(); at += 8 + le_value(level, at + 4))
            held = le_value(level, at) == decoded.id;
        if (!held)
            append(others, chunk(decoded.id, layout::default_payload(decoded.id)));
    }
    return others;
}

// clang-format off
inline Bytes sample_mesh(const std::string& name)
{
    const Bytes chunks = cat(chunk(EMESH_CHUNK_VERSION, i16(0x11)),
                             chunk(EMESH_CHUNK_MESHNAME, str(name)),
                             chunk(EMESH_CHUNK_FLAGS, i8(1)),
                             chunk(EMESH_CHUNK_BBOX, f32(-1), f32(0), f32(-1), f32(1), f32(2), f32(1)),
                             chunk(EMESH_CHUNK_VERTS, i32(3), f32(-1), f32(0), f32(-1), f32(1), f32(0), f32(-1),
                                   f32(0), f32(2), f32(1)),
                             chunk(EMESH_CHUNK_FACES, i32(1), i32(0), i32(0), i32(1), i32(1), i32(2), i32(2)),
                             chunk(EMESH_CHUNK_VMREFS, i32(1), u8(0), i32(0), i32(0)),
                             chunk(EMESH_CHUNK_SFACE, i16(1), str("wood"), i32(1), i32(0)),
                             chunk(EMESH_CHUNK_OPTIONS, u32(0), u32(0)),
                             chunk(EMESH_CHUNK_VMAPS_2, i32(1),
                                   zeros(8), i8(0), i16(0), i32(3),             // table 0: header,
                                   f32(0), f32(0), f32(1), f32(0), f32(0.5f), f32(1), // uv pairs,
                                   i32(0), i32(1), i32(2)),                    // unk0 values
                             chunk(EMESH_CHUNK_SG, u32(0)));
    return cat(chunks, every_other_decoded_chunk(chunks, true));
}

inline Bytes sample_object()
{
    const Bytes chunks = cat(chunk(EOBJ_CHUNK_VERSION, i16(0x10)),
                             chunk(EOBJ_CHUNK_FLAGS, i32(0)),
                             chunk(EOBJ_CHUNK_SURFACES_2, i32(1), str("wood"), str("default"),
                                   str("def_shaders\\def_vertex"), str("default"), str("tex\\wood"), str(""), u32(0),
                                   u32(1), u32(0)),
                             chunk(EOBJ_CHUNK_0911, zeros(4)),
                             chunk(EOBJ_CHUNK_USERDATA, str("sample object")),
                             mesh_list(member(0, sample_mesh("wedge"))),
                             mesh_list(member(1, sample_mesh("wedge_lod"))),
                             chunk(EOBJ_CHUNK_REVISION, str("builder"), u32(0x4B9C8A00), u32(0), str("builder"),
                                   u32(0x4B9C8A00)),
                             chunk(EOBJ_CHUNK_LOD_REF, i8(0)));
    return wrapper(chunks, every_other_decoded_chunk(chunks, false));
}

inline Bytes sample_model()
{
    return cat(chunk(1, u32(4)),
               chunk(EOBJ_CHUNK_WRAPPER, zeros(16)),
               child_list(member(0, chunk(1, u32(4)), chunk(3, zeros(12))),
                          member(1, chunk(1, u32(4)))),
               chunk(0x12, zeros(6)));
}
// clang-format on
