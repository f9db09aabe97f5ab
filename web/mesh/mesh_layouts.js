// Written by tools/regenerate.sh (tests/make_mesh_layouts.cpp) from
// chunk_kit/chunk_layouts.h, the one description of each chunk's layout that
// the console's fixtures, seeds and tests are made from: do not edit it by
// hand. The layouts of the chunks the mesh reader reads, each with its id,
// its name in common/chunk_ids.h and its fields by name, in payload order.
// A field's offset is its byte offset within its record (or the payload),
// where only fields of a fixed width come before it; a count holds the
// records it announces, with their size where every one is as wide. Numbers
// are little-endian; a string ends in a zero byte.

export const EOBJ_CHUNK_SURFACES_2 = {
    id: 0x0907,
    name: "EOBJ_CHUNK_SURFACES_2",
    fields: {
        materials: { type: "i32", offset: 0,
            records: {
                fields: {
                    name: { type: "string", offset: 0 },
                    engine_char: { type: "string" },
                    compil_char: { type: "string" },
                    game_char: { type: "string" },
                    txt_path: { type: "string" },
                    unk: { type: "string" },
                    flags: { type: "u32" },
                    unk0: { type: "u32" },
                    unk1: { type: "u32" },
                },
            },
        },
    },
};

export const EMESH_CHUNK_MESHNAME = {
    id: 0x1001,
    name: "EMESH_CHUNK_MESHNAME",
    fields: {
        name: { type: "string", offset: 0 },
    },
};

export const EMESH_CHUNK_BBOX = {
    id: 0x1004,
    name: "EMESH_CHUNK_BBOX",
    fields: {
        x0: { type: "f32", offset: 0 },
        y0: { type: "f32", offset: 4 },
        z0: { type: "f32", offset: 8 },
        x1: { type: "f32", offset: 12 },
        y1: { type: "f32", offset: 16 },
        z1: { type: "f32", offset: 20 },
    },
    size: 24,
};

export const EMESH_CHUNK_VERTS = {
    id: 0x1005,
    name: "EMESH_CHUNK_VERTS",
    fields: {
        verts: { type: "i32", offset: 0,
            records: {
                fields: {
                    x: { type: "f32", offset: 0 },
                    y: { type: "f32", offset: 4 },
                    z: { type: "f32", offset: 8 },
                },
                size: 12,
            },
        },
    },
};

export const EMESH_CHUNK_FACES = {
    id: 0x1006,
    name: "EMESH_CHUNK_FACES",
    fields: {
        faces: { type: "i32", offset: 0,
            records: {
                fields: {
                    vertex0: { type: "i32", offset: 0 },
                    map0: { type: "i32", offset: 4 },
                    vertex1: { type: "i32", offset: 8 },
                    map1: { type: "i32", offset: 12 },
                    vertex2: { type: "i32", offset: 16 },
                    map2: { type: "i32", offset: 20 },
                },
                size: 24,
            },
        },
    },
};

export const EMESH_CHUNK_SFACE = {
    id: 0x1009,
    name: "EMESH_CHUNK_SFACE",
    fields: {
        materials: { type: "i16", offset: 0,
            records: {
                fields: {
                    name: { type: "string", offset: 0 },
                    facets: { type: "i32",
                        records: {
                            fields: {
                                face: { type: "i32", offset: 0 },
                            },
                            size: 4,
                        },
                    },
                },
            },
        },
    },
};
