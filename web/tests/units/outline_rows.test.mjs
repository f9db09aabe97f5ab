// The outline's rows with nodes collapsed: each visible row shows the record
// a brute-force walk of the tree finds, and each record leads back to its row
// or to the collapsed node that hides it; a node's text.
import test from "node:test";
import assert from "node:assert/strict";
import { OutlineRows, nodeText } from "../../views/outline.js";

// A tree by its depths: each node's subtree ends before the next node of its
// depth or above.
function ends(depths) {
    return depths.map((depth, index) => {
        let end = index + 1;
        while (end < depths.length && depths[end] > depth) end++;
        return end;
    });
}

// The visible records, by walking the tree and jumping over what a collapsed
// node hides.
function visibleRecords(depths, collapsed) {
    const end = ends(depths);
    const shown = [];
    for (let i = 0; i < depths.length; ) {
        shown.push(i);
        i = collapsed.includes(i) ? end[i] : i + 1;
    }
    return shown;
}

test("rows show the records left visible, whatever is collapsed", () => {
    const depths = [0, 0, 1, 2, 2, 1, 2, 0, 1, 1, 2, 2, 2, 0, 0, 1];
    const end = ends(depths);
    const cases = [[], [1], [2], [1, 2], [2, 5, 8, 10], [8, 1, 13], [3], [14, 15], [0, 1, 7, 13, 14]];
    for (const collapsed of cases) {
        const rows = new OutlineRows();
        rows.setCount(depths.length);
        for (const index of collapsed) rows.collapse(index, end[index]);
        const expected = visibleRecords(depths, collapsed);
        assert.equal(rows.visibleCount(), expected.length, `collapsed ${collapsed}`);
        expected.forEach((record, row) => {
            assert.equal(rows.recordOfRow(row), record, `row ${row}, collapsed ${collapsed}`);
        });
        for (let record = 0; record < depths.length; record++) {
            // hidden: the row of the outermost collapsed node holding it
            const holder = collapsed.filter((c) => c < record && record < end[c]).sort((a, b) => a - b)[0];
            const row = expected.indexOf(holder === undefined ? record : holder);
            assert.equal(rows.rowOfRecord(record), row, `record ${record}, collapsed ${collapsed}`);
        }
    }
});

test("expanding again shows what was hidden, inner nodes still collapsed", () => {
    const depths = [0, 1, 2, 2, 1, 2, 0];
    const end = ends(depths);
    const rows = new OutlineRows();
    rows.setCount(depths.length);
    rows.collapse(1, end[1]);
    rows.collapse(0, end[0]);
    assert.equal(rows.visibleCount(), 2);
    rows.expand(0);
    assert.deepEqual([0, 1, 2, 3].map((row) => rows.recordOfRow(row)), [0, 1, 4, 5]);
});

test("a node collapsed while its records still came grows with them", () => {
    const rows = new OutlineRows();
    rows.setCount(4);
    rows.collapse(0, 4); // the records so far
    assert.equal(rows.visibleCount(), 1);
    rows.setCount(9);
    rows.setEnd(0, 6);
    assert.equal(rows.visibleCount(), 4);
    assert.equal(rows.recordOfRow(1), 6);
});

test("a node says its kind, id, name, size, and that it was skipped", () => {
    const cases = [
        [{ depth: 0, id: 0x900, size: 2, name: "EOBJ_CHUNK_VERSION" }, "Chunk 0x00000900 EOBJ_CHUNK_VERSION, 2 bytes"],
        [{ depth: 1, id: 3, size: 284, skipped: true }, "Member 0x00000003, 284 bytes, skipped"],
        [{ depth: 2, id: 0xfffffffe, size: 4294967295 }, "Chunk 0xFFFFFFFE, 4294967295 bytes"],
    ];
    for (const [record, text] of cases) assert.equal(nodeText(record), text);
});
