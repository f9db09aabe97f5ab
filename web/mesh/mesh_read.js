// A mesh's geometry read from the picked file's bytes: its name, bounding
// box, vertices (three little-endian 32-bit floats each), faces (the first
// value of each of the three corners, an index into the vertex list), the
// faces' materials from the surface face chunk and the materials' names from
// the object's surface list. Every read stays inside its chunk's payload and
// inside the bytes the file holds, and goes through `read(offset, length)` a
// piece at a time, so that a mesh of millions of faces costs the tab what
// is drawn of it, not what the file holds. What cannot be drawn soundly is
// left out and counted, with the offset of the first of each kind.

import {
    EMESH_CHUNK_MESHNAME, EMESH_CHUNK_BBOX, EMESH_CHUNK_VERTS, EMESH_CHUNK_FACES, EMESH_CHUNK_SFACE, EOBJ_CHUNK_SURFACES_2,
} from "./mesh_layouts.js";

// The chunks' ids, their records' sizes and the offsets of the fields read,
// as chunk_kit/chunk_layouts.h describes them (mesh_layouts.js is written
// from it).
export const MESH_CHUNK = {
    name: EMESH_CHUNK_MESHNAME.id,
    bbox: EMESH_CHUNK_BBOX.id,
    verts: EMESH_CHUNK_VERTS.id,
    faces: EMESH_CHUNK_FACES.id,
    sface: EMESH_CHUNK_SFACE.id,
};
export const MESH_CHUNK_IDS = new Set(Object.values(MESH_CHUNK));
export const SURFACES_ID = EOBJ_CHUNK_SURFACES_2.id;
const VERTEX = EMESH_CHUNK_VERTS.fields.verts.records;
const FACE = EMESH_CHUNK_FACES.fields.faces.records;
const BOX = EMESH_CHUNK_BBOX.fields;
export const VERTEX_BYTES = VERTEX.size;
export const FACE_BYTES = FACE.size;
const AXIS_AT = [VERTEX.fields.x.offset, VERTEX.fields.y.offset, VERTEX.fields.z.offset];
const CORNER_AT = [FACE.fields.vertex0.offset, FACE.fields.vertex1.offset, FACE.fields.vertex2.offset]; // its vertex
const BOX_AT = [BOX.x0.offset, BOX.y0.offset, BOX.z0.offset, BOX.x1.offset, BOX.y1.offset, BOX.z1.offset];
const PIECE_BYTES = 4 << 20; // bytes of the file asked for at once
const MAX_VERTICES = 4 << 20; // vertices held: 48 MiB of floats
export const MAX_DRAWN_FACES = 1 << 18; // faces drawn at once; a mesh of more is drawn decimated
const MAX_NAME_BYTES = 256; // of a mesh's or material's name shown
export const NO_MATERIAL = 255; // a face no surface face group names
const MAX_MATERIALS = 255;

// The walked meshes among the outline's records, in the order of the dump:
// each walked member with the chunks inside it that draw it, and the first
// object-level surface list, whose materials name the groups.
export class MeshFinder {
    constructor(limit = Infinity) {
        this.meshes = [];
        this.more = 0; // walked members past `limit`
        this.limit = limit;
        this.current = null;
        this.surfaces = null;
    }

    add(record) {
        if (record.depth === 0) {
            this.current = null;
            if (record.id === SURFACES_ID && !this.surfaces) this.surfaces = place(record);
        } else if (record.depth === 1) {
            this.current = null;
            if (record.skipped) return;
            if (this.meshes.length >= this.limit) {
                this.more++;
                return;
            }
            this.current = { number: record.id, member: place(record), chunks: {}, index: this.meshes.length };
            this.meshes.push(this.current);
        } else if (this.current && record.parent === this.current.member.index && MESH_CHUNK_IDS.has(record.id)) {
            for (const [key, id] of Object.entries(MESH_CHUNK))
                if (record.id === id && !this.current.chunks[key]) this.current.chunks[key] = place(record);
        }
    }
}

function place(record) {
    return { index: record.index, offset: record.offset, size: record.size, line: record.line };
}

// Reads one chunk's payload forward, a piece at a time: `window` holds the
// bytes from `from`, and `need(n)` makes it hold at least n of them from
// `at` (fewer at the payload's end). The next piece is asked for while the
// one before is worked on, since each read of a picked file waits on the
// disk.
class PayloadCursor {
    constructor(read, chunk, fileSize) {
        this.read = read;
        this.start = chunk.offset + 8;
        this.end = Math.max(this.start, Math.min(chunk.offset + 8 + chunk.size, fileSize));
        this.at = this.start;
        this.window = new Uint8Array(0);
        this.from = this.start; // the file offset of window[0]
        this.ahead = null; // { at, bytes }: the piece after the window, asked for
    }

    left() {
        return this.end - this.at;
    }

    piece(at) {
        return this.read(at, Math.min(PIECE_BYTES, this.end - at));
    }

    // Makes the window hold min(n, left) bytes from `at`, n at most
    // PIECE_BYTES; returns that count.
    async need(n) {
        const wanted = Math.min(n, this.left());
        const windowEnd = this.from + this.window.length;
        const held = windowEnd - this.at;
        if (held >= wanted) return wanted;
        const start = Math.max(windowEnd, this.at);
        const next = this.ahead && this.ahead.at === start ? await this.ahead.bytes : await this.piece(start);
        const kept = held > 0 ? this.window.subarray(this.at - this.from) : new Uint8Array(0);
        if (kept.length === 0) this.window = next;
        else {
            this.window = new Uint8Array(kept.length + next.length);
            this.window.set(kept);
            this.window.set(next, kept.length);
        }
        this.from = this.at;
        const after = this.from + this.window.length;
        this.ahead = after < this.end && next.length > 0 ? { at: after, bytes: this.piece(after) } : null;
        return Math.min(wanted, this.window.length);
    }

    view(n) {
        const from = this.at - this.from;
        return new DataView(this.window.buffer, this.window.byteOffset + from, n);
    }

    skip(n) {
        this.at += n;
    }

    // `count` records of `recordBytes` each from here, a piece at a time:
    // `visit(view, first, n)` is given records `first` to `first + n`, the
    // cursor at the first of them; the cursor ends past them.
    async records(count, recordBytes, visit) {
        for (let first = 0; first < count; ) {
            const n = Math.min(count - first, Math.floor(PIECE_BYTES / recordBytes));
            await this.need(n * recordBytes);
            visit(this.view(n * recordBytes), first, n);
            this.skip(n * recordBytes);
            first += n;
        }
    }

    async int32() {
        if ((await this.need(4)) < 4) return null;
        const value = this.view(4).getInt32(0, true);
        this.skip(4);
        return value;
    }

    async int16() {
        if ((await this.need(2)) < 2) return null;
        const value = this.view(2).getInt16(0, true);
        this.skip(2);
        return value;
    }

    // A string ending in a zero byte, as ISO-8859-1 characters, at most
    // MAX_NAME_BYTES of it shown; null when the payload ends before its zero.
    async string() {
        let text = "";
        for (;;) {
            const n = await this.need(PIECE_BYTES);
            if (n === 0) return null;
            const bytes = this.window.subarray(this.at - this.from, this.at - this.from + n);
            const zero = bytes.indexOf(0);
            const part = zero < 0 ? bytes : bytes.subarray(0, zero);
            if (text.length < MAX_NAME_BYTES)
                text += String.fromCharCode(...part.subarray(0, MAX_NAME_BYTES - text.length));
            this.skip(part.length);
            if (zero >= 0) {
                this.skip(1);
                return text;
            }
        }
    }
}

/** @typedef {"cutShort" | "pastList" | "pastHeld" | "notFinite" | "outsideBox" | "facesCutShort"} LeftOutKind */
/** @typedef {{ count: number, first: number }} LeftOutCount how many of a kind, and the offset of the first (-1 for none) */

/** @returns {Record<LeftOutKind, LeftOutCount>} */
function leftOutKinds() {
    const kinds = /** @type {Record<LeftOutKind, LeftOutCount>} */ ({});
    for (const kind of ["cutShort", "pastList", "pastHeld", "notFinite", "outsideBox", "facesCutShort"]) kinds[kind] = { count: 0, first: -1 };
    return kinds;
}

function count(kind, offset, n = 1) {
    if (kind.count === 0) kind.first = offset;
    kind.count += n;
}

/**
 * What readMesh gives of a mesh.
 * @typedef {object} MeshRead
 * @property {string | null} name null where the mesh has no name chunk
 * @property {number[] | null} bbox the box's two corners, x, y and z each; null where it has no box chunk
 * @property {number} vertexCount as the vertex list says
 * @property {Float32Array} vertices three floats a vertex held
 * @property {number} verticesHeld those of the list the page holds
 * @property {number} verticesInPayload those of the list the payload holds
 * @property {number} faceCount as the face list says
 * @property {number} facesRead those the payload holds
 * @property {number} stride every stride-th sound face is drawn
 * @property {number} drawn faces drawn
 * @property {Float32Array} positions nine floats a face drawn
 * @property {Uint32Array} faceNumbers the face number of each face drawn
 * @property {Uint8Array} materials the material of each face drawn, NO_MATERIAL for none
 * @property {{ name: string, facets: number }[]} groups the surface face groups
 * @property {string[]} surfaceNames the object's materials' names
 * @property {Record<LeftOutKind, LeftOutCount>} leftOut what cannot be drawn soundly, by kind
 * @property {number} facesLeftOut faces not drawn, for a corner past the list or a vertex not drawn
 * @property {number} faceRecordsAt the file offset of the first face record; -1 where there is none
 */

// The whole mesh `mesh` (a MeshFinder's) of a file of `fileSize` bytes, with
// `surfaces` the object's surface list (or null). `progress(result)`, if
// given, hears of the faces to draw so far after each piece of the face
// list, so that a large mesh is drawn as it is read.
export async function readMesh(read, fileSize, mesh, surfaces, progress = () => {}) {
    const { chunks } = mesh;
    /** @type {MeshRead} */
    const result = {
        name: null, bbox: null, vertexCount: 0, vertices: new Float32Array(0), verticesHeld: 0,
        verticesInPayload: 0, faceCount: 0, facesRead: 0, stride: 1, drawn: 0, positions: new Float32Array(0),
        faceNumbers: new Uint32Array(0), materials: new Uint8Array(0), groups: [], surfaceNames: [],
        leftOut: leftOutKinds(), facesLeftOut: 0, faceRecordsAt: -1,
    };
    if (chunks.name) {
        const cursor = new PayloadCursor(read, chunks.name, fileSize);
        const n = await cursor.need(MAX_NAME_BYTES);
        const bytes = cursor.window.subarray(0, n);
        const zero = bytes.indexOf(0);
        result.name = String.fromCharCode(...(zero < 0 ? bytes : bytes.subarray(0, zero)));
    }
    if (chunks.bbox) {
        const cursor = new PayloadCursor(read, chunks.bbox, fileSize);
        if ((await cursor.need(24)) === 24) {
            const view = cursor.view(24);
            result.bbox = [0, 1, 2, 3, 4, 5].map((i) => view.getFloat32(BOX_AT[i], true));
        }
    }
    const bad = await readVertices(read, fileSize, chunks.verts, result);
    const kept = await readFaces(read, fileSize, chunks.faces, result, bad, progress);
    await readGroups(read, fileSize, chunks.sface, result, kept);
    if (surfaces) result.surfaceNames = await readSurfaceNames(read, fileSize, surfaces);
    return result;
}

// The box's bounds per axis, whichever corner holds the smaller; null where a
// coordinate is not finite, since then no vertex can be said to lie outside.
function boxBounds(bbox) {
    if (!bbox || !bbox.every(Number.isFinite)) return null;
    return [0, 1, 2].map((axis) => [Math.min(bbox[axis], bbox[axis + 3]), Math.max(bbox[axis], bbox[axis + 3])]);
}

// How many of `declared` records of `recordBytes` each the payload holds from
// the cursor on; those it cannot hold are counted in `cutShort`.
function recordsHeld(cursor, declared, recordBytes, cutShort) {
    const fits = Math.floor(cursor.left() / recordBytes);
    if (declared > fits) count(cutShort, cursor.at + fits * recordBytes, declared - fits);
    return Math.min(declared, fits);
}

// The vertices, and for each a mark where it is not drawn (1 not finite, 2
// outside the box).
async function readVertices(read, fileSize, chunk, result) {
    if (!chunk) return new Uint8Array(0);
    const cursor = new PayloadCursor(read, chunk, fileSize);
    const declared = await cursor.int32();
    if (declared === null || declared <= 0) return new Uint8Array(0);
    result.vertexCount = declared;
    result.verticesInPayload = recordsHeld(cursor, declared, VERTEX_BYTES, result.leftOut.cutShort);
    const held = Math.min(result.verticesInPayload, MAX_VERTICES);
    result.verticesHeld = held;
    const vertices = new Float32Array(held * 3);
    const bad = new Uint8Array(held);
    const bounds = boxBounds(result.bbox);
    await cursor.records(held, VERTEX_BYTES, (view, first, n) => {
        for (let i = 0, v = first; i < n; i++, v++) {
            let finite = true;
            let inside = true;
            for (let axis = 0; axis < 3; axis++) {
                const value = view.getFloat32(i * VERTEX_BYTES + AXIS_AT[axis], true);
                vertices[3 * v + axis] = value;
                if (!Number.isFinite(value)) finite = false;
                else if (bounds && (value < bounds[axis][0] || value > bounds[axis][1])) inside = false;
            }
            const offset = cursor.at + i * VERTEX_BYTES;
            if (!finite) {
                bad[v] = 1;
                count(result.leftOut.notFinite, offset);
            } else if (!inside) {
                bad[v] = 2;
                count(result.leftOut.outsideBox, offset);
            }
        }
    });
    result.vertices = vertices;
    return bad;
}

// The faces: every one is checked, and of the sound ones every `stride`th is
// kept for drawing, its corners' positions in `positions`. Returns the kept
// slot of each face number kept, as a function.
async function readFaces(read, fileSize, chunk, result, bad, progress) {
    if (!chunk) return () => -1;
    const cursor = new PayloadCursor(read, chunk, fileSize);
    const declared = await cursor.int32();
    if (declared === null || declared <= 0) return () => -1;
    result.faceCount = declared;
    result.faceRecordsAt = cursor.at;
    const faces = recordsHeld(cursor, declared, FACE_BYTES, result.leftOut.facesCutShort);
    result.facesRead = faces;
    const stride = Math.max(1, Math.ceil(faces / MAX_DRAWN_FACES));
    result.stride = stride;
    const slots = Math.ceil(faces / stride);
    const positions = new Float32Array(slots * 9);
    const faceNumbers = new Uint32Array(slots);
    const slotOf = new Int32Array(slots).fill(-1); // by face number / stride
    const materials = new Uint8Array(slots).fill(NO_MATERIAL);
    let drawn = 0;
    const held = result.verticesHeld;
    const vertices = result.vertices;
    await cursor.records(faces, FACE_BYTES, (view, first, n) => {
        for (let i = 0, f = first; i < n; i++, f++) {
            let sound = true;
            for (let corner = 0; corner < 3; corner++) {
                const index = view.getInt32(i * FACE_BYTES + CORNER_AT[corner], true);
                if (index < 0 || index >= held) {
                    // A vertex the payload holds past those the page keeps is
                    // no fault of the file's.
                    const kind = index >= held && index < result.verticesInPayload ? "pastHeld" : "pastList";
                    count(result.leftOut[kind], cursor.at + i * FACE_BYTES + CORNER_AT[corner]);
                    sound = false;
                } else if (bad[index]) {
                    sound = false;
                }
            }
            if (!sound) {
                result.facesLeftOut++;
                continue;
            }
            if (f % stride !== 0) continue;
            for (let corner = 0; corner < 3; corner++) {
                const index = view.getInt32(i * FACE_BYTES + CORNER_AT[corner], true);
                positions.set(vertices.subarray(3 * index, 3 * index + 3), 9 * drawn + 3 * corner);
            }
            faceNumbers[drawn] = f;
            slotOf[f / stride] = drawn;
            drawn++;
        }
        result.drawn = drawn;
        result.positions = positions.subarray(0, drawn * 9);
        result.faceNumbers = faceNumbers.subarray(0, drawn);
        result.materials = materials.subarray(0, drawn);
        if (first + n < faces) progress(result);
    });
    return (face) => (face >= 0 && face < faces && face % stride === 0 ? slotOf[face / stride] : -1);
}

// The surface face groups: each group's name and facet count, and the
// material of each face drawn.
async function readGroups(read, fileSize, chunk, result, slotOf) {
    if (!chunk) return;
    const cursor = new PayloadCursor(read, chunk, fileSize);
    const materials = await cursor.int16();
    if (materials === null) return;
    for (let m = 0; m < materials; m++) {
        const name = await cursor.string();
        if (name === null) return;
        const facets = await cursor.int32();
        if (facets === null) return;
        const group = { name, facets: Math.max(0, facets) };
        result.groups.push(group);
        const material = Math.min(m, MAX_MATERIALS - 1);
        const listed = Math.min(Math.max(0, facets), Math.floor(cursor.left() / 4));
        await cursor.records(listed, 4, (view, first, n) => {
            for (let i = 0; i < n; i++) {
                const slot = slotOf(view.getInt32(4 * i, true));
                if (slot >= 0) result.materials[slot] = material;
            }
        });
        if (listed < facets) return;
    }
}

// The names of the object's materials, material 0 first.
async function readSurfaceNames(read, fileSize, chunk) {
    const cursor = new PayloadCursor(read, chunk, fileSize);
    const materials = await cursor.int32();
    const names = [];
    for (let m = 0; m < Math.min(materials || 0, MAX_MATERIALS); m++) {
        const name = await cursor.string();
        if (name === null) break;
        names.push(name);
        let whole = true;
        for (let s = 0; s < 5 && whole; s++) whole = (await cursor.string()) !== null;
        if (!whole || (await cursor.need(12)) < 12) break;
        cursor.skip(12);
    }
    return names;
}

// A reader of a picked File (or Blob).
export function fileReader(file) {
    return async (offset, length) => new Uint8Array(await file.slice(offset, offset + length).arrayBuffer());
}
