// The mesh reader against a decode of its own here, done the plain way (the
// whole file in one buffer, a DataView, a walk of the chunk tree), on the
// example files, the fuzz seeds and small fixtures of each kind of damage.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { MeshFinder, readMesh, NO_MATERIAL, MESH_CHUNK_IDS } from "../../mesh/mesh_read.js";
import { OutlineStore, MemoryRecords } from "../../store/outline_store.js";
import * as fixture from "../mesh_fixture.mjs";

const root = path.join(import.meta.dirname, "..", "..", "..");

// The outline's records of a file's walk: top-level chunks, members (walked
// when numbered as expected), chunks inside walked members.
function records(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const found = [];
    const add = (offset, id, size, depth, parent, skipped = false) => {
        found.push({ index: found.length, offset, id, size, depth, parent, skipped, line: found.length });
        return found.length - 1;
    };
    let at = 0;
    let expected = 0;
    while (at + 8 <= bytes.length) {
        const id = view.getUint32(at, true);
        if (id === 0x7777 && at === 0) {
            at = 8;
            continue;
        }
        const size = view.getUint32(at + 4, true);
        const list = add(at, id, size, 0, -1);
        if (id === 0x0910) {
            let m = at + 8;
            while (m + 8 <= Math.min(bytes.length, at + 8 + size)) {
                const number = view.getUint32(m, true);
                const memberSize = view.getUint32(m + 4, true);
                const walked = number === expected;
                const member = add(m, number, memberSize, 1, list, !walked);
                if (walked) {
                    for (let c = m + 8; c + 8 <= Math.min(bytes.length, m + 8 + memberSize); c += 8 + view.getUint32(c + 4, true))
                        add(c, view.getUint32(c, true), view.getUint32(c + 4, true), 2, member);
                    expected++;
                }
                m += 8 + memberSize;
            }
        }
        at += 8 + size;
    }
    return found;
}

function reader(bytes) {
    return async (offset, length) => new Uint8Array(bytes.buffer, bytes.byteOffset + offset, Math.max(0, Math.min(length, bytes.length - offset)));
}

// The geometry as the bytes hold it: vertices where their payload holds
// them, and the faces whose three corners name such a vertex, finite and
// inside the box.
function plainDecode(bytes, mesh) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const payload = (chunk) => chunk && { start: chunk.offset + 8, end: Math.min(chunk.offset + 8 + chunk.size, bytes.length) };
    const { verts, faces, bbox, sface } = mesh.chunks;
    const box = bbox && payload(bbox).end - payload(bbox).start >= 24
        ? [0, 1, 2, 3, 4, 5].map((i) => view.getFloat32(bbox.offset + 8 + 4 * i, true)) : null;
    const points = [];
    if (verts) {
        const { start, end } = payload(verts);
        const n = end - start >= 4 ? view.getInt32(start, true) : 0;
        for (let v = 0; v < n && start + 4 + 12 * (v + 1) <= end; v++)
            points.push([0, 1, 2].map((axis) => view.getFloat32(start + 4 + 12 * v + 4 * axis, true)));
    }
    const sound = (p) => p && p.every(Number.isFinite) &&
        (!box || !box.every(Number.isFinite) || p.every((value, axis) =>
            value >= Math.min(box[axis], box[axis + 3]) && value <= Math.max(box[axis], box[axis + 3])));
    const drawn = [];
    let pastList = 0;
    if (faces) {
        const { start, end } = payload(faces);
        const n = end - start >= 4 ? view.getInt32(start, true) : 0;
        for (let f = 0; f < n && start + 4 + 24 * (f + 1) <= end; f++) {
            const corners = [0, 1, 2].map((c) => view.getInt32(start + 4 + 24 * f + 8 * c, true));
            pastList += corners.filter((index) => index < 0 || index >= points.length).length;
            if (corners.every((index) => sound(points[index]))) drawn.push({ face: f, corners: corners.map((index) => points[index]) });
        }
    }
    const groups = [];
    if (sface) {
        const { start, end } = payload(sface);
        let at = start + 2;
        for (let m = 0; m < (end - start >= 2 ? view.getInt16(start, true) : 0); m++) {
            const zero = bytes.indexOf(0, at);
            if (zero < 0 || zero + 5 > end) break;
            groups.push({ name: bytes.subarray(at, zero).toString("latin1"), facets: Math.max(0, view.getInt32(zero + 1, true)) });
            at = zero + 5 + 4 * Math.max(0, view.getInt32(zero + 1, true));
        }
    }
    return { box, points, drawn, pastList, groups };
}

async function readAll(bytes) {
    const finder = new MeshFinder();
    for (const record of records(bytes)) finder.add(record);
    const read = reader(bytes);
    const meshes = [];
    for (const mesh of finder.meshes) meshes.push({ mesh, read: await readMesh(read, bytes.length, mesh, finder.surfaces) });
    return meshes;
}

const sameFloat = (a, b) => Object.is(Math.fround(a), Math.fround(b));

function files() {
    const listed = [path.join(root, "examples", "sample.object")];
    const seeds = path.join(root, "fuzz", "corpus", "object");
    for (const name of fs.readdirSync(seeds)) listed.push(path.join(seeds, name));
    return listed.map((file) => [path.relative(root, file), fs.readFileSync(file)])
        .concat([["cube", fixture.cube()], ["damaged cube", fixture.damagedCube()], ["faulty cubes", fixture.faulty()], ["huge", fixture.huge()]]);
}

test("every mesh's drawn triangles are the faces the bytes hold, corner by corner", async () => {
    let meshes = 0;
    for (const [label, bytes] of files()) {
        for (const { mesh, read } of await readAll(bytes)) {
            meshes++;
            const plain = plainDecode(bytes, mesh);
            assert.equal(read.decimated, false, label);
            assert.deepEqual([...read.faceNumbers], plain.drawn.map((d) => d.face), label);
            plain.drawn.forEach((d, i) => d.corners.forEach((point, c) => point.forEach((value, axis) =>
                assert.ok(sameFloat(read.positions[9 * i + 3 * c + axis], value), `${label}: face ${d.face}`))));
            assert.equal(read.verticesHeld, plain.points.length, label);
            assert.equal(read.leftOut.pastList.count, plain.pastList, label);
            assert.deepEqual(read.groups.map(({ name, facets }) => ({ name, facets })), plain.groups, label);
            if (plain.box) read.bbox.forEach((value, i) => assert.ok(sameFloat(value, plain.box[i]), label));
        }
    }
    assert.ok(meshes >= 6, `${meshes} meshes`);
});

test("the cube's faces take their group's material, the materials their surfaces' names", async () => {
    const [{ read }] = await readAll(fixture.cube());
    assert.equal(read.name, "cube");
    assert.deepEqual([...read.materials], [0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1]);
    assert.deepEqual(read.groups.map((g) => g.name), ["red", "blue"]);
    assert.deepEqual(read.surfaceNames, ["red", "blue"]);
    assert.equal(read.facesLeftOut, 0);
});

test("what the damaged cube cannot draw is counted with the first offset of each kind", async () => {
    const bytes = fixture.damagedCube();
    const [{ mesh, read }] = await readAll(bytes);
    const vertsAt = mesh.chunks.verts.offset + 8 + 4;
    const facesAt = mesh.chunks.faces.offset + 8 + 4;
    const kinds = {
        cutShort: { count: 2, first: vertsAt + 8 * 12 },
        pastList: { count: 1, first: facesAt + 8 },
        pastHeld: { count: 0, first: -1 },
        notFinite: { count: 1, first: vertsAt + 7 * 12 },
        outsideBox: { count: 1, first: vertsAt + 5 * 12 },
        facesCutShort: { count: 0, first: -1 },
    };
    assert.deepEqual(read.leftOut, kinds);
    // Faces 0 (past the list, and vertex 5), 1, 5, 6, 7, 8, 10, 11 go.
    assert.deepEqual([...read.faceNumbers], [2, 3, 4, 9]);
    assert.equal(read.facesLeftOut, 8);
    assert.equal(read.materials.length, 4);
});

test("damaged payloads read no byte past their end", async () => {
    const { object, meshList, member, sized, i32, i16, f32, str, chunk } = fixture;
    const cases = [
        // name without its zero byte, then a chunk whose bytes would go on it
        ["name without zero", object(meshList(member(0, sized(0x1001, 3, Buffer.from("abc")), chunk(0x1002, [1])))), (r) => assert.equal(r.name, "abc")],
        ["box cut short", object(meshList(member(0, sized(0x1004, 8, f32(1, 2)), chunk(0x1005, i32(0))))), (r) => assert.equal(r.bbox, null)],
        ["faces cut short", object(meshList(member(0, chunk(0x1005, i32(3), f32(0, 0, 0, 1, 0, 0, 0, 1, 0)),
            sized(0x1006, 4 + 24, i32(2, 0, 0, 1, 0, 2, 0), i32(0, 0, 1, 0, 2, 0))))),
            (r) => assert.deepEqual([r.facesRead, r.leftOut.facesCutShort.count], [1, 1])],
        ["negative counts", object(meshList(member(0, chunk(0x1005, i32(-5)), chunk(0x1006, i32(-1)), chunk(0x1009, i16(-2))))),
            (r) => assert.deepEqual([r.verticesHeld, r.facesRead, r.groups.length], [0, 0, 0])],
        ["group past its payload", object(meshList(member(0, chunk(0x1005, i32(3), f32(0, 0, 0, 1, 0, 0, 0, 1, 0)),
            chunk(0x1006, i32(1, 0, 0, 1, 0, 2, 0)), sized(0x1009, 2 + 2 + 4, i16(1), str("g"), i32(1000000))))),
            (r) => assert.deepEqual([...r.materials], [NO_MATERIAL])],
        ["file ends inside the vertices", object(meshList(member(0, sized(0x1005, 4 + 36, i32(3), f32(0, 0, 0, 1))))).subarray(0, 8 + 8 + 8 + 8 + 4 + 16),
            (r) => assert.deepEqual([r.verticesHeld, r.leftOut.cutShort.count], [1, 2])],
    ];
    for (const [label, bytes, check] of cases) {
        const finder = new MeshFinder();
        for (const record of records(bytes)) finder.add(record);
        const asked = [];
        const read = async (offset, length) => {
            asked.push([offset, length]);
            return reader(bytes)(offset, length);
        };
        const result = await readMesh(read, bytes.length, finder.meshes[0], null);
        for (const [offset, length] of asked) {
            const chunk = Object.values(finder.meshes[0].chunks).find((c) => offset >= c.offset + 8 && offset <= c.offset + 8 + c.size);
            assert.ok(chunk && offset + length <= chunk.offset + 8 + chunk.size, `${label}: read ${offset}+${length}`);
        }
        check(result);
    }
});

test("a mesh of more faces than are drawn at once keeps its largest, every face still checked", async () => {
    const { object, meshList, member, chunk, i32 } = fixture;
    // Face f is a right triangle of legs `sizes[f]`; face 6 has a corner
    // past the list, and faces 7 and 8 tie with face 2.
    const sizes = [1, 5, 3, 8, 2, 7, 9, 3, 3];
    const points = sizes.flatMap((size) => [[0, 0, 0], [size, 0, 0], [0, size, 0]]);
    const list = sizes.map((size, f) => (f === 6 ? [3 * f, 3 * f + 1, 99] : [3 * f, 3 * f + 1, 3 * f + 2]));
    const bytes = object(meshList(member(0, fixture.verts(points), fixture.faces(list),
        chunk(0x1009, fixture.i16(1), fixture.str("all"), i32(9, 0, 1, 2, 3, 4, 5, 6, 7, 8)))));
    const finder = new MeshFinder();
    for (const record of records(bytes)) finder.add(record);
    const cases = [
        // the bound, then the faces kept, in order: the largest, ties to the first
        [8, [0, 1, 2, 3, 4, 5, 7, 8], false],
        [4, [1, 2, 3, 5], true],
        [5, [1, 2, 3, 5, 7], true],
        [1, [3], true],
    ];
    for (const [bound, kept, decimated] of cases) {
        const read = await readMesh(reader(bytes), bytes.length, finder.meshes[0], null, () => {}, bound);
        assert.deepEqual([...read.faceNumbers], kept, `at most ${bound}`);
        assert.equal(read.decimated, decimated, `at most ${bound}`);
        assert.equal(read.facesLeftOut, 1, `at most ${bound}`);
        assert.deepEqual(read.leftOut.pastList, { count: 1, first: finder.meshes[0].chunks.faces.offset + 8 + 4 + 6 * 24 + 16 });
        assert.ok(read.materials.every((m) => m === 0));
        assert.deepEqual(read.groups.map((g) => g.drawn), [kept.length]);
    }
});

test("the finder takes walked members only, and the first surface list", () => {
    const { object, meshList, member, surfaces, name } = fixture;
    const bytes = object(surfaces(["a"]), meshList(member(0, name("zero")), member(5, name("skipped")), member(1, name("one"))), surfaces(["b"]));
    const finder = new MeshFinder();
    for (const record of records(bytes)) finder.add(record);
    assert.deepEqual(finder.meshes.map((m) => m.number), [0, 1]);
    assert.equal(finder.surfaces.offset, 8);
    const limited = new MeshFinder(1);
    for (const record of records(bytes)) limited.add(record);
    assert.deepEqual([limited.meshes.length, limited.more], [1, 1]);
});

test("the store's records give the finder the same meshes whole or through the mesh chunks alone", () => {
    // Past the records the store gathers before it writes them (1,024).
    const { object, meshList, member, name, chunk } = fixture;
    const many = object(meshList(...Array.from({ length: 1500 }, (_, i) => member(i, chunk(0x1010, [1]), name(`m${i}`)))));
    for (const [label, bytes] of [...files(), ["1,500 meshes", many]]) {
        const store = new OutlineStore(new MemoryRecords());
        for (const r of records(bytes)) store.add(r.line, r.offset, r.id, r.size, r.depth, r.skipped);
        store.finish();
        const whole = new MeshFinder();
        for (const record of store.records(0, store.count)) whole.add(record);
        const filtered = new MeshFinder();
        store.each((depth, id) => depth < 2 || MESH_CHUNK_IDS.has(id), (record) => filtered.add(record));
        assert.deepEqual(filtered.meshes, whole.meshes, label);
        assert.deepEqual(filtered.surfaces, whole.surfaces, label);
        assert.ok(whole.meshes.length > 0 || label.includes("declined"), label);
    }
});

test("what a mesh holds but the picture does not use as it stands is counted with its offset", async () => {
    const meshes = await readAll(fixture.faulty());
    const labels = Object.keys(fixture.FAULTS);
    assert.equal(meshes.length, labels.length);
    const expected = {
        "past the face list": ({ sface }, r) => {
            assert.deepEqual(r.pastFaces, { count: 2, first: sface.offset + 8 + 2 + 4 + 4 + 6 * 4 });
            assert.deepEqual(r.groups.map((g) => [g.facets, g.listed, g.drawn]), [[7, 7, 6], [7, 7, 6]]);
        },
        "group holds fewer": ({ sface }, r) => {
            assert.deepEqual(r.groups.map((g) => [g.name, g.facets, g.listed, g.drawn, g.end]), [["red", 6582017, 3, 3, sface.offset + 8 + sface.size]]);
            assert.equal(r.materials.filter((m) => m === NO_MATERIAL).length, 9);
            assert.equal(r.groupCut, null);
        },
        "group cut": ({ sface }, r) => {
            assert.deepEqual(r.groupCut, { group: 1, offset: sface.offset + 8 + 2 + 4 + 4 + 6 * 4 });
            assert.deepEqual([r.groupsDeclared, r.groups.length, r.groups[0].drawn], [3, 1, 6]);
        },
        "twice": (chunks, r, mesh) => {
            assert.deepEqual(Object.keys(mesh.repeated), ["name", "bbox", "verts", "faces", "sface"]);
            for (const [key, again] of Object.entries(mesh.repeated)) {
                assert.equal(again.count, 2, key);
                assert.ok(again.second.offset > chunks[key].offset, key);
            }
            assert.deepEqual([r.name, r.drawn, r.groups.map((g) => g.name).join()], ["twice", 12, "red,blue"]);
        },
        "negative": ({ verts, faces, sface }, r) => {
            assert.deepEqual(r.negative, [
                { what: "the vertex list", value: -5, unit: "vertices", offset: verts.offset + 8 },
                { what: "the face list", value: -1, unit: "faces", offset: faces.offset + 8 },
                { what: "group “red”", value: -3, unit: "faces", offset: sface.offset + 8 + 2 + 4 },
            ]);
            assert.deepEqual([r.vertexCount, r.faceCount, r.groups[0].facets], [0, 0, 0]);
        },
        "box not finite": ({ bbox }, r) => {
            assert.deepEqual(r.boxUnusable, { why: "notFinite", offset: bbox.offset + 8 + 12, held: 24 });
            assert.deepEqual([r.leftOut.outsideBox.count, r.drawn], [0, 12]);
        },
        "box short": ({ bbox }, r) => {
            assert.deepEqual(r.boxUnusable, { why: "cutShort", offset: bbox.offset, held: 8 });
            assert.deepEqual([r.bbox, r.drawn], [null, 12]);
        },
    };
    meshes.forEach(({ mesh, read }, i) => {
        expected[labels[i]](mesh.chunks, read, mesh);
        const sound = labels[i] === "twice" || labels[i] === "negative";
        // Each cube's faces are drawn whatever else is amiss.
        if (!sound) assert.deepEqual([...read.faceNumbers], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11], labels[i]);
        if (labels[i] !== "twice") assert.deepEqual(mesh.repeated, {}, labels[i]);
        if (labels[i] !== "negative") assert.deepEqual(read.negative, [], labels[i]);
    });
});

test("the finder keeps a page of the meshes, by number or the one that holds a member", () => {
    const all = records(fixture.many(2500));
    const members = all.filter((r) => r.depth === 1);
    const cases = [
        // window, first and last mesh kept, meshes past them
        [1000, 0, 999, 1500],
        [{ count: 1000, page: 1 }, 1000, 1999, 500],
        [{ count: 1000, member: members[1999].index }, 1000, 1999, 500],
        [{ count: 1000, member: members[2100].index }, 2000, 2499, 0],
        [{ count: 1000, member: members[0].index }, 0, 999, 1500],
    ];
    for (const [window, first, last, more] of cases) {
        const finder = new MeshFinder(window);
        for (const record of all) finder.add(record);
        const got = [finder.meshes[0].index, finder.meshes.at(-1).index, finder.more, finder.meshes.at(-1).number];
        assert.deepEqual(got, [first, last, more, last], JSON.stringify(window));
    }
});
