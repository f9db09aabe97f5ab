// The comparison's worker, run in node on files built here from their
// chunk trees: a row is changed only where payload bytes differ (a byte one
// file holds past the other's end among them), where a file ends inside a
// node is said beside its mark, a list emptied in one file holds
// differences, and one version chunk inserted among a thousand is one
// insertion.
import test from "node:test";
import assert from "node:assert/strict";

const posted = [];
globalThis.self = globalThis;
globalThis.postMessage = (message) => posted.push(message);
const { MARK, compareMessage, rowsQuestion } = await import("../../compare/compare_messages.js");
const { storeToReader } = await import("../../store/index.js");
await import("../../compare/compare_worker.js");

// Trees of [id, Buffer of the payload] for a chunk and [id, [children]] for a list
// or member: the file's bytes, and the outline's header of every node,
// [depth, id, size, offset], as the dump gives them.
function build(nodes, depth = 0, at = 0, headers = []) {
    const parts = [];
    for (const [id, content] of nodes) {
        const header = [depth, id, 0, at];
        headers.push(header);
        const payload = Array.isArray(content) ? build(content, depth + 1, at + 8, headers).bytes : content;
        header[2] = payload.length;
        const head = Buffer.alloc(8);
        head.writeUInt32LE(id, 0);
        head.writeUInt32LE(payload.length, 4);
        parts.push(head, payload);
        at += 8 + payload.length;
    }
    return { bytes: Buffer.concat(parts), headers };
}

// The records of a file of `size` bytes: the headers whose 8 bytes it holds.
function recordsOf(headers, size) {
    const kept = headers.filter(([, , , offset]) => offset + 8 <= size);
    const count = kept.length;
    const records = {
        count, names: [""], offset: new Float64Array(count), line: new Float64Array(count), end: new Uint32Array(count),
        id: new Uint32Array(count), size: new Uint32Array(count), depth: new Uint8Array(count), skipped: new Uint8Array(count), name: new Uint16Array(count),
    };
    kept.forEach(([depth, id, chunkSize, offset], i) => {
        let end = i + 1;
        while (end < count && kept[end][0] > depth) end++;
        records.offset[i] = offset;
        records.line[i] = i;
        records.end[i] = end;
        records.id[i] = id;
        records.size[i] = chunkSize;
        records.depth[i] = depth;
    });
    return records;
}

// The rows and summary of two files, each { bytes, headers }, cut at `size`.
async function compare(first, second) {
    posted.length = 0;
    const side = ({ bytes, headers, size = bytes.length }) => ({ records: recordsOf(headers, size), file: new File([bytes.subarray(0, size)], "f") });
    const [a, b] = [side(first), side(second)];
    // Each side's records come over a port, in two batches, as a store sends them.
    const ports = [a, b].map(({ records }) => {
        const channel = new MessageChannel();
        const half = records.count >> 1;
        for (const [from, to] of [[0, half], [half, records.count]]) {
            const columns = { from, count: to - from };
            for (const field of ["offset", "line", "end", "id", "size", "depth", "skipped", "name"]) columns[field] = records[field].slice(from, to);
            channel.port1.postMessage(storeToReader.records(records.count, from === 0 ? records.names : null, columns));
        }
        channel.port1.close();
        return channel.port2;
    });
    self.onmessage({ data: compareMessage(a.file, b.file, ports[0], ports[1]) });
    while (!posted.some((message) => message.type === "compared" || message.type === "failed")) await new Promise((resolve) => setTimeout(resolve, 1));
    const failed = posted.find((message) => message.type === "failed");
    if (failed) throw new Error(failed.message);
    const { summary } = posted.find((message) => message.type === "compared");
    self.onmessage({ data: { ...rowsQuestion(0, 1e6), request: 1 } });
    const rows = posted.find((message) => message.type === "answer").result;
    return { summary, rows };
}

const MARKS = Object.fromEntries(Object.entries(MARK).map(([name, mark]) => [mark, name]));
// Each row as [mark, first file ends inside it, second file ends inside it].
const marksOf = (rows) => rows.map((row) => [MARKS[row.mark], row.truncatedA, row.truncatedB]);
const counts = ({ changed, added, removed, bytes }) => ({ changed, added, removed, bytes });

const bytes = (n, from = 0) => Buffer.from(Array.from({ length: n }, (_, k) => (from + 7 * k) & 0xff));
const version = [0x0900, Buffer.from([16, 0])];
const member = (number, ...extra) => [number, [[0x1001, bytes(6, number)], [0x1010, bytes(40, number)], ...extra]];
const base = build([version, [0x0910, [member(0), member(1)]], [0x0925, bytes(4)]]);
const options1 = base.headers.findIndex(([, id], i) => id === 0x1010 && i > 4);
const options1At = base.headers[options1][3] + 8;

function changedAt(file, ...places) {
    const copy = Buffer.from(file.bytes);
    for (const at of places) copy[at] ^= 0x40;
    return { ...file, bytes: copy };
}

test("changed only where bytes differ; where a file ends is said beside the mark", async () => {
    const cut = { ...base, size: options1At + 20 };
    const cases = [
        {
            name: "a file cut short against a copy",
            a: cut, b: cut,
            marks: [["same", false, false], ["same", true, true], ["same", false, false], ["same", false, false], ["same", false, false],
                ["same", true, true], ["same", false, false], ["same", true, true]],
            counts: { changed: 0, added: 0, removed: 0, bytes: 0 },
        },
        {
            name: "a file cut short against a copy with one byte changed",
            a: cut, b: changedAt(cut, options1At + 3),
            marks: [["same", false, false], ["inside", true, true], ["same", false, false], ["same", false, false], ["same", false, false],
                ["inside", true, true], ["same", false, false], ["changed", true, true]],
            counts: { changed: 1, added: 0, removed: 0, bytes: 1 },
            first: 3,
        },
        {
            // the 20 bytes the first holds past the second's end differ
            name: "a file against its first bytes",
            a: base, b: cut,
            marks: [["same", false, false], ["inside", false, true], ["same", false, false], ["same", false, false], ["same", false, false],
                ["inside", false, true], ["same", false, false], ["changed", false, true], ["onlyA", false, false]],
            counts: { changed: 1, added: 0, removed: 1, bytes: 20 },
            first: 20,
        },
        {
            // every byte both hold the same: only the declared size differs
            name: "two files ending inside a chunk that each declare of its own size",
            a: build([version, [0x1234, bytes(40)]]), b: build([version, [0x1234, bytes(60)]]),
            size: 30,
            marks: [["same", false, false], ["changed", true, true]],
            counts: { changed: 1, added: 0, removed: 0, bytes: 0 },
            first: -1,
        },
    ];
    for (const { name, a, b, size, marks, counts: expected, first } of cases) {
        const { summary, rows } = await compare(size ? { ...a, size } : a, size ? { ...b, size } : b);
        assert.deepEqual(marksOf(rows), marks, name);
        assert.deepEqual(counts(summary), expected, name);
        if (first !== undefined) assert.equal(rows.find((row) => row.mark === MARK.changed).first, first, name);
    }
});

test("a list or member that holds nodes in one file only is a list", async () => {
    // The list's only member removed: one removal, the list holds it.
    const one = build([version, [0x0910, [member(0)]], [0x0925, bytes(4)]]);
    const emptied = build([version, [0x0910, []], [0x0925, bytes(4)]]);
    const { summary, rows } = await compare(one, emptied);
    assert.deepEqual(marksOf(rows).map(([mark]) => mark), ["same", "inside", "onlyA", "onlyA", "onlyA", "same"]);
    assert.deepEqual(counts(summary), { changed: 0, added: 0, removed: 1, bytes: 0 });
    assert.equal(summary.most, null);
});

test("one version chunk inserted among a thousand is one insertion", async () => {
    const versions = (from, to) => Array.from({ length: to - from }, (_, k) => [0x0900, Buffer.from([(from + k) & 0xff, (from + k) >> 8])]);
    const a = build(versions(0, 1000));
    const b = build([...versions(0, 400), [0x0900, Buffer.from([0xab, 0xcd])], ...versions(400, 1000)]);
    const { summary, rows } = await compare(a, b);
    assert.deepEqual(counts(summary), { changed: 0, added: 1, removed: 0, bytes: 0 });
    assert.deepEqual(rows.filter((row) => row.mark !== MARK.same).map((row) => [row.a, row.b && row.b.index]), [[null, 400]]);
});
