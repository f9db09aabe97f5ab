// Two chunk trees lined up by place, as `diff` lines up lines: in each list
// (the top level, a mesh or child list's members, a member's chunks) the
// longest common subsequence of the ids is paired, in order, and what is
// left stands alone, so that a chunk inserted shows as inserted rather than
// as every later chunk changed. Members pair by number, their id. Paired
// nodes that both hold nodes have their lists lined up in turn; a node alone
// brings its whole subtree with it.
//
// A tree is the outline's records of one dump, in the order of its lines:
// { count, id, end, depth }, where record i's subtree is the records from i + 1 up
// to end[i] (outline_store.js).

// Cells of the common-subsequence table for one list, at most (4 bytes
// each); past that, what is left between the common start and end is lined
// up by looking a little ahead on both sides.
export const ALIGN_CELLS = 1 << 22;
const LOOK_AHEAD = 64;

// The pairs [i, j] that line up lists `a` and `b` of ids, in order; -1 on
// the side a node is missing from; only equal ids are paired. Where both
// sides hold nodes in a gap, those of `a` come first, as `diff` prints its
// removed lines first.
export function alignIds(a, b) {
    const pairs = [];
    let start = 0;
    while (start < a.length && start < b.length && a[start] === b[start]) start++;
    let endA = a.length;
    let endB = b.length;
    while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
        endA--;
        endB--;
    }
    for (let i = 0; i < start; i++) pairs.push([i, i]);
    const n = endA - start;
    const m = endB - start;
    if (n > 0 && m > 0 && (n + 1) * (m + 1) <= ALIGN_CELLS) {
        // lengths[i * (m + 1) + j]: the longest common subsequence of the
        // middles' tails from i and from j.
        const width = m + 1;
        const lengths = new Uint32Array((n + 1) * width);
        for (let i = n - 1; i >= 0; i--) {
            for (let j = m - 1; j >= 0; j--) {
                lengths[i * width + j] = a[start + i] === b[start + j]
                    ? lengths[(i + 1) * width + j + 1] + 1
                    : Math.max(lengths[(i + 1) * width + j], lengths[i * width + j + 1]);
            }
        }
        let i = 0;
        let j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[start + i] === b[start + j]) {
                pairs.push([start + i++, start + j++]);
            } else if (j === m || (i < n && lengths[(i + 1) * width + j] >= lengths[i * width + j + 1])) {
                pairs.push([start + i++, -1]);
            } else {
                pairs.push([-1, start + j++]);
            }
        }
    } else {
        // Too long for the table: at each step the nearer of the two ids
        // found within LOOK_AHEAD of the other side is paired, what lies
        // before it alone.
        let i = start;
        let j = start;
        const near = (list, from, end, id) => {
            for (let k = from; k < Math.min(end, from + LOOK_AHEAD); k++) if (list[k] === id) return k - from;
            return -1;
        };
        while (i < endA || j < endB) {
            if (i < endA && j < endB && a[i] === b[j]) {
                pairs.push([i++, j++]);
                continue;
            }
            const inB = i < endA ? near(b, j, endB, a[i]) : -1;
            const inA = j < endB ? near(a, i, endA, b[j]) : -1;
            if (inB >= 0 && (inA < 0 || inB <= inA)) {
                for (let k = 0; k < inB; k++) pairs.push([-1, j++]);
            } else if (inA >= 0) {
                for (let k = 0; k < inA; k++) pairs.push([i++, -1]);
            } else {
                if (i < endA) pairs.push([i++, -1]);
                if (j < endB) pairs.push([-1, j++]);
            }
        }
    }
    for (let k = 0; k < a.length - endA; k++) pairs.push([endA + k, endB + k]);
    return pairs;
}

// The records that make up the list under record `parent` (-1: the top
// level).
export function childrenOf(tree, parent) {
    const children = [];
    const end = parent < 0 ? tree.count : tree.end[parent];
    for (let i = parent + 1; i < end; i = tree.end[i]) children.push(i);
    return children;
}

function holdsNodes(tree, index) {
    return tree.end[index] > index + 1;
}

// The rows of the comparison, in the order of the trees' lines: for each
// row the record of `a` and of `b` it shows (-1: none) and its level.
export function alignTrees(a, b) {
    /** @type {{ a: number[], b: number[], level: number[] }} */
    const rows = { a: [], b: [], level: [] };
    const push = (i, j, level) => {
        rows.a.push(i);
        rows.b.push(j);
        rows.level.push(level);
    };
    // A node alone, and the nodes under it, at their levels below it.
    const alone = (tree, index, level, side) => {
        for (let k = index; k < tree.end[index]; k++) {
            const depth = level + tree.depth[k] - tree.depth[index];
            if (side === "a") push(k, -1, depth);
            else push(-1, k, depth);
        }
    };
    const lineUp = (parentA, parentB, level) => {
        const listA = childrenOf(a, parentA);
        const listB = childrenOf(b, parentB);
        const pairs = alignIds(listA.map((i) => a.id[i]), listB.map((j) => b.id[j]));
        for (const [i, j] of pairs) {
            const recordA = i >= 0 ? listA[i] : -1;
            const recordB = j >= 0 ? listB[j] : -1;
            if (recordB < 0) {
                alone(a, recordA, level, "a");
            } else if (recordA < 0) {
                alone(b, recordB, level, "b");
            } else {
                push(recordA, recordB, level);
                const inA = holdsNodes(a, recordA);
                const inB = holdsNodes(b, recordB);
                if (inA && inB) lineUp(recordA, recordB, level + 1);
                else if (inA) for (const k of childrenOf(a, recordA)) alone(a, k, level + 1, "a");
                else if (inB) for (const k of childrenOf(b, recordB)) alone(b, k, level + 1, "b");
            }
        }
    };
    lineUp(-1, -1, 0);
    return rows;
}
