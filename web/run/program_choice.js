// Which program dumps a file, and why, in words the page shows. The
// extension says it where it is `.object` or `.model`; else the file's first
// chunk id does. An object file opens with the wrapper (0x7777), or, without
// it, straight with an object-level chunk: the ids of the 0x0900 block
// (version 0x0900, flags 0x0903, the mesh list 0x0910, user data 0x0912 and
// the others), or with a mesh chunk: the ids of the 0x1000 block, which only
// an object file holds, in the members of its mesh list. Any
// other first id is a model file's, whose top-level ids (its child list, 9,
// among them) give no object's meaning; model_dump, which walks any chunk
// tree and decodes no payload, dumps it.

import { hex } from "../base/index.js";

const OBJECT_WRAPPER_ID = 0x7777; // EOBJ_CHUNK_WRAPPER in common/chunk_ids.h

// The ids object_dump decodes as a mesh's: is_mesh_chunk in common/chunk_ids.h.
function isMeshId(id) {
    return (id & 0xfffff000) === 0x1000;
}

export function isObjectId(id) {
    return id === OBJECT_WRAPPER_ID || (id & 0xffffff00) === 0x0900 || isMeshId(id);
}

// `name` the file's, `firstId` its first 4 bytes as a little-endian number
// (null where it is shorter or cannot be read), `readable` whether it can;
// `chosen` the Program list's value. Gives { program, reason }.
export function programFor(name, firstId, readable, chosen = "auto") {
    if (chosen !== "auto") return { program: chosen, reason: "as chosen in the Program list" };
    if (/\.object$/i.test(name)) return { program: "object_dump", reason: "by its extension" };
    if (/\.model$/i.test(name)) return { program: "model_dump", reason: "by its extension" };
    if (!readable) return { program: "object_dump", reason: "as the file cannot be read" };
    if (firstId === null) return { program: "object_dump", reason: "as the file is shorter than a chunk id" };
    return { program: isObjectId(firstId) ? "object_dump" : "model_dump", reason: `by its first chunk, 0x${hex(firstId, 4)}` };
}

export function otherProgram(program) {
    return program === "object_dump" ? "model_dump" : "object_dump";
}

// Whether a file can be read at all (a folder given as a file cannot), and
// its first chunk id, null where it is shorter: one read of the picked file.
/** @param {Blob} chosen @returns {Promise<{ readable: boolean, id: number | null }>} */
export async function firstId(chosen) {
    try {
        const bytes = await chosen.slice(0, 4).arrayBuffer();
        return { readable: true, id: bytes.byteLength === 4 ? new DataView(bytes).getUint32(0, true) : null };
    } catch {
        return { readable: false, id: null };
    }
}
