// Object files with meshes built from readable pieces, for the mesh tests:
// chunk(0x1001, str("cube")), meshList(member(0, ...)). Sizes are filled in
// from the contents; sized() states one of its own, for damaged files.

export function cat(...parts) {
    return Buffer.concat(parts.map((part) => Buffer.from(part)));
}

export function i32(...values) {
    const out = Buffer.alloc(4 * values.length);
    values.forEach((value, i) => out.writeInt32LE(value, 4 * i));
    return out;
}

export function i16(value) {
    const out = Buffer.alloc(2);
    out.writeInt16LE(value);
    return out;
}

export function f32(...values) {
    const out = Buffer.alloc(4 * values.length);
    values.forEach((value, i) => out.writeFloatLE(value, 4 * i));
    return out;
}

export function str(text) {
    return cat(Buffer.from(text, "latin1"), [0]);
}

export function sized(id, size, ...parts) {
    const header = Buffer.alloc(8);
    header.writeUInt32LE(id >>> 0, 0);
    header.writeUInt32LE(size >>> 0, 4);
    return cat(header, ...parts);
}

export function chunk(id, ...parts) {
    const payload = cat(...parts);
    return sized(id, payload.length, payload);
}

export const member = chunk; // a member's header holds its number where a chunk's holds its id
export const meshList = (...members) => chunk(0x0910, ...members);
export const object = (...chunks) => cat(sized(0x7777, 0), ...chunks);

// The pieces of a mesh.
export const name = (text) => chunk(0x1001, str(text));
export const bbox = (...corners) => chunk(0x1004, f32(...corners));
export const verts = (points) => chunk(0x1005, i32(points.length), ...points.map((p) => f32(...p)));
// Each face's three corners, their second values the same numbers plus 100.
const faceRecords = (faces) => faces.map(([a, b, c]) => i32(a, a + 100, b, b + 100, c, c + 100));
export const faces = (list) => chunk(0x1006, i32(list.length), ...faceRecords(list));
// Groups of faces by material: [[name, [face, ...]], ...].
export const sface = (groups) => chunk(0x1009, i16(groups.length),
    ...groups.map(([group, list]) => cat(str(group), i32(list.length, ...list))));
// The object's materials, by name.
export const surfaces = (names) => chunk(0x0907, i32(names.length),
    ...names.map((material) => cat(str(material), str("default"), str("shader"), str("default"), str(`tex\\${material}`), str(""), i32(0, 1, 0))));

// A cube from -1 to 1: 8 vertices, 12 faces wound outward, the faces of +z,
// -z and +x ("red") and the other three ("blue") in two groups.
export const CUBE_POINTS = [
    [-1, -1, -1], [1, -1, -1], [1, 1, -1], [-1, 1, -1],
    [-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1],
];
export const CUBE_FACES = [
    [4, 5, 6], [4, 6, 7], // +z
    [0, 2, 1], [0, 3, 2], // -z
    [1, 2, 6], [1, 6, 5], // +x
    [0, 4, 7], [0, 7, 3], // -x
    [3, 7, 6], [3, 6, 2], // +y
    [0, 1, 5], [0, 5, 4], // -y
];
export function cube(meshName = "cube") {
    return object(
        chunk(0x0900, i16(16)),
        surfaces(["red", "blue"]),
        meshList(member(0,
            chunk(0x1000, i16(17)),
            name(meshName),
            bbox(-1, -1, -1, 1, 1, 1),
            verts(CUBE_POINTS),
            faces(CUBE_FACES),
            sface([["red", [0, 1, 2, 3, 4, 5]], ["blue", [6, 7, 8, 9, 10, 11]]]))));
}

// The cube with damage of every kind the picture leaves out: a corner past
// the vertex list (face 0), a vertex that is not a number (vertex 7, used by
// faces 1, 6, 7 and 8), a vertex outside the box (vertex 5, used by faces 0,
// 5, 10 and 11) and a vertex list that says 10 vertices but holds the 8 (the
// two missing ones' bytes follow in the file, as the next chunk's).
export function damagedCube() {
    const points = CUBE_POINTS.map((p) => [...p]);
    points[7] = [NaN, 1, 1];
    points[5] = [1, -1, 3];
    const list = CUBE_FACES.map((f) => [...f]);
    list[0] = [4, 9, 6];
    const shortVerts = sized(0x1005, 4 + 8 * 12, i32(10), ...points.map((p) => f32(...p)));
    return object(
        meshList(member(0,
            name("damaged"),
            bbox(-1, -1, -1, 1, 1, 1),
            shortVerts,
            faces(list),
            sface([["all", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]]]))));
}

// A grid of n × n squares, two faces each, in one material: 2n² faces.
export function grid(n) {
    const points = [];
    for (let y = 0; y <= n; y++) for (let x = 0; x <= n; x++) points.push([x / n - 0.5, y / n - 0.5, 0]);
    const vertexBytes = Buffer.alloc(points.length * 12);
    points.forEach((p, i) => p.forEach((value, axis) => vertexBytes.writeFloatLE(value, 12 * i + 4 * axis)));
    const faceBytes = Buffer.alloc(2 * n * n * 24);
    let f = 0;
    const put = (a, b, c) => {
        [a, 0, b, 0, c, 0].forEach((value, i) => faceBytes.writeInt32LE(value, 24 * f + 4 * i));
        f++;
    };
    for (let y = 0; y < n; y++) {
        for (let x = 0; x < n; x++) {
            const at = y * (n + 1) + x;
            put(at, at + 1, at + n + 2);
            put(at, at + n + 2, at + n + 1);
        }
    }
    const everyFace = Buffer.alloc(4 * f);
    for (let i = 0; i < f; i++) everyFace.writeInt32LE(i, 4 * i);
    return object(meshList(member(0,
        name("grid"),
        bbox(-0.5, -0.5, 0, 0.5, 0.5, 0),
        chunk(0x1005, i32(points.length), vertexBytes),
        chunk(0x1006, i32(f), faceBytes),
        chunk(0x1009, i16(1), str("plain"), i32(f), everyFace))));
}

// The cube's mesh chunks, the surface face chunk given, for members built
// around them.
export function cubeChunks(meshName, groups = sface([["red", [0, 1, 2, 3, 4, 5]], ["blue", [6, 7, 8, 9, 10, 11]]])) {
    return [name(meshName), bbox(-1, -1, -1, 1, 1, 1), verts(CUBE_POINTS), faces(CUBE_FACES), groups];
}

// Cubes each with one fault the pane notes but draws around, one member
// each, by label: group entries past the face list (12 and -1), a group
// that declares 6,582,017 faces and holds 3, a list cut inside its second
// group's name, every mesh chunk twice, counts less than none, a box with
// an infinite corner and a box of 8 bytes.
export const FAULTS = {
    "past the face list": cubeChunks("past", sface([["red", [0, 1, 2, 3, 4, 5, 12]], ["blue", [6, 7, 8, 9, 10, 11, -1]]])),
    "group holds fewer": cubeChunks("fewer", chunk(0x1009, i16(1), str("red"), i32(6582017, 0, 1, 2))),
    "group cut": cubeChunks("cut", chunk(0x1009, i16(3), str("red"), i32(6, 0, 1, 2, 3, 4, 5), Buffer.from("blu"))),
    "twice": [...cubeChunks("twice"), name("again"), bbox(0, 0, 0, 1, 1, 1), verts([[0, 0, 0]]), faces([[0, 0, 0]]), sface([["again", [0]]])],
    "negative": [name("negative"), chunk(0x1005, i32(-5)), chunk(0x1006, i32(-1)), chunk(0x1009, i16(1), str("red"), i32(-3))],
    "box not finite": [name("unboxed"), bbox(-1, -1, -1, Infinity, 1, 1), verts(CUBE_POINTS), faces(CUBE_FACES)],
    "box short": [name("short box"), sized(0x1004, 8, f32(-1, -1)), verts(CUBE_POINTS), faces(CUBE_FACES)],
};

export function faulty() {
    return object(chunk(0x0900, i16(16)), surfaces(["red", "blue"]),
        meshList(...Object.values(FAULTS).map((chunks, i) => member(i, chunk(0x1000, i16(17)), ...chunks))));
}

// One face whose corners reach 3e38, near the largest a float holds, in a
// box that holds it.
export function huge() {
    const far = 3e38;
    return object(chunk(0x0900, i16(16)), surfaces(["red"]), meshList(member(0, chunk(0x1000, i16(17)),
        name("huge"), bbox(-far, -far, -1, far, far, 1), verts([[-far, -far, 0], [far, -far, 0], [0, far, 0]]),
        faces([[0, 1, 2]]), sface([["red", [0]]]))));
}

// `count` members of one face each, member i named `m${i}`.
export function many(count) {
    return object(meshList(...Array.from({ length: count }, (_, i) => member(i,
        name(`m${i}`), verts([[0, 0, 0], [1, 0, 0], [0, 1, 0]]), faces([[0, 1, 2]])))));
}
