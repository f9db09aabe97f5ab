// Two chunk trees lined up by place, as `diff` lines up lines: in each list
// (the top level, a mesh or child list's members, a member's chunks) the
// longest common subsequence of the ids is paired, in order, and what is
// left stands alone, so that a chunk inserted shows as inserted rather than
// as every later chunk changed. Members pair by number, their id. Where a
// list's ids differ from its pair's and an id comes more than once, the
// nodes of that id are told apart by their content too: a chunk by its size
// and a hash of its payload, a list or member by its size. Those of equal
// content pair first, then, between them, those of equal ids, so that one
// version chunk inserted among a million reads as one insertion and a chunk
// whose bytes changed still pairs with its own. Paired nodes of which
// either holds nodes have their lists lined up in turn (a list emptied
// shows its members alone under it); a node alone brings its whole subtree
// with it.
//
// A tree is the outline's records of one dump, in the order of its lines:
// { count, id, size, end, depth }, where record i's subtree is the records
// from i + 1 up to end[i] (outline_store.js). Everything held per node is
// in typed arrays: two trees of a million chunks each are lined up in tens
// of MiB.

// Cells of the common-subsequence table for one list, at most (4 bytes
// each); past that, what is left between the common start and end is lined
// up by looking a little ahead on both sides.
export const ALIGN_CELLS = 1 << 22;
const LOOK_AHEAD = 64;

// Arrays of a list done with are handed, transferred, to a port whose other
// end is closed, which frees them at once rather than when the collector
// comes by: the lists of a tree of a million nodes are some MiB each.
const drain = new MessageChannel();
drain.port2.close();
const LET_GO_BYTES = 1 << 16; // smaller ones are left to the collector

// `arrays`, each the whole of its buffer and seen nowhere else, freed.
function letGo(...arrays) {
    const buffers = arrays.filter((array) => array.byteLength >= LET_GO_BYTES && array.byteLength === array.buffer.byteLength)
        .map((array) => array.buffer);
    if (buffers.length > 0) drain.port1.postMessage(null, buffers);
}

/**
 * Pairs of places in two lists, in order: `a[k]` and `b[k]` the k-th pair's,
 * -1 on the side a node is missing from.
 * @typedef {{ a: Int32Array, b: Int32Array, count: number }} Pairs
 */

/** @returns {Pairs} */
function pairsFor(capacity) {
    return { a: new Int32Array(capacity), b: new Int32Array(capacity), count: 0 };
}

function pair(pairs, i, j) {
    pairs.a[pairs.count] = i;
    pairs.b[pairs.count] = j;
    pairs.count++;
}

// The pairs that line up lists `a` and `b` of keys, in order; only equal
// keys are paired. Where both sides hold nodes in a gap, those of `a` come
// first, as `diff` prints its removed lines first.
/** @returns {Pairs} */
export function alignIds(a, b) {
    const pairs = pairsFor(a.length + b.length);
    let start = 0;
    while (start < a.length && start < b.length && a[start] === b[start]) start++;
    let endA = a.length;
    let endB = b.length;
    while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
        endA--;
        endB--;
    }
    for (let i = 0; i < start; i++) pair(pairs, i, i);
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
                pair(pairs, start + i++, start + j++);
            } else if (j === m || (i < n && lengths[(i + 1) * width + j] >= lengths[i * width + j + 1])) {
                pair(pairs, start + i++, -1);
            } else {
                pair(pairs, -1, start + j++);
            }
        }
    } else {
        // Too long for the table: at each step the nearer of the two keys
        // found within LOOK_AHEAD of the other side is paired, what lies
        // before it alone.
        let i = start;
        let j = start;
        const near = (list, from, end, key) => {
            for (let k = from; k < Math.min(end, from + LOOK_AHEAD); k++) if (list[k] === key) return k - from;
            return -1;
        };
        while (i < endA || j < endB) {
            if (i < endA && j < endB && a[i] === b[j]) {
                pair(pairs, i++, j++);
                continue;
            }
            const inB = i < endA ? near(b, j, endB, a[i]) : -1;
            const inA = j < endB ? near(a, i, endA, b[j]) : -1;
            if (inB >= 0 && (inA < 0 || inB <= inA)) {
                for (let k = 0; k < inB; k++) pair(pairs, -1, j++);
            } else if (inA >= 0) {
                for (let k = 0; k < inA; k++) pair(pairs, i++, -1);
            } else {
                if (i < endA) pair(pairs, i++, -1);
                if (j < endB) pair(pairs, -1, j++);
            }
        }
    }
    for (let k = 0; k < a.length - endA; k++) pair(pairs, endA + k, endB + k);
    return pairs;
}

// Lists lined up by their keys first, then, in each gap between the nodes
// paired so, by their ids: `keysA` and `keysB` are the ids where no content
// tells nodes apart, and Float64Arrays; `idsA` and `idsB` typed arrays.
/** @returns {Pairs} */
export function alignLists(keysA, keysB, idsA, idsB) {
    const byKeys = alignIds(keysA, keysB);
    // Where no gap holds nodes of both sides, the pairs by keys are all.
    let mixed = false;
    for (let k = 0, seenA = false, seenB = false; k < byKeys.count && !mixed; k++) {
        if (byKeys.a[k] >= 0 && byKeys.b[k] >= 0) {
            seenA = false;
            seenB = false;
        } else {
            seenA = seenA || byKeys.a[k] >= 0;
            seenB = seenB || byKeys.b[k] >= 0;
            mixed = seenA && seenB;
        }
    }
    if (!mixed) return byKeys;
    const pairs = pairsFor(idsA.length + idsB.length);
    let k = 0;
    while (k < byKeys.count) {
        if (byKeys.a[k] >= 0 && byKeys.b[k] >= 0) {
            pair(pairs, byKeys.a[k], byKeys.b[k]);
            k++;
            continue;
        }
        // A gap: each side's nodes in it follow one another.
        let end = k;
        let fromA = -1;
        let fromB = -1;
        let nA = 0;
        let nB = 0;
        for (; end < byKeys.count && (byKeys.a[end] < 0 || byKeys.b[end] < 0); end++) {
            if (byKeys.a[end] >= 0 && nA++ === 0) fromA = byKeys.a[end];
            if (byKeys.b[end] >= 0 && nB++ === 0) fromB = byKeys.b[end];
        }
        if (nA === 0 || nB === 0) {
            for (; k < end; k++) pair(pairs, byKeys.a[k], byKeys.b[k]);
            continue;
        }
        const inner = alignIds(idsA.subarray(fromA, fromA + nA), idsB.subarray(fromB, fromB + nB));
        for (let q = 0; q < inner.count; q++) {
            pair(pairs, inner.a[q] >= 0 ? fromA + inner.a[q] : -1, inner.b[q] >= 0 ? fromB + inner.b[q] : -1);
        }
        k = end;
    }
    return pairs;
}

// The records that make up the list under record `parent` (-1: the top
// level).
export function childrenOf(tree, parent) {
    const end = parent < 0 ? tree.count : tree.end[parent];
    let n = 0;
    for (let i = parent + 1; i < end; i = tree.end[i]) n++;
    const children = new Int32Array(n);
    n = 0;
    for (let i = parent + 1; i < end; i = tree.end[i]) children[n++] = i;
    return children;
}

function idsOf(tree, list) {
    const ids = new Uint32Array(list.length);
    for (let k = 0; k < list.length; k++) ids[k] = tree.id[list[k]];
    return ids;
}

function holdsNodes(tree, index) {
    return tree.end[index] > index + 1;
}

// Whether two typed arrays hold the same values in the same order.
function sameValues(x, y) {
    if (x.length !== y.length) return false;
    for (let k = 0; k < x.length; k++) if (x[k] !== y[k]) return false;
    return true;
}

// The ids that come more than once in either list.
function repeatedIds(idsA, idsB) {
    const repeated = new Set();
    for (const ids of [idsA, idsB]) {
        const sorted = ids.slice().sort();
        for (let k = 1; k < sorted.length; k++) if (sorted[k] === sorted[k - 1]) repeated.add(sorted[k]);
        letGo(sorted);
    }
    return repeated;
}

// A node's key from its id, size and payload's hash: 2^32 or more, so that
// it never equals a plain id, and below 2^53, so that it is exact.
export function contentKey(id, size, hash) {
    const x = Math.imul(id ^ Math.imul(size, 0x9E3779B1), 0x85EBCA6B) ^ hash;
    const y = Math.imul(hash ^ (hash >>> 15), 0xC2B2AE35) ^ size ^ Math.imul(id, 0x27D4EB2F);
    return (1 + ((x >>> 12) & 0xFFFFF)) * 2 ** 32 + (y >>> 0);
}

/**
 * The hashes of the payloads of records `records` of tree "a" or "b", in
 * their order; read from the files by the comparison's worker.
 * @typedef {(side: "a" | "b", records: Int32Array) => Promise<ArrayLike<number>>} HashesOf
 */

// The keys of one list: its ids, but for the nodes of a repeated id, whose
// key is their content's.
async function keysOf(tree, list, ids, repeated, side, hashesOf) {
    const keys = new Float64Array(ids.length);
    keys.set(ids);
    let n = 0;
    for (let k = 0; k < list.length; k++) if (repeated.has(ids[k]) && !holdsNodes(tree, list[k])) n++;
    const hashed = new Int32Array(n);
    n = 0;
    for (let k = 0; k < list.length; k++) if (repeated.has(ids[k]) && !holdsNodes(tree, list[k])) hashed[n++] = list[k];
    const hashes = n > 0 ? await hashesOf(side, hashed) : [];
    n = 0;
    for (let k = 0; k < list.length; k++) {
        if (!repeated.has(ids[k])) continue;
        const record = list[k];
        keys[k] = contentKey(ids[k], tree.size[record], holdsNodes(tree, record) ? 0 : hashes[n++]);
    }
    return keys;
}

// Nodes whose keys are worked out at a time where the lists' common start
// and end are looked for.
const KEYS_AT_ONCE = 4096;

// How many nodes from the lists' start, or from their end, have equal keys,
// up to `most`: the keys worked out a block at a time and let go, so that
// the lists' common start and end, nearly all of two long lists alike, cost
// no keys held for them.
async function commonRun(a, b, lists, repeated, hashesOf, fromEnd, most) {
    const { listA, listB, idsA, idsB } = lists;
    const hashing = (side, records) => hashesOf(side, records, fromEnd ? "end" : "start");
    for (let n = 0; ;) {
        const count = Math.min(KEYS_AT_ONCE, most - n);
        if (count <= 0) return n;
        const fromA = fromEnd ? listA.length - n - count : n;
        const fromB = fromEnd ? listB.length - n - count : n;
        const [keysA, keysB] = await Promise.all([
            keysOf(a, listA.subarray(fromA, fromA + count), idsA.subarray(fromA, fromA + count), repeated, "a", hashing),
            keysOf(b, listB.subarray(fromB, fromB + count), idsB.subarray(fromB, fromB + count), repeated, "b", hashing),
        ]);
        for (let k = 0; k < count; k++) {
            const q = fromEnd ? count - 1 - k : k;
            if (keysA[q] !== keysB[q]) return n + k;
        }
        n += count;
    }
}

// The hash kept of `record` in `block` ({ records, hashes }, the records in
// order), or -1.
function keptHash(block, record) {
    let low = 0;
    let high = block.records.length;
    while (low < high) {
        const middle = (low + high) >> 1;
        if (block.records[middle] < record) low = middle + 1;
        else high = middle;
    }
    return low < block.records.length && block.records[low] === record ? block.hashes[low] : -1;
}

// Two lists of which an id comes more than once lined up by their keys: the
// common start and end set aside first, then the rest by alignLists.
/** @returns {Promise<Pairs>} */
async function alignByContent(a, b, lists, repeated, readHashes) {
    const { listA, listB, idsA, idsB } = lists;
    // The hashes of the last block of each side looked at from the start and
    // from the end kept, so that no payload is read twice: the middle begins
    // in the one and ends in the other.
    const none = { records: new Int32Array(0), hashes: new Uint32Array(0) };
    const kept = { a: { start: none, end: none }, b: { start: none, end: none } };
    const hashesOf = async (side, records, keep = null) => {
        const { start, end } = kept[side];
        const known = new Float64Array(records.length);
        let unknown = 0;
        for (let k = 0; k < records.length; k++) {
            let hash = keptHash(start, records[k]);
            if (hash < 0) hash = keptHash(end, records[k]);
            known[k] = hash;
            if (hash < 0) unknown++;
        }
        const unread = new Int32Array(unknown);
        for (let k = 0, n = 0; k < records.length; k++) if (known[k] < 0) unread[n++] = records[k];
        const read = unknown > 0 ? await readHashes(side, unread) : [];
        const hashes = new Uint32Array(records.length);
        for (let k = 0, n = 0; k < records.length; k++) hashes[k] = known[k] >= 0 ? known[k] : read[n++];
        if (keep) kept[side][keep] = { records: records.slice(), hashes };
        return hashes;
    };
    const shorter = Math.min(listA.length, listB.length);
    const start = await commonRun(a, b, lists, repeated, hashesOf, false, shorter);
    const tail = await commonRun(a, b, lists, repeated, hashesOf, true, shorter - start);
    const endA = listA.length - tail;
    const endB = listB.length - tail;
    // Both files read at once.
    const [keysA, keysB] = await Promise.all([
        keysOf(a, listA.subarray(start, endA), idsA.subarray(start, endA), repeated, "a", hashesOf),
        keysOf(b, listB.subarray(start, endB), idsB.subarray(start, endB), repeated, "b", hashesOf),
    ]);
    const middle = alignLists(keysA, keysB, idsA.subarray(start, endA), idsB.subarray(start, endB));
    const pairs = pairsFor(start + middle.count + tail);
    for (let k = 0; k < start; k++) pair(pairs, k, k);
    for (let k = 0; k < middle.count; k++) {
        pair(pairs, middle.a[k] >= 0 ? start + middle.a[k] : -1, middle.b[k] >= 0 ? start + middle.b[k] : -1);
    }
    for (let k = 0; k < tail; k++) pair(pairs, endA + k, endB + k);
    letGo(keysA, keysB, middle.a, middle.b);
    return pairs;
}

/**
 * The rows of the comparison, in the order of the trees' lines: for row r
 * the record of `a` and of `b` it shows (-1: none) and its level.
 * @typedef {{ a: Int32Array, b: Int32Array, level: Uint8Array, count: number }} Rows
 */

/**
 * @param {HashesOf} hashesOf
 * @returns {Promise<Rows>}
 */
export async function alignTrees(a, b, hashesOf) {
    // As many rows as the longer tree has nodes, and more as they are
    // needed: two trees nearly alike make about that many.
    let capacity = Math.max(a.count, b.count) + 1024;
    const rows = { a: new Int32Array(capacity), b: new Int32Array(capacity), level: new Uint8Array(capacity), count: 0 };
    const push = (i, j, level) => {
        if (rows.count === capacity) {
            capacity = Math.min(a.count + b.count, Math.ceil(capacity * 1.5));
            for (const field of ["a", "b", "level"]) {
                const grown = new rows[field].constructor(capacity);
                grown.set(rows[field]);
                rows[field] = grown;
            }
        }
        rows.a[rows.count] = i;
        rows.b[rows.count] = j;
        rows.level[rows.count] = level;
        rows.count++;
    };
    // A node alone, and the nodes under it, at their levels below it.
    const alone = (tree, index, level, side) => {
        for (let k = index; k < tree.end[index]; k++) {
            const depth = level + tree.depth[k] - tree.depth[index];
            if (side === "a") push(k, -1, depth);
            else push(-1, k, depth);
        }
    };
    const lineUp = async (parentA, parentB, level) => {
        const listA = childrenOf(a, parentA);
        const listB = childrenOf(b, parentB);
        // Copied by hand: `from` with a mapping makes a plain array of the
        // values first, a million of them for a list of a million.
        const idsA = idsOf(a, listA);
        const idsB = idsOf(b, listB);
        // Lists of the same ids pair in order, whatever their content.
        const repeated = sameValues(idsA, idsB) ? null : repeatedIds(idsA, idsB);
        let pairs;
        if (repeated && repeated.size > 0) {
            pairs = await alignByContent(a, b, { listA, listB, idsA, idsB }, repeated, hashesOf);
        } else {
            pairs = alignIds(idsA, idsB);
        }
        for (let k = 0; k < pairs.count; k++) {
            const recordA = pairs.a[k] >= 0 ? listA[pairs.a[k]] : -1;
            const recordB = pairs.b[k] >= 0 ? listB[pairs.b[k]] : -1;
            if (recordB < 0) {
                alone(a, recordA, level, "a");
            } else if (recordA < 0) {
                alone(b, recordB, level, "b");
            } else {
                push(recordA, recordB, level);
                if (holdsNodes(a, recordA) || holdsNodes(b, recordB)) await lineUp(recordA, recordB, level + 1);
            }
        }
        letGo(listA, listB, idsA, idsB, pairs.a, pairs.b);
    };
    await lineUp(-1, -1, 0);
    return { a: rows.a.subarray(0, rows.count), b: rows.b.subarray(0, rows.count), level: rows.level.subarray(0, rows.count), count: rows.count };
}
