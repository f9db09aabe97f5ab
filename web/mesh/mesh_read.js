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
// Faces drawn at once, 45 bytes each in the tab: a grid of a million faces
// drawn whole keeps the renderer within its 300 MiB. A mesh of more is drawn
// decimated, its largest faces kept.
export const MAX_DRAWN_FACES = 1 << 20;
const MAX_NAME_BYTES = 256; // of a mesh's or material's name shown
export const NO_MATERIAL = 255; // a face no surface face group names
const MAX_MATERIALS = 255;

/**
 * Which of the walked meshes a finder keeps: a page of `count` of them, the
 * page-th (from 0), or the page that holds the member whose record is
 * `member`. A number is the first page of that many.
 * @typedef {number | { count: number, page?: number, member?: number }} MeshWindow
 */

// The walked meshes among the outline's records, in the order of the dump:
// each walked member with the chunks inside it that draw it, and the first
// object-level surface list, whose materials name the groups. A member's
// second chunk of a kind is not drawn but counted, with the place of the
// first such.
export class MeshFinder {
    /** @param {MeshWindow} window */
    constructor(window = Infinity) {
        const { count, page = 0, member = -1 } = typeof window === "number" ? { count: window } : window;
        this.meshes = [];
        this.more = 0; // walked members past the page kept
        this.count = count;
        this.page = page;
        this.member = member; // the member to find, -1 for a page by number
        this.walked = 0;
        this.found = false;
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
            const index = this.walked++;
            const page = Math.floor(index / this.count);
            // Looking for a member, each page is kept until it is found.
            if (page > this.page && this.member >= 0 && !this.found) {
                this.page = page;
                this.meshes = [];
            }
            if (page > this.page) this.more++;
            if (page !== this.page) return;
            if (record.index === this.member) this.found = true;
            this.current = { number: record.id, member: place(record), chunks: {}, repeated: {}, index };
            this.meshes.push(this.current);
        } else if (this.current && record.parent === this.current.member.index && MESH_CHUNK_IDS.has(record.id)) {
            for (const [key, id] of Object.entries(MESH_CHUNK)) {
                if (record.id !== id) continue;
                if (!this.current.chunks[key]) this.current.chunks[key] = place(record);
                else if (this.current.repeated[key]) this.current.repeated[key].count++;
                else this.current.repeated[key] = { count: 2, second: place(record) };
            }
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
 * A surface face group as read: its name, the face count it declares, the
 * entries its payload holds, the faces drawn in its colour, and the offsets
 * of its name and of where its entries end.
 * @typedef {{ name: string, facets: number, listed: number, drawn: number, at: number, end: number }} MeshGroup
 */

/**
 * A count read as less than none, so that nothing of its list is read: what
 * declares it ("the vertex list", "the face list", "the surface face chunk"
 * or a group by name), its value, what it counts and its offset.
 * @typedef {{ what: string, value: number, unit: string, offset: number }} NegativeCount
 */

/**
 * What readMesh gives of a mesh.
 * @typedef {object} MeshRead
 * @property {string | null} name null where the mesh has no name chunk
 * @property {number[] | null} bbox the box's two corners, x, y and z each; null where it has no box chunk or one too short
 * @property {{ why: "cutShort" | "notFinite", offset: number, held: number } | null} boxUnusable why no vertex is checked against the box chunk there is, and the offset of the fault
 * @property {number} vertexCount as the vertex list says
 * @property {Float32Array} vertices three floats a vertex held
 * @property {number} verticesHeld those of the list the page holds
 * @property {number} verticesInPayload those of the list the payload holds
 * @property {number} faceCount as the face list says
 * @property {number} facesRead those the payload holds
 * @property {boolean} decimated whether only the largest of the sound faces are drawn
 * @property {number} drawn faces drawn
 * @property {Float32Array} positions nine floats a face drawn
 * @property {Uint32Array} faceNumbers the face number of each face drawn, in order
 * @property {Uint8Array} materials the material of each face drawn, NO_MATERIAL for none
 * @property {MeshGroup[]} groups the surface face groups read whole, or up to where their payload ends
 * @property {number} groupsDeclared as the surface face chunk says
 * @property {{ group: number, offset: number } | null} groupCut the group whose name or face count the payload ends inside, and where
 * @property {LeftOutCount} pastFaces group entries that name no face the face list holds
 * @property {NegativeCount[]} negative counts less than none
 * @property {string[]} surfaceNames the object's materials' names
 * @property {Record<LeftOutKind, LeftOutCount>} leftOut what cannot be drawn soundly, by kind
 * @property {number} facesLeftOut faces not drawn, for a corner past the list or a vertex not drawn
 * @property {number} faceRecordsAt the file offset of the first face record; -1 where there is none
 */

// The whole mesh `mesh` (a MeshFinder's) of a file of `fileSize` bytes, with
// `surfaces` the object's surface list (or null). `progress(result)`, if
// given, hears of the faces to draw so far after each piece of the face
// list, so that a large mesh is drawn as it is read. At most `maxDrawn`
// faces are drawn.
export async function readMesh(read, fileSize, mesh, surfaces, progress = () => {}, maxDrawn = MAX_DRAWN_FACES) {
    const { chunks } = mesh;
    /** @type {MeshRead} */
    const result = {
        name: null, bbox: null, boxUnusable: null, vertexCount: 0, vertices: new Float32Array(0), verticesHeld: 0,
        verticesInPayload: 0, faceCount: 0, facesRead: 0, decimated: false, drawn: 0, positions: new Float32Array(0),
        faceNumbers: new Uint32Array(0), materials: new Uint8Array(0), groups: [], groupsDeclared: 0, groupCut: null,
        pastFaces: { count: 0, first: -1 }, negative: [], surfaceNames: [],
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
        const held = await cursor.need(24);
        if (held === 24) {
            const view = cursor.view(24);
            result.bbox = [0, 1, 2, 3, 4, 5].map((i) => view.getFloat32(BOX_AT[i], true));
            const bad = result.bbox.findIndex((value) => !Number.isFinite(value));
            if (bad >= 0) result.boxUnusable = { why: "notFinite", offset: cursor.at + BOX_AT[bad], held };
        } else result.boxUnusable = { why: "cutShort", offset: chunks.bbox.offset, held };
    }
    const bad = await readVertices(read, fileSize, chunks.verts, result);
    await readFaces(read, fileSize, chunks.faces, result, bad, progress, maxDrawn);
    await readGroups(read, fileSize, chunks.sface, result);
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

// A list's count, read at the cursor: null where the payload ends first, and
// a count less than none noted and read as none.
async function listCount(cursor, result, what, unit, bytes = 4) {
    const offset = cursor.at;
    const value = bytes === 4 ? await cursor.int32() : await cursor.int16();
    if (value !== null && value < 0) result.negative.push({ what, value, unit, offset });
    return value === null ? null : Math.max(0, value);
}

// The vertices, and for each a mark where it is not drawn (1 not finite, 2
// outside the box).
async function readVertices(read, fileSize, chunk, result) {
    if (!chunk) return new Uint8Array(0);
    const cursor = new PayloadCursor(read, chunk, fileSize);
    const declared = await listCount(cursor, result, "the vertex list", "vertices");
    if (!declared) return new Uint8Array(0);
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

// Faces are ranked for decimation by their area's power of two, in eighths:
// AREA_BINS bins from the smallest area a float can make to the largest, and
// bin 0 for faces of no area.
const AREA_BINS_PER_OCTAVE = 8;
const AREA_LOWEST_OCTAVE = -320;
const AREA_BINS = (280 - AREA_LOWEST_OCTAVE) * AREA_BINS_PER_OCTAVE;

function areaBin(vertices, a, b, c) {
    const ux = vertices[3 * b] - vertices[3 * a], uy = vertices[3 * b + 1] - vertices[3 * a + 1], uz = vertices[3 * b + 2] - vertices[3 * a + 2];
    const vx = vertices[3 * c] - vertices[3 * a], vy = vertices[3 * c + 1] - vertices[3 * a + 1], vz = vertices[3 * c + 2] - vertices[3 * a + 2];
    const area = Math.hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx) / 2;
    if (!(area > 0)) return 0;
    const bin = Math.floor((Math.log2(area) - AREA_LOWEST_OCTAVE) * AREA_BINS_PER_OCTAVE) + 1;
    return Math.max(1, Math.min(AREA_BINS - 1, bin));
}

// The faces: every one is checked, and the sound ones drawn, their corners'
// positions in `positions`. Where there are more than `maxDrawn`, the list
// is read twice: once to check the faces and rank their areas, then to keep
// the largest, so that a dense mesh keeps its shape rather than turning to
// speckle.
async function readFaces(read, fileSize, chunk, result, bad, progress, maxDrawn) {
    if (!chunk) return;
    const cursor = new PayloadCursor(read, chunk, fileSize);
    const declared = await listCount(cursor, result, "the face list", "faces");
    if (!declared) return;
    result.faceCount = declared;
    result.faceRecordsAt = cursor.at;
    const faces = recordsHeld(cursor, declared, FACE_BYTES, result.leftOut.facesCutShort);
    result.facesRead = faces;
    const held = result.verticesHeld;
    const vertices = result.vertices;
    const decimated = faces > maxDrawn;
    // The face at `i` in the view: its three corners, or null where it is not
    // sound; the faults counted on the first reading only.
    const corners = [0, 0, 0];
    const sound = (view, i, counting) => {
        let whole = true;
        for (let corner = 0; corner < 3; corner++) {
            const index = view.getInt32(i * FACE_BYTES + CORNER_AT[corner], true);
            corners[corner] = index;
            if (index < 0 || index >= held) {
                if (counting) {
                    // A vertex the payload holds past those the page keeps is
                    // no fault of the file's.
                    const kind = index >= held && index < result.verticesInPayload ? "pastHeld" : "pastList";
                    count(result.leftOut[kind], cursor.at + i * FACE_BYTES + CORNER_AT[corner]);
                }
                whole = false;
            } else if (bad[index]) {
                whole = false;
            }
        }
        if (!whole && counting) result.facesLeftOut++;
        return whole;
    };
    // Of the faces in the bin at `threshold`, the first `allowance` are kept;
    // all in bins above.
    let threshold = 0;
    let allowance = Infinity;
    if (decimated) {
        const bins = new Float64Array(AREA_BINS);
        await cursor.records(faces, FACE_BYTES, (view, first, n) => {
            for (let i = 0; i < n; i++) if (sound(view, i, true)) bins[areaBin(vertices, corners[0], corners[1], corners[2])]++;
        });
        let above = 0;
        for (threshold = AREA_BINS - 1; threshold > 0 && above + bins[threshold] <= maxDrawn; threshold--) above += bins[threshold];
        allowance = maxDrawn - above;
        cursor.at = cursor.from = result.faceRecordsAt;
        cursor.window = new Uint8Array(0);
        cursor.ahead = null;
    }
    const slots = Math.min(faces, maxDrawn);
    const positions = new Float32Array(slots * 9);
    const faceNumbers = new Uint32Array(slots);
    const materials = new Uint8Array(slots).fill(NO_MATERIAL);
    let drawn = 0;
    await cursor.records(faces, FACE_BYTES, (view, first, n) => {
        for (let i = 0, f = first; i < n; i++, f++) {
            if (!sound(view, i, !decimated)) continue;
            if (decimated) {
                const bin = areaBin(vertices, corners[0], corners[1], corners[2]);
                if (bin < threshold || (bin === threshold && allowance-- <= 0)) continue;
            }
            for (let corner = 0; corner < 3; corner++) {
                const index = corners[corner];
                positions.set(vertices.subarray(3 * index, 3 * index + 3), 9 * drawn + 3 * corner);
            }
            faceNumbers[drawn] = f;
            drawn++;
        }
        result.drawn = drawn;
        result.positions = positions.subarray(0, drawn * 9);
        result.faceNumbers = faceNumbers.subarray(0, drawn);
        result.materials = materials.subarray(0, drawn);
        if (first + n < faces) progress(result);
    });
    result.decimated = decimated && drawn < faces - result.facesLeftOut;
}

// The slot of face `f` among those drawn, or -1.
function drawnSlot(faceNumbers, f) {
    let low = 0;
    let high = faceNumbers.length - 1;
    while (low <= high) {
        const middle = (low + high) >> 1;
        if (faceNumbers[middle] === f) return middle;
        if (faceNumbers[middle] < f) low = middle + 1;
        else high = middle - 1;
    }
    return -1;
}

// The surface face groups: each group's name, its face count and the
// entries its payload holds, and the material of each face drawn; a later
// group naming a face takes it from an earlier one. Then the faces drawn in
// each group's colour.
async function readGroups(read, fileSize, chunk, result) {
    if (!chunk) return;
    const cursor = new PayloadCursor(read, chunk, fileSize);
    const materials = await listCount(cursor, result, "the surface face chunk", "groups", 2);
    if (materials === null) return;
    result.groupsDeclared = materials;
    const { faceNumbers } = result;
    for (let m = 0; m < materials; m++) {
        const at = cursor.at;
        const name = await cursor.string();
        const countAt = cursor.at;
        const facets = name === null ? null : await cursor.int32();
        if (name === null || facets === null) {
            result.groupCut = { group: m, offset: at };
            break;
        }
        if (facets < 0) result.negative.push({ what: `group “${name}”`, value: facets, unit: "faces", offset: countAt });
        const material = Math.min(m, MAX_MATERIALS - 1);
        const listed = Math.min(Math.max(0, facets), Math.floor(cursor.left() / 4));
        await cursor.records(listed, 4, (view, first, n) => {
            for (let i = 0; i < n; i++) {
                const f = view.getInt32(4 * i, true);
                if (f < 0 || f >= result.facesRead) {
                    count(result.pastFaces, cursor.at + 4 * i);
                    continue;
                }
                const slot = drawnSlot(faceNumbers, f);
                if (slot >= 0) result.materials[slot] = material;
            }
        });
        result.groups.push({ name, facets: Math.max(0, facets), listed, drawn: 0, at, end: cursor.at });
        if (listed < facets) break;
    }
    const drawn = new Float64Array(NO_MATERIAL + 1);
    for (const m of result.materials) drawn[m]++;
    // Groups past the last material share its colour.
    result.groups.forEach((group, m) => {
        group.drawn = drawn[Math.min(m, MAX_MATERIALS - 1)];
    });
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
