"use strict";
// The outline's records in their file: what goes in comes out, each subtree
// ends where the next node of its depth or above starts (also when that node
// comes after the records were written out), and the lookups by line and by
// offset find the node that holds them.
const test = require("node:test");
const assert = require("node:assert/strict");
const { OutlineStore, MemoryFile } = require("../../outline_store.js");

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
            for (let i = 0; i < inner; i++) add(2, 0x1000 + i, 4, { name: i === 0 ? "EMESH_CHUNK_VERSION" : "" });
        }
    }
    add(0, 0x925, 4);
    return made;
}

// Headers as the run's worker sends them: six numbers each, and the names
// first used.
function batchOf(made, names) {
    const headers = new Float64Array(made.length * 6);
    const newNames = [];
    made.forEach((header, i) => {
        if (header.name && !names.includes(header.name)) {
            names.push(header.name);
            newNames.push(header.name);
        }
        headers.set([header.line, header.offset, header.id, header.size, header.depth + (header.skipped ? 4 : 0),
            header.name ? names.indexOf(header.name) + 1 : 0], i * 6);
    });
    return { headers, names: newNames };
}

// The headers in batches of up to 500.
function addAll(store, made, names = []) {
    for (let i = 0; i < made.length; i += 500) store.addBatch(batchOf(made.slice(i, i + 500), names));
}

function stored(made) {
    const store = new OutlineStore(new MemoryFile());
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
    }
});

test("while records still come, an open subtree ends at the records so far", () => {
    const made = headers(3, 700, 2);
    const store = new OutlineStore(new MemoryFile());
    const names = [];
    addAll(store, made.slice(0, 1500), names);
    const [list] = store.records(made.findIndex((h) => h.id === 0x910 && h.line > 1), 1);
    assert.equal(list.end, 1500);
    const [first] = store.records(1, 1);
    assert.equal(first.end, 1500); // the first list, open still
    addAll(store, made.slice(1500), names);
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
