// Two chunk trees lined up: each list's pairs are a longest common
// subsequence of its ids, in order, every node once; what is inserted,
// removed or put in another's place stands alone, with its subtree; a list
// too long for the table still pairs every node once, in order; nodes of a
// repeated id are told apart by their content, read only where the lists'
// ids differ; a list emptied in one file keeps its pairing, its nodes alone.
import test from "node:test";
import assert from "node:assert/strict";
import { alignIds, alignTrees, ALIGN_CELLS } from "../../compare/compare_align.js";

// The pairs as [i, j] lists.
function pairsOf(pairs) {
    return Array.from(pairs.a.subarray(0, pairs.count), (i, k) => [i, pairs.b[k]]);
}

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
    for (const { a, b, pairs } of cases) assert.deepEqual(pairsOf(alignIds(a, b)), pairs, `${a} against ${b}`);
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
        const pairs = pairsOf(alignIds(a, b));
        assertLinedUp(a, b, pairs);
        assert.equal(pairs.filter(([i, j]) => i >= 0 && j >= 0).length, lcsLength(a, b), `${a} against ${b}`);
    }
});

test("lists too long for the table still show one insertion and one removal as such", () => {
    const n = Math.ceil(Math.sqrt(ALIGN_CELLS)) + 10;
    const a = Array.from({ length: n }, (_, i) => i % 7);
    // one id inserted near the start, one removed near the end
    const b = [...a.slice(0, 3), 99, ...a.slice(3, n - 5), ...a.slice(n - 4)];
    const pairs = pairsOf(alignIds(a, b));
    assertLinedUp(a, b, pairs);
    assert.deepEqual(pairs.filter(([i, j]) => i < 0 || j < 0), [[-1, 3], [n - 5, -1]]);
    // nothing in common: every node alone, none paired
    const apart = pairsOf(alignIds(a, a.map((id) => id + 100)));
    assertLinedUp(a, a, apart.filter(([i, j]) => i < 0 || j < 0));
    assert.equal(apart.length, 2 * n);
});

// A tree from its nodes' [depth, id, size, hash], in the order of the
// dump's lines; size and hash 0 unless given.
function tree(nodes) {
    const end = nodes.map((node, i) => {
        let k = i + 1;
        while (k < nodes.length && nodes[k][0] > node[0]) k++;
        return k;
    });
    return { count: nodes.length, depth: nodes.map((n) => n[0]), id: nodes.map((n) => n[1]), size: nodes.map((n) => n[2] || 0), hash: nodes.map((n) => n[3] || 0), end };
}

// The rows as [record of a, record of b, level], and the records whose
// payloads were hashed.
async function linedUp(a, b) {
    const hashed = { a: [], b: [] };
    const trees = { a, b };
    const rows = await alignTrees(a, b, async (side, records) => {
        hashed[side].push(...records);
        return Array.from(records, (r) => trees[side].hash[r]);
    });
    return { rows: Array.from(rows.a, (i, r) => [i, rows.b[r], rows.level[r]]), hashed };
}

async function rowsOf(a, b) {
    return (await linedUp(a, b)).rows;
}

test("trees line up list by list, a node alone with its subtree", async () => {
    const base = [[0, 0x900], [0, 0x910], [1, 0], [2, 0x1000], [2, 0x1005], [1, 1], [2, 0x1000], [2, 0x1005], [0, 0x925]];
    const same = await rowsOf(tree(base), tree(base));
    assert.deepEqual(same, base.map((node, i) => [i, i, node[0]]));

    // A chunk inserted inside member 1: that row alone.
    const inserted = [...base.slice(0, 7), [2, 0x1012], ...base.slice(7)];
    assert.deepEqual(await rowsOf(tree(base), tree(inserted)),
        [[0, 0, 0], [1, 1, 0], [2, 2, 1], [3, 3, 2], [4, 4, 2], [5, 5, 1], [6, 6, 2], [-1, 7, 2], [7, 8, 2], [8, 9, 0]]);

    // Member 1 removed: it and its chunks alone, at their levels.
    const removed = [...base.slice(0, 5), base[8]];
    assert.deepEqual(await rowsOf(tree(base), tree(removed)),
        [[0, 0, 0], [1, 1, 0], [2, 2, 1], [3, 3, 2], [4, 4, 2], [5, -1, 1], [6, -1, 2], [7, -1, 2], [8, 5, 0]]);

    // A top-level chunk inserted before the list: the list still pairs.
    const before = [base[0], [0, 0x1234], ...base.slice(1)];
    assert.deepEqual((await rowsOf(tree(base), tree(before))).slice(0, 4), [[0, 0, 0], [-1, 1, 0], [1, 2, 0], [2, 3, 1]]);

    // A member walked in one file and passed over in the other (no nodes
    // under it): paired, its chunks alone.
    const passedOver = [...base.slice(0, 5), [1, 1], base[8]];
    assert.deepEqual((await rowsOf(tree(base), tree(passedOver))).slice(5),
        [[5, 5, 1], [6, -1, 2], [7, -1, 2], [8, 6, 0]]);

    // The list's only member removed: the list, emptied, still pairs, and
    // its member stands alone under it.
    const one = [[0, 0x900], [0, 0x910], [1, 0], [2, 0x1000], [0, 0x925]];
    const emptied = [[0, 0x900], [0, 0x910], [0, 0x925]];
    assert.deepEqual(await rowsOf(tree(one), tree(emptied)), [[0, 0, 0], [1, 1, 0], [2, -1, 1], [3, -1, 2], [4, 2, 0]]);
});

// Version chunks of one id, each [depth, id, size, hash] with hash `n`.
const versions = (...hashes) => hashes.map((hash) => [0, 0x900, 2, hash]);
const range = (from, to) => Array.from({ length: to - from }, (_, k) => from + k);

test("nodes of a repeated id are told apart by their content", async () => {
    const cases = [
        {
            name: "one inserted among many of the same id",
            a: versions(...range(1, 11)), b: versions(...range(1, 6), 99, ...range(6, 11)),
            alone: [[-1, 5]],
        },
        {
            name: "two inserted at the start, one removed in the middle",
            a: versions(...range(1, 11)), b: versions(99, 98, ...range(1, 5), ...range(6, 11)),
            alone: [[-1, 0], [-1, 1], [4, -1]],
        },
        {
            // the changed one pairs with its own, between those of equal content
            name: "one inserted and a later one changed",
            a: versions(...range(1, 11)), b: versions(...range(1, 4), 99, 4, 5, 77, ...range(7, 11)),
            alone: [[-1, 3]], paired: [[5, 6]],
        },
        {
            // lists of equal sizes, told apart by their size alone
            name: "a list inserted among lists of the same id",
            a: [[0, 9, 20], [1, 0], [0, 9, 30], [1, 1]], b: [[0, 9, 10], [1, 5], [0, 9, 20], [1, 0], [0, 9, 30], [1, 1]],
            alone: [[-1, 0], [-1, 1]],
        },
    ];
    for (const { name, a, b, alone, paired = [] } of cases) {
        const { rows } = await linedUp(tree(a), tree(b));
        assert.deepEqual(rows.filter(([i, j]) => i < 0 || j < 0).map(([i, j]) => [i, j]), alone, name);
        for (const [i, j] of paired) assert.ok(rows.some((row) => row[0] === i && row[1] === j), `${name}: ${i} and ${j} paired`);
        assert.equal(rows.filter(([i, j]) => i >= 0 && j >= 0).length, Math.min(a.length, b.length) - alone.filter(([i]) => i >= 0).length, name);
    }
});

test("payloads are read only for repeated ids in lists whose ids differ", async () => {
    // Equal ids in both: paired in order, nothing read, whatever the content.
    const same = await linedUp(tree(versions(1, 2, 3)), tree(versions(3, 2, 1)));
    assert.deepEqual(same.hashed, { a: [], b: [] });
    assert.deepEqual(same.rows, [[0, 0, 0], [1, 1, 0], [2, 2, 0]]);
    // One inserted: the version chunks read, the lone 0x0925 and the list not.
    const a = [[0, 0x900, 2, 1], [0, 0x910, 8], [1, 0], [0, 0x900, 2, 2], [0, 0x925, 4]];
    const b = [[0, 0x900, 2, 1], [0, 0x910, 8], [1, 0], [0, 0x900, 2, 7], [0, 0x900, 2, 2], [0, 0x925, 4]];
    const inserted = await linedUp(tree(a), tree(b));
    assert.deepEqual(inserted.hashed, { a: [0, 3], b: [0, 3, 4] });
    assert.deepEqual(inserted.rows.filter(([i, j]) => i < 0 || j < 0), [[-1, 3, 0]]);
});
