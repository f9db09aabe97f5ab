// The page's search (store/text_search.js and store/line_search.wasm from the built
// site) under node, against `LC_ALL=C grep -F` on the same text: for each
// term, with and without case, the count grep -c gives and the very lines
// grep -n lists, searched in blocks of several sizes so that lines and
// terms cross the blocks' edges.
//   node line_search_test.mjs SITE
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { pathToFileURL } from "node:url";
import test from "node:test";

const site = process.argv[2];
const { LineSearch, termBytes, loadLineSearch } = await import(pathToFileURL(path.resolve(site, "store", "text_search.js")).href);
const wasm = await loadLineSearch(fs.readFileSync(path.join(site, "store", "line_search.wasm")));

// Lines as a dump has them, and what a user's strings may put there: bytes
// above 0x7F, a carriage return, an empty line, regex metacharacters, a
// line longer than the smaller blocks, and a last line without its end.
const text = Buffer.concat([
    Buffer.from("OBJ parse [20100314]\nChunk #:0x00000912, size is 0x00000010 (16)\n", "latin1"),
    Buffer.from(" + 0x0912 EOBJ_CHUNK_USERDATA\nuser data: Tmap tmap TMAP a.b a*b [x] \\d $^ (y|z)\n\n", "latin1"),
    Buffer.from("caf\xe9 CAF\xc9 \xfe\xde 6 \xb6 xx\r\n", "latin1"),
    Buffer.from(`${"ab".repeat(300)}needle${"ba".repeat(300)}\n`, "latin1"),
    Buffer.from("aaaa\nAAAa\nmaterial_7 material_77\nend without a line end: needle", "latin1"),
]);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "line-search-"));
const file = path.join(dir, "dump.txt");
fs.writeFileSync(file, text);
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

// The term goes to grep as its bytes, in a file: an argument would be UTF-8.
function grep(term, fold) {
    const pattern = path.join(dir, "term");
    fs.writeFileSync(pattern, Buffer.from(`${term}\n`, "latin1"));
    const result = spawnSync("grep", ["-F", "-n", ...(fold ? ["-i"] : []), "-f", pattern, file], { env: { LC_ALL: "C" } });
    return result.stdout.toString("latin1").split("\n").filter(Boolean).map((line) => Number(line.slice(0, line.indexOf(":"))) - 1);
}

function search(term, fold, block) {
    const found = [];
    const searcher = new LineSearch(wasm, termBytes(term).bytes, fold, (into, at) => {
        const bytes = text.subarray(at, at + into.length);
        into.set(bytes);
        return bytes.length;
    });
    if (block) searcher.block = block;
    while (!searcher.step(text.length, true, Infinity, (lines) => found.push(...lines)));
    return { found, count: searcher.count };
}

// As the term is typed in the page: one character a byte, ISO-8859-1.
const terms = ["Tmap", "tmap", "TMAP", "a", "A", "aa", "needle", "ab", "ba", "material_7", "a.b", "a*b", "[x]", "\\d", "$^", "(y|z)",
    ".", "*", "caf\xe9", "CAF\xc9", "\xfe", "\xde", "\r", "xx\r", " ", "end without a line end: needle", "absent", "0x0000"];

test("counts and lines as grep -F and grep -F -i, in blocks of every size", () => {
    for (const term of terms) {
        for (const fold of [false, true]) {
            const lines = grep(term, fold);
            for (const block of [0, 5, 7, 64, 1000]) {
                const { found, count } = search(term, fold, block);
                assert.deepEqual(found, lines, `"${term}", fold ${fold}, blocks of ${block || "the module's size"}`);
                assert.equal(count, lines.length);
            }
        }
    }
});

test("folded, only the ASCII letters meet their other case", () => {
    assert.deepEqual(search("CAF\xe9", true).found, search("caf\xe9", false).found);
    assert.deepEqual(search("\xfe", true).found, search("\xfe", false).found);
    assert.equal(search("\xde", true).count, 1);
});

test("a character above U+00FF stands for no byte; one up to it for its own", () => {
    for (const term of ["ж", "š", "a€", "😀"]) assert.equal(termBytes(term).unheld, [...term].find((c) => c.codePointAt(0) > 0xff));
    assert.deepEqual([...termBytes("caf\xe9\xff").bytes], [0x63, 0x61, 0x66, 0xe9, 0xff]);
});

test("a text that grows: lines are searched once they end, each counted once", () => {
    const found = [];
    const searcher = new LineSearch(wasm, termBytes("needle").bytes, false, (into, at) => {
        const bytes = text.subarray(at, at + into.length);
        into.set(bytes);
        return bytes.length;
    });
    searcher.block = 7;
    for (let end = 0; end <= text.length; end += 13) while (!searcher.step(end, false, Infinity, (lines) => found.push(...lines)));
    while (!searcher.step(text.length, true, Infinity, (lines) => found.push(...lines)));
    assert.deepEqual(found, grep("needle", false));
});

test("found lines beyond the module's room for them are all heard", () => {
    const many = Buffer.from("x\n".repeat(300000) + "y\n", "latin1");
    const searcher = new LineSearch(wasm, termBytes("x").bytes, false, (into, at) => {
        const bytes = many.subarray(at, at + into.length);
        into.set(bytes);
        return bytes.length;
    });
    let last = -1;
    let ordered = true;
    while (!searcher.step(many.length, true, Infinity, (lines) => {
        for (const line of lines) {
            ordered &&= line === last + 1;
            last = line;
        }
    }));
    assert.equal(searcher.count, 300000);
    assert.ok(ordered);
    assert.equal(searcher.line, 300001);
});
