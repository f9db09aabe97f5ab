"use strict";
// Headers from the side channel's marks and the text: each gets its line's
// number and the name the next line gives, however the text is cut into
// blocks and however early the marks come.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { OutlineLines, HEADER_FIELDS } = require("../../outline_lines.js");

// Gathers what a run's worker sends as headers as objects, and the problems.
function gatherer() {
    const got = { headers: [], problems: [], names: [""] };
    got.lines = new OutlineLines(({ headers, names }, problems) => {
        got.names.push(...names);
        for (let at = 0; at < headers.length; at += HEADER_FIELDS) {
            const [line, offset, id, size, depth, name] = headers.subarray(at, at + HEADER_FIELDS);
            got.headers.push({ line, offset, id, size, depth: depth & 3, skipped: depth > 3, name: got.names[name] });
        }
        got.problems.push(...problems);
    });
    return got;
}

const KINDS = [["----> SubChunk", 5], ["--> SubChunk", 3], ["Chunk #", 2]];

// The sample's dump, with its header lines as the writer marks them (the
// offset standing in as the line's number times 8), and the line ends: a
// header on the last line, a header followed by a header, and a user's
// string that looks like a label are added.
function sample() {
    const dump = fs.readFileSync(path.join(__dirname, "../../../examples/sample.object.txt"), "latin1");
    const text = dump.replace("   sample object\n", "   sample object\n * 0x0900 EOBJ_CHUNK_VERSION = 1\n") +
        "Chunk #:0x00000009, size is 0x00000000 (0)\n--> SubChunk #:0x00000003, size is 0x00000000 (0)\n" +
        "Chunk #:0x00001234, size is 0x00000004 (4)\n + 0x1234 EOBJ_CHUNK_??? = 4\n" +
        "Chunk #:0x00000925, size is 0x00000001 (1)";
    const lines = text.split("\n");
    const headers = [];
    let at = 0;
    lines.forEach((line, number) => {
        const kind = KINDS.find(([lead]) => line.startsWith(lead));
        if (kind) {
            const name = /^ [*+] 0x[0-9A-F]{4} ([A-Z0-9_?]+)/.exec(lines[number + 1] || "");
            headers.push({ at, kind: kind[1], line: number, offset: number * 8, name: name ? name[1] : "" });
        }
        at += line.length + 1;
    });
    return { bytes: Buffer.from(text, "latin1"), headers };
}

test("headers get their lines and names, whatever the blocks", () => {
    const { bytes, headers } = sample();
    assert.ok(headers.some((h) => h.name === "EMESH_CHUNK_BBOX") && headers.some((h) => h.name === "EOBJ_CHUNK_???"));
    for (const block of [1, 2, 7, 64, 100, 4096]) {
        for (const early of [0, 1, 50, 10000]) {
            const { lines, headers: got } = gatherer();
            let marked = 0;
            for (let handed = 0; handed < bytes.length; handed += block) {
                // Marks come before their line's bytes, up to `early` bytes of
                // lines beyond the block handed on.
                while (marked < headers.length && headers[marked].at < handed + block + early) {
                    const h = headers[marked++];
                    lines.mark(h.kind, h.at - handed, h.offset, h.line, 0);
                }
                lines.text(bytes.subarray(handed, handed + block));
                if (handed % (block * 3) === 0) lines.flush();
            }
            lines.finish();
            assert.deepEqual(got.map((h) => [h.line, h.offset, h.name]), headers.map((h) => [h.line, h.offset, h.name]),
                `blocks of ${block}, marks ${early} bytes early`);
        }
    }
});

test("a problem mark gets its line, not a header; a skipped member says so", () => {
    const { lines, headers: got, problems } = gatherer();
    const text = ["Chunk #:0x00000910, size is 0x00000010 (16)", "--> SubChunk #:0x00000004, size is 0x00000000 (0)",
        "OBJ parser: file ends inside the mesh list at offset 0x00000010.", "Full size is 0x00000018 (24)", ""].join("\n");
    lines.mark(2, 0, 0, 0x910, 16);
    lines.mark(4, text.indexOf("-->"), 8, 4, 0);
    lines.mark(1, text.indexOf("OBJ"), 16);
    lines.text(Buffer.from(text, "latin1"));
    lines.finish();
    assert.deepEqual(got, [
        { line: 0, offset: 0, id: 0x910, size: 16, depth: 0, skipped: false, name: "" },
        { line: 1, offset: 8, id: 4, size: 0, depth: 1, skipped: true, name: "" },
    ]);
    assert.deepEqual(problems, [{ line: 2, offset: 16 }]);
});
