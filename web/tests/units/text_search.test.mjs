// The search through the text's lines (store/text_search.js) over a stand-in
// for line_search.wasm that answers as line_search.cpp does, a line at a
// time, with room for 64 bytes of text and 4 lines found, so that blocks
// edges and a full list of lines are met in a few bytes. (The module itself
// is checked against grep by line_search_test.mjs, on the built site.)
import test from "node:test";
import assert from "node:assert/strict";
import { LineSearch, termBytes, loadLineSearch } from "../../store/text_search.js";

const TEXT_BYTES = 64;
const FOUND_SLOTS = 4;

function standIn() {
    const memory = new WebAssembly.Memory({ initial: 1 });
    const textAt = 0;
    const termAt = 1024;
    const foundAt = 2048;
    let foundCount = 0;
    let linesPassed = 0;
    const folded = (c) => (c >= 0x41 && c <= 0x5a ? c | 0x20 : c);
    return {
        memory,
        line_search_text: () => textAt,
        line_search_text_bytes: () => TEXT_BYTES,
        line_search_term: () => termAt,
        line_search_found: () => foundAt,
        line_search_found_count: () => foundCount,
        line_search_lines: () => linesPassed,
        line_search_run(from, size, termSize, fold) {
            const text = new Uint8Array(memory.buffer, textAt, size);
            const term = new Uint8Array(memory.buffer, termAt, termSize);
            const found = new Uint32Array(memory.buffer, foundAt, FOUND_SLOTS);
            const same = (a, b) => (fold ? folded(a) === folded(b) : a === b);
            foundCount = 0;
            let line = 0;
            // Text past its room is not searched, its line ends only counted.
            if (size > TEXT_BYTES) {
                linesPassed = size > from ? text.subarray(from).filter((c) => c === 10).length : 0;
                return size;
            }
            for (let start = from; start < size; ) {
                let end = text.indexOf(10, start);
                if (end < 0) end = size;
                let holds = false;
                for (let at = start; at + termSize <= end && !holds; at++) holds = term.every((c, i) => same(text[at + i], c));
                if (holds) found[foundCount++] = line;
                if (end === size) break;
                line++;
                start = end + 1;
                if (foundCount === FOUND_SLOTS) {
                    linesPassed = line;
                    return start;
                }
            }
            linesPassed = line;
            return size;
        },
    };
}

// A search of `text` (a latin1 string), whose reads are counted.
function searcherOf(text, term, fold = false) {
    const bytes = Buffer.from(text, "latin1");
    const made = new LineSearch(standIn(), termBytes(term).bytes, fold, (into, at) => {
        const got = bytes.subarray(at, at + into.length);
        into.set(got);
        made.reads++;
        return got.length;
    });
    made.reads = 0;
    return made;
}

// The lines found in `text`, read `block` bytes at a time, and grown to its
// end `grow` bytes at a time where given.
function search(text, term, { fold = false, block = 0, grow = 0 } = {}) {
    const bytes = Buffer.from(text, "latin1");
    const found = [];
    const searcher = searcherOf(text, term, fold);
    if (block) searcher.block = block;
    const heard = (lines) => found.push(...lines);
    for (let end = grow; grow && end < bytes.length; end += grow) while (!searcher.step(end, false, Infinity, heard));
    while (!searcher.step(bytes.length, true, Infinity, heard));
    assert.equal(searcher.count, found.length);
    return found;
}

test("a term in a line longer than a block is found wherever the blocks' edges fall", () => {
    for (const block of [0, 1, 5, 12, 13]) {
        for (let at = 0; at <= 90; at++) {
            const line = `${"x".repeat(at)}needle${"y".repeat(90 - at)}`;
            assert.deepEqual(search(`short\n${line}\nend\n`, "needle", { block }), [1], `blocks of ${block}, term at ${at}`);
        }
    }
});

test("a term longer than half the module's room is found in a long line", () => {
    const term = "0123456789".repeat(4);
    assert.deepEqual(search(`a\n${"x".repeat(70)}${term}${"y".repeat(70)}\n`, term), [1]);
});

test("a long line is read in about as many reads as it has blocks, not a read a byte", () => {
    const searcher = searcherOf(`${"x".repeat(600)}needle\n`, "needle");
    searcher.block = 12; // 7 bytes on a read, the 5 others read again as the next block's start
    while (!searcher.step(607, true, Infinity, () => {}));
    assert.equal(searcher.count, 1);
    assert.ok(searcher.reads <= 2 * Math.ceil(607 / 7), `${searcher.reads} reads`);
});

test("a step whose time is up stops after a block and says so; with time it reaches the end", () => {
    const text = "needle\n".repeat(30);
    const late = searcherOf(text, "needle");
    assert.equal(late.step(text.length, true, 0, () => {}), false);
    assert.ok(late.at > 0 && late.at < text.length, `at ${late.at}`);
    const timely = searcherOf(text, "needle");
    assert.equal(timely.step(text.length, true, Infinity, () => {}), true);
    assert.equal(timely.count, 30);
});

test("a step searches the text up to the end it is told of, no further", () => {
    const text = "needle\n".repeat(4);
    const searcher = searcherOf(text, "needle");
    const found = [];
    for (let end = 7; end <= text.length; end += 7) {
        while (!searcher.step(end, false, Infinity, (lines) => found.push(...lines)));
        assert.deepEqual(found, [0, 1, 2, 3].slice(0, end / 7), `up to ${end}`);
    }
});

test("text that is not there yet is read again once it is, not passed over", () => {
    const text = "abc\nneedle\nxyz needle\n";
    const bytes = Buffer.from(text, "latin1");
    let written = 0;
    const found = [];
    const searcher = new LineSearch(standIn(), termBytes("needle").bytes, false, (into, at) => {
        const got = bytes.subarray(at, Math.min(written, at + into.length));
        into.set(got);
        return got.length;
    });
    assert.equal(searcher.step(bytes.length, false, Infinity, (lines) => found.push(...lines)), true);
    written = bytes.length;
    while (!searcher.step(bytes.length, true, Infinity, (lines) => found.push(...lines)));
    assert.deepEqual(found, [1, 2]);
});

test("the module's exports are what the store searches with", async () => {
    // A module exporting f() { return 7; }.
    const module = Uint8Array.from([
        0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7f, 0x03, 0x02, 0x01, 0x00,
        0x07, 0x05, 0x01, 0x01, 0x66, 0x00, 0x00, 0x0a, 0x06, 0x01, 0x04, 0x00, 0x41, 0x07, 0x0b,
    ]);
    assert.equal((await loadLineSearch(module)).f(), 7);
});

test("lines are found as grep -F finds them, and case folded as grep -F -i folds it", () => {
    const text = "Tmap tmap\nTMAP\n\nt\nmap\nCAF\xe9\nend without a line end: TMap";
    const cases = [
        ["tmap", false, [0]], ["tmap", true, [0, 1, 6]], ["TMAP", false, [1]], ["t", false, [0, 3, 6]],
        ["caf\xe9", true, [5]], ["CAF\xe9", true, [5]], ["caf\xc9", true, []], ["absent", true, []], ["end", false, [6]],
    ];
    for (const [term, fold, lines] of cases) {
        for (const block of [0, 7]) assert.deepEqual(search(text, term, { fold, block }), lines, `"${term}", fold ${fold}, blocks of ${block}`);
    }
});

test("more lines found than the module holds at once are all heard, in order", () => {
    const text = "x\n".repeat(10) + "y\n" + "x\n".repeat(3);
    assert.deepEqual(search(text, "x"), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13]);
    assert.deepEqual(search(text, "y"), [10]);
});

test("a text that grows: each line searched once it ends, and counted once", () => {
    const text = "needle needle\nabc\nx needle y needle\nneedle";
    for (const grow of [1, 3, 7]) {
        for (const block of [0, 6, 9]) assert.deepEqual(search(text, "needle", { block, grow }), [0, 2, 3], `grown by ${grow}, blocks of ${block}`);
    }
});

test("a character above U+00FF stands for no byte; one up to it for its own", () => {
    const cases = [
        ["caf\xe9\xff", [0x63, 0x61, 0x66, 0xe9, 0xff]], ["\u0100", "\u0100"], ["a€", "€"], ["a😀b", "😀"], ["жx", "ж"],
    ];
    for (const [term, wanted] of cases) {
        const made = termBytes(term);
        if (typeof wanted === "string") assert.equal(made.unheld, wanted, term);
        else assert.deepEqual([...made.bytes], wanted, term);
    }
});
