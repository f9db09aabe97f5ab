// Two chunk trees lined up: each list's pairs are a longest common
// subsequence of its ids, in order, every node once; what is inserted,
// removed or put in another's place stands alone, with its subtree; a list
// too long for the table still pairs every node once, in order.
import test from "node:test";
import assert from "node:assert/strict";
import { alignIds, alignTrees, ALIGN_CELLS } from "../../compare/compare_align.js";

// The length of a longest common subsequence, worked out the plain way.
function lcsLength(a, b) {
    let row = new Array(b.length + 1).fill(0);
    for (const x of a) {
        const next = [0];
        for (let j = 0; j < b.length; j++) next.push(x === b[j] ? row[j] + 1 : Math.max(row[j + 1], next[j]));
        row = next;
    }
    return row[b.length];
}

// Every node of both lists once, in order, pairs only of equal ids.
function assertLinedUp(a, b, pairs) {
    assert.deepEqual(pairs.filter(([i]) => i >= 0).map(([i]) => i), a.map((_, i) => i));
    assert.deepEqual(pairs.filter(([, j]) => j >= 0).map(([, j]) => j), b.map((_, j) => j));
    for (const [i, j] of pairs) if (i >= 0 && j >= 0) assert.equal(a[i], b[j], `pair ${i}, ${j}`);
}

test("lists line up as diff lines up lines", () => {
    const cases = [
        { a: [1, 2, 3], b: [1, 2, 3], pairs: [[0, 0], [1, 1], [2, 2]] },
        { a: [1, 2, 3], b: [1, 9, 2, 3], pairs: [[0, 0], [-1, 1], [1, 2], [2, 3]] },
        { a: [1, 2, 3], b: [9, 1, 2, 3], pairs: [[-1, 0], [0, 1], [1, 2], [2, 3]] },
        { a: [1, 2, 3], b: [1, 2, 3, 9], pairs: [[0, 0], [1, 1], [2, 2], [-1, 3]] },
        { a: [1, 2, 3], b: [1, 3], pairs: [[0, 0], [1, -1], [2, 1]] },
        // an id in another's place: the first file's node first, as diff
        { a: [1, 2, 3], b: [1, 7, 3], pairs: [[0, 0], [1, -1], [-1, 1], [2, 2]] },
        // repeated ids, as a list of unknown chunks has
        { a: [5, 5, 6, 5], b: [5, 6, 5, 5], pairs: [[0, 0], [1, -1], [2, 1], [-1, 2], [3, 3]] },
        { a: [], b: [4, 4], pairs: [[-1, 0], [-1, 1]] },
        { a: [4], b: [], pairs: [[0, -1]] },
    ];
    for (const { a, b, pairs } of cases) assert.deepEqual(alignIds(a, b), pairs, `${a} against ${b}`);
});

test("the pairs are a longest common subsequence, every node once", () => {
    let seed = 42;
    const random = (n) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed % n;
    };
    for (let round = 0; round < 300; round++) {
        const a = Array.from({ length: random(14) }, () => random(4));
        const b = Array.from({ length: random(14) }, () => random(4));
        const pairs = alignIds(a, b);
        assertLinedUp(a, b, pairs);
        assert.equal(pairs.filter(([i, j]) => i >= 0 && j >= 0).length, lcsLength(a, b), `${a} against ${b}`);
    }
});

test("lists too long for the table still show one insertion and one removal as such", () => {
    const n = Math.ceil(Math.sqrt(ALIGN_CELLS)) + 10;
    const a = Array.from({ length: n }, (_, i) => i % 7);
    // one id inserted near the start, one removed near the end
    const b = [...a.slice(0, 3), 99, ...a.slice(3, n - 5), ...a.slice(n - 4)];
    const pairs = alignIds(a, b);
    assertLinedUp(a, b, pairs);
    assert.deepEqual(pairs.filter(([i, j]) => i < 0 || j < 0), [[-1, 3], [n - 5, -1]]);
    // nothing in common: every node alone, none paired
    const apart = alignIds(a, a.map((id) => id + 100));
    assertLinedUp(a, a, apart.filter(([i, j]) => i < 0 || j < 0));
    assert.equal(apart.length, 2 * n);
});

// A tree from its nodes' [depth, id], in the order of the dump's lines.
function tree(nodes) {
    const end = nodes.map((node, i) => {
        let k = i + 1;
        while (k < nodes.length && nodes[k][0] > node[0]) k++;
        return k;
    });
    return { count: nodes.length, depth: nodes.map((n) => n[0]), id: nodes.map((n) => n[1]), end };
}

function rowsOf(a, b) {
    const rows = alignTrees(a, b);
    return rows.a.map((i, r) => [i, rows.b[r], rows.level[r]]);
}

test("trees line up list by list, a node alone with its subtree", () => {
    const base = [[0, 0x900], [0, 0x910], [1, 0], [2, 0x1000], [2, 0x1005], [1, 1], [2, 0x1000], [2, 0x1005], [0, 0x925]];
    const same = rowsOf(tree(base), tree(base));
    assert.deepEqual(same, base.map((node, i) => [i, i, node[0]]));

    // A chunk inserted inside member 1: that row alone.
    const inserted = [...base.slice(0, 7), [2, 0x1012], ...base.slice(7)];
    assert.deepEqual(rowsOf(tree(base), tree(inserted)),
        [[0, 0, 0], [1, 1, 0], [2, 2, 1], [3, 3, 2], [4, 4, 2], [5, 5, 1], [6, 6, 2], [-1, 7, 2], [7, 8, 2], [8, 9, 0]]);

    // Member 1 removed: it and its chunks alone, at their levels.
    const removed = [...base.slice(0, 5), base[8]];
    assert.deepEqual(rowsOf(tree(base), tree(removed)),
        [[0, 0, 0], [1, 1, 0], [2, 2, 1], [3, 3, 2], [4, 4, 2], [5, -1, 1], [6, -1, 2], [7, -1, 2], [8, 5, 0]]);

    // A top-level chunk inserted before the list: the list still pairs.
    const before = [base[0], [0, 0x1234], ...base.slice(1)];
    assert.deepEqual(rowsOf(tree(base), tree(before)).slice(0, 4), [[0, 0, 0], [-1, 1, 0], [1, 2, 0], [2, 3, 1]]);

    // A member walked in one file and passed over in the other (no nodes
    // under it): paired, its chunks alone.
    const passedOver = [...base.slice(0, 5), [1, 1], base[8]];
    assert.deepEqual(rowsOf(tree(base), tree(passedOver)).slice(5),
        [[5, 5, 1], [6, -1, 2], [7, -1, 2], [8, 6, 0]]);
});
