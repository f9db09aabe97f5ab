// Search in a file's bytes: what is typed made into bytes, the matcher
// against a plain search, matches across the windows' edges read forward
// and back, and the words that name a hit's chunk.
import test from "node:test";
import assert from "node:assert/strict";
import { parsePattern, patternHex, float32Bits, searchForward, searchBackward } from "../../byte_search/byte_search.js";
import { hitPlace } from "../../byte_search/byte_search_panel.js";

test("what is typed becomes the bytes the file stores", () => {
    const cases = [
        ["hex", "4f 42??4A", "4F 42 ?? 4A"], ["hex", "  00\tff  ", "00 FF"], ["hex", "????41", "?? ?? 41"],
        ["text", "OBJ é", "4F 42 4A 20 E9"], ["text", "\u00ff\u0000", "FF 00"],
        ["int8", "-1", "FF"], ["int8", "127", "7F"], ["uint8", "0xff", "FF"],
        ["int16", "-32768", "00 80"], ["uint16", "4660", "34 12"],
        ["int32", "-7", "F9 FF FF FF"], ["int32", "+2147483647", "FF FF FF 7F"], ["uint32", "0x1005", "05 10 00 00"],
        ["uint32", "4294967295", "FF FF FF FF"],
        ["float32", "1.5", "00 00 C0 3F"], ["float32", "1.500000", "00 00 C0 3F"], ["float32", "-0.000000", "00 00 00 80"],
        ["float32", "0", "00 00 00 00"], ["float32", "0.1", "CD CC CC 3D"], ["float32", "-inf", "00 00 80 FF"],
        ["float32", "3.4028235e38", "FF FF 7F 7F"], ["float32", "1e-45", "01 00 00 00"], ["float32", ".5E1", "00 00 A0 40"],
    ];
    for (const [kind, typed, hex] of cases) {
        const pattern = parsePattern(kind, typed);
        assert.equal(pattern.error, undefined, `${kind} ${typed}: ${pattern.error}`);
        assert.equal(patternHex(pattern), hex, `${kind} ${JSON.stringify(typed)}`);
    }
});

test("what cannot be searched says why", () => {
    const cases = [
        ["hex", "", /Type the bytes/], ["hex", "4", /not hex bytes/], ["hex", "4G", /not hex bytes/], ["hex", "41 ?", /not hex bytes/],
        ["hex", "?? ??", /matches everywhere/], ["text", "", /Type the text/], ["text", "5 €", /U\+20AC.*cannot be searched/],
        ["text", "😀", /U\+1F600/], ["int8", "128", /not an int8/], ["uint8", "-1", /not an uint8/], ["int32", "1.5", /not an integer/],
        ["uint32", "4294967296", /not an uint32/], ["int16", "", /not an integer/], ["float32", "nan", /NaN/],
        ["float32", "1e39", /beyond/], ["float32", "3.5e38", /beyond/], ["float32", "1e-46", /too small/],
        ["float32", "1.5f", /not a number/], ["float32", ".", /not a number/], ["double", "1", /No such kind/],
    ];
    for (const [kind, typed, error] of cases) assert.match(parsePattern(kind, typed).error || "", error, `${kind} ${JSON.stringify(typed)}`);
});

test("a float typed is its nearest float32, ties to even, from the decimal itself", () => {
    const bits = (text) => float32Bits(text).bits;
    // 1 + 2^-24 lies halfway between 1 and the next float: to even, 1.
    assert.equal(bits("1.000000059604644775390625"), 0x3f800000);
    // A hair above halfway: a double rounds it to halfway, and then to 1;
    // the float nearest it is the next one.
    assert.equal(bits("1.0000000596046447753906250001"), 0x3f800001);
    assert.equal(bits("1.5"), new Uint32Array(new Float32Array([1.5]).buffer)[0]);
    for (const value of [Math.PI, -1e-40, 1.17549435e-38, 65504.5, 123456789, 7e-45]) {
        const expected = new Uint32Array(new Float32Array([value]).buffer)[0];
        assert.equal(bits(value.toExponential(20)), expected, String(value));
    }
});

// Every offset where `pattern` matches `bytes`, found one by one.
function plainSearch(bytes, pattern) {
    const found = [];
    for (let at = 0; at + pattern.bytes.length <= bytes.length; at++) {
        if (pattern.bytes.every((byte, i) => (pattern.mask && !pattern.mask[i]) || bytes[at + i] === byte)) found.push(at);
    }
    return found;
}

function reader(bytes, reads) {
    return async (start, end) => {
        reads.push([start, end]);
        return bytes.slice(start, end);
    };
}

test("matches are found across the windows' edges, forward and back, overlapping ones too", async () => {
    // Matches straddle the edges of windows of 16 bytes, start and end a
    // window, overlap one another, and end the file.
    const bytes = new Uint8Array(100);
    const put = (at, ...values) => bytes.set(values, at);
    put(0, 0xaa, 0xbb, 0xaa, 0xbb, 0xaa);
    put(14, 0xaa, 0xbb, 0xcc);
    put(31, 0xaa, 0xbb, 0x00, 0xaa, 0xbb);
    put(47, 0xaa, 0xbb, 0xcc, 0xdd);
    put(97, 0xaa, 0xbb, 0xee);
    for (const hex of ["aa bb", "aa ?? aa", "bb", "aa bb cc", "?? bb ?? dd", "aa bb ee", "00 00 00 00"]) {
        const pattern = parsePattern("hex", hex);
        const expected = plainSearch(bytes, pattern);
        for (const windowBytes of [1, 3, 16, 1000]) {
            const reads = [];
            const found = [];
            const end = await searchForward(reader(bytes, reads), bytes.length, pattern,
                { windowBytes, found: (at) => found.push(at) && false });
            assert.deepEqual(found, expected, `${hex} forward in windows of ${windowBytes}`);
            assert.equal(end, bytes.length);
            assert.ok(reads.every(([start, stop]) => stop - start <= windowBytes + pattern.bytes.length - 1 && stop <= bytes.length));
            // From each match, the next one forward and the one before it back.
            for (let i = 0; i < expected.length; i++) {
                const next = await searchForward(reader(bytes, []), bytes.length, pattern,
                    { from: expected[i] + 1, windowBytes, found: () => true });
                assert.equal(next, i + 1 < expected.length ? expected[i + 1] : bytes.length, `${hex}: after ${expected[i]}`);
                const before = await searchBackward(reader(bytes, []), bytes.length, pattern, { before: expected[i], windowBytes });
                assert.equal(before, i > 0 ? expected[i - 1] : -1, `${hex}: before ${expected[i]}`);
            }
            const last = await searchBackward(reader(bytes, []), bytes.length, pattern, { windowBytes });
            assert.equal(last, expected.length ? expected[expected.length - 1] : -1, `${hex}: the last`);
        }
    }
});

test("a file shorter than the pattern, and an empty one, hold no match and are not read", async () => {
    const pattern = parsePattern("hex", "01 02 03");
    for (const size of [0, 2]) {
        const reads = [];
        const found = [];
        await searchForward(reader(new Uint8Array(size).fill(1), reads), size, pattern, { found: (at) => found.push(at) && false });
        assert.deepEqual([found, reads], [[], []]);
        assert.equal(await searchBackward(reader(new Uint8Array(size), reads), size, pattern, {}), -1);
    }
});

test("offsets past 4 GiB are exact", async () => {
    // A file of 5 GiB read as zeros but for one match across a window's
    // edge just past 4 GiB.
    const size = 5 * 2 ** 30;
    const at = 2 ** 32 + 2 ** 20 - 2;
    const read = async (start, end) => {
        const bytes = new Uint8Array(end - start);
        [0x12, 0x34, 0x56, 0x78].forEach((byte, i) => {
            if (at + i >= start && at + i < end) bytes[at + i - start] = byte;
        });
        return bytes;
    };
    const pattern = parsePattern("uint32", "0x78563412");
    const from = 2 ** 32 - 2 ** 20; // windows from here end at 4 GiB and 4 GiB + 1 MiB
    const found = [];
    await searchForward(read, size, pattern, { from, windowBytes: 2 ** 20, found: (offset) => found.push(offset) && false,
        scanned: () => {} });
    assert.deepEqual(found, [at]);
    assert.equal(await searchBackward(read, size, pattern, { before: at + 2 ** 21, windowBytes: 2 ** 20 }), at);
});

test("a hit is named by the chunk that holds it", () => {
    const list = { index: 0, offset: 0, id: 0x0910, name: "EOBJ_CHUNK_MESHES", depth: 0, parent: -1, size: 200 };
    const member = { index: 1, offset: 8, id: 2, name: "", depth: 1, parent: 0, size: 100 };
    const verts = { index: 2, offset: 16, id: 0x1005, name: "EMESH_CHUNK_VERTS", depth: 2, parent: 1, size: 60 };
    const odd = { index: 3, offset: 300, id: 0x12345, name: "", depth: 0, parent: -1, size: 4 };
    const cases = [
        [16 + 8 + 0x1c, verts, member, "in the payload of 0x1005 EMESH_CHUNK_VERTS of member 2, at payload offset 0x1C"],
        [19, verts, member, "in the header of 0x1005 EMESH_CHUNK_VERTS of member 2, at header offset 0x3"],
        [12, member, list, "in the header of member 2 of 0x0910 EOBJ_CHUNK_MESHES, at header offset 0x4"],
        [90, member, list, "in the payload of member 2 of 0x0910 EOBJ_CHUNK_MESHES, at payload offset 0x4A"],
        [4, list, null, "in the header of 0x0910 EOBJ_CHUNK_MESHES, at header offset 0x4"],
        [2 ** 32 + 9, { ...odd, offset: 2 ** 32 }, null, "in the payload of 0x12345, at payload offset 0x1"],
        [250, null, null, "outside any chunk"],
    ];
    for (const [offset, record, parent, words] of cases) assert.equal(hitPlace(offset, record, parent), words);
});
