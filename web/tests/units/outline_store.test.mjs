// The outline's records in their file: what goes in comes out, each subtree
// ends where the next node of its depth or above starts (also when that node
// comes after the records were written out), and the lookups by line and by
// offset find the node that holds them; a node's name from the line after
// its header, or, where that line is no label, the one its id has at its
// depth elsewhere.
import test from "node:test";
import assert from "node:assert/strict";
import { OutlineStore, MemoryRecords, labelName, labelStart, labelEnd } from "../../store/outline_store.js";

// A dump's headers: `lists` mesh lists of `members` members of `inner`
// chunks each, between plain chunks; every chunk's payload 4 bytes, every
// header 2 lines apart.
function headers(lists, members, inner) {
    const made = [];
    let offset = 0;
    let line = 1;
    const add = (depth, id, size, extra) => {
        made.push({ line, offset, id, size, depth, skipped: false, name: "", ...extra });
        line += 2;
        offset += depth === 0 && id === 0x910 ? 8 : depth === 1 ? 8 : 8 + size;
    };
    for (let l = 0; l < lists; l++) {
        add(0, 0x900, 4, { name: "EOBJ_CHUNK_VERSION" });
        add(0, 0x910, members * (8 + inner * 12));
        for (let m = 0; m < members; m++) {
            add(1, m, inner * 12, { skipped: m % 3 === 2 });
            for (let i = 0; i < inner; i++) add(2, 0x1000 + i, 4, { name: i === 1 ? "EMESH_CHUNK_MESHNAME" : "" });
        }
    }
    add(0, 0x925, 4);
    return made;
}

// Each header as the store's worker adds it: its name once the line after it
// has come, which is after the header's record may have been written out.
function addAll(store, made) {
    let named = null;
    for (const h of made) {
        if (named) store.setName(store.count - 1, named);
        store.add(h.line, h.offset, h.id, h.size, h.depth, h.skipped);
        named = h.name;
        if (store.count % 700 === 0) store.records(0, 1); // written out meanwhile
    }
    if (named) store.setName(store.count - 1, named);
}

function stored(made) {
    const store = new OutlineStore(new MemoryRecords());
    addAll(store, made);
    return store;
}

// The end of each node and its parent, worked out from the depths alone.
function expectedTree(made) {
    return made.map((header, index) => {
        let end = index + 1;
        while (end < made.length && made[end].depth > header.depth) end++;
        let parent = index - 1;
        while (parent >= 0 && made[parent].depth >= header.depth) parent--;
        return { end, parent };
    });
}

test("records come back as added, with every subtree's end and parent", () => {
    // Small, and past several rounds of written-out records, whose ends are
    // set after they were written.
    for (const [lists, members, inner] of [[1, 1, 1], [2, 3, 2], [40, 30, 4], [1, 2000, 0]]) {
        const made = headers(lists, members, inner);
        const store = stored(made);
        store.finish();
        const tree = expectedTree(made);
        const back = store.records(0, made.length + 5);
        assert.equal(back.length, made.length);
        back.forEach((record, index) => {
            assert.deepEqual(record, { index, ...made[index], ...tree[index] }, `record ${index} of ${lists}/${members}/${inner}`);
        });
        // a page from the middle
        assert.deepEqual(store.records(7, 3).map((r) => r.index), [7, 8, 9].filter((i) => i < made.length));
        // the same records a field at a time, from the middle on
        const from = made.length >> 1;
        const columns = store.columns(from, made.length);
        assert.equal(columns.from, from);
        assert.equal(columns.count, made.length - from);
        back.slice(from).forEach((record, k) => {
            const named = store.names[columns.name[k]];
            assert.deepEqual([columns.offset[k], columns.line[k], columns.end[k], columns.id[k], columns.size[k], columns.depth[k], columns.skipped[k] === 1, named],
                [record.offset, record.line, record.end, record.id, record.size, record.depth, record.skipped, record.name], `columns ${from + k}`);
        });
    }
});

test("while records still come, an open subtree ends at the records so far", () => {
    const made = headers(3, 700, 2);
    const store = new OutlineStore(new MemoryRecords());
    addAll(store, made.slice(0, 1500));
    const [list] = store.records(made.findIndex((h) => h.id === 0x910 && h.line > 1), 1);
    assert.equal(list.end, 1500);
    const [first] = store.records(1, 1);
    assert.equal(first.end, 1500); // the first list, open still
    addAll(store, made.slice(1500));
    store.finish();
    assert.deepEqual(store.records(1, 1)[0].end, expectedTree(made)[1].end);
});

test("a line and an offset lead to the node that holds them", () => {
    const made = headers(2, 3, 2);
    const store = stored(made);
    store.finish();
    assert.equal(store.atLine(0), -1); // the title line, before any header
    made.forEach((header, index) => {
        assert.equal(store.atLine(header.line), index);
        assert.equal(store.atLine(header.line + 1), index); // the line after a header
        assert.equal(store.holding(header.offset), index);
        assert.equal(store.holding(header.offset + 7), index); // still the header
    });
    // A member's last payload byte belongs to its last inner chunk; a list's
    // first byte after its header, to the list's first member.
    const member = made.findIndex((h) => h.depth === 1);
    assert.equal(store.holding(made[member].offset + 8 + made[member].size - 1), member + 2);
    assert.equal(store.holding(made[member - 1].offset + 8), member);
    const last = made[made.length - 1];
    assert.equal(store.holding(last.offset + 12), -1); // past the last chunk
});

test("a chunk's name is the decoder's label in the line after its header", () => {
    const cases = [
        [" * 0x0900 EOBJ_CHUNK_VERSION = 16", "EOBJ_CHUNK_VERSION"],
        [" + 0x1001 EMESH_CHUNK_MESHNAME = wedge", "EMESH_CHUNK_MESHNAME"],
        [" + 0x1012 EMESH_CHUNK_VMAPS_2: tables=1", "EMESH_CHUNK_VMAPS_2"],
        [" + 0x1234 EOBJ_CHUNK_??? = 4", "EOBJ_CHUNK_???"],
        [" + 0x12345 EOBJ_CHUNK_??? = 4", "EOBJ_CHUNK_???"],
        [" + 0xFFFFFF00 EOBJ_CHUNK_??? = 0", "EOBJ_CHUNK_???"],
        [" + 0x123456789 EOBJ_CHUNK_??? = 0", ""], [" + 0x123 EOBJ_CHUNK_??? = 0", ""], [" + 0x12345EOBJ_CHUNK_???", ""],
        [" + 0x1000", ""], [" + 0x1000 ", ""], [" + 0x1000 e", ""],
        [" * 0x0911 EOBJ_CHUNK_0911", "EOBJ_CHUNK_0911"],
        ["OBJ parser: payload of chunk 0x0900 ends inside a field at offset 0x00000009.", ""],
        ["----> SubChunk #:0x00001000, size is 0x00000002 (2)", ""],
        ["OBJ parser: file ends inside member 1 at offset 0x000002BC.", ""],
        ["   sample object", ""], [" * 0x09 EOBJ", ""], ["", ""], [undefined, ""],
    ];
    for (const [line, name] of cases) assert.equal(labelName(line), name, JSON.stringify(line));

    // The same read from the bytes of a block of text, the line among others
    // and cut where the store stops looking.
    const lines = cases.filter(([line]) => line !== undefined).map(([line]) => line);
    const block = Buffer.from(lines.join("\n"), "latin1");
    let from = 0;
    for (const [line, name] of cases.filter(([line]) => line !== undefined)) {
        const start = labelStart(block, from, from + line.length);
        const read = start < 0 ? "" : block.subarray(start, labelEnd(block, start, from + line.length)).toString("latin1");
        assert.equal(read, name, JSON.stringify(line));
        from += line.length + 1;
    }
    const cut = Buffer.from(" * 0x0900 EOBJ_CHUNK_VERSION = 16", "latin1");
    assert.equal(labelStart(cut), 10);
    assert.equal(labelEnd(cut, 10, 14), 14); // "EOBJ"
    assert.equal(labelStart(cut, 0, 10), -1); // no name left
});

test("a chunk without a label of its own is named as its id is at its depth elsewhere", () => {
    // [depth, id, the label after its header ("" none), the name it gets]
    const cases = [
        [0, 0x900, "", "EOBJ_CHUNK_VERSION"], // a short payload, its id labelled after it
        [0, 0x900, "EOBJ_CHUNK_VERSION", "EOBJ_CHUNK_VERSION"],
        [0, 0x1000, "", ""], // labelled only inside members
        [0, 0x910, "", ""], // the mesh list, labelled only inside a member, as unknown
        [1, 0x1000, "", ""], // a member numbered as a mesh chunk
        [2, 0x1000, "EMESH_CHUNK_VERSION", "EMESH_CHUNK_VERSION"],
        [2, 0x910, "EOBJ_CHUNK_???", "EOBJ_CHUNK_???"],
        [2, 0x1000, "", "EMESH_CHUNK_VERSION"], // a short payload, its id labelled before it
        [2, 0x1001, "", ""], // labelled nowhere
        [2, 0x12345, "EOBJ_CHUNK_???", "EOBJ_CHUNK_???"],
        [2, 0x12345, "", ""], // an unknown id's name names no other chunk
    ];
    const made = cases.map(([depth, id, name], i) => ({ line: 2 * i + 1, offset: 12 * i, id, size: 4, depth, skipped: false, name }));
    const store = stored(made);
    assert.deepEqual(store.records(0, cases.length).map((record) => record.name), cases.map((one) => one[3]));
});
