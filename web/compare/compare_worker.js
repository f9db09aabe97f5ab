// The comparison of two files, chunk by chunk, off the page's thread. The
// page sends both files and a port to each dump's store (what the two say to
// each other is compare_messages.js's), over which the store sends the
// outline's records in batches of typed arrays, kept here in arrays of the
// size the first batch gives: the page never holds them. This worker lines the trees up
// (compare_align.js), reading the payloads of the chunks it must tell apart
// by their content, and then compares the payloads of the paired chunks,
// streamed through a window of each file, so that two files of many GB
// cost it two windows and the two after them: four bytes are taken at once
// where they agree, and byte by byte only where they do not. It tells the page how far it is,
// and answers the page's questions: the rows to show, the next or previous
// difference, and the summary. What it holds per row is in typed arrays.
import { handle } from "../base/index.js";
import { RECORD_COLUMNS, readerToStore } from "../store/index.js";
import { alignTrees } from "./compare_align.js";
import {
    MARK, TO_COMPARE, FROM_STORE, alignedMessage, progressMessage, comparedMessage, failedMessage, answerMessage,
} from "./compare_messages.js";

/** @typedef {import("./compare_messages.js").ToCompare} ToCompare */
/** @typedef {import("./compare_messages.js").RecordInfo} RecordInfo */
/** @typedef {import("./compare_messages.js").RowInfo} RowInfo */
/** @typedef {import("./compare_messages.js").Step} Step */
// A dump's records, and the size of its file.
/** @typedef {import("./compare_messages.js").Records & { fileSize: number }} Side */
/** @typedef {import("../store/index.js").StoreToReader} StoreToReader */
// Bytes of each file read at a time. A read of a picked file costs a round
// trip whatever its size, and two at once go nearly twice as fast as one:
// both files are read at once, and each one's next window while the last is
// compared.
const WINDOW = 8 << 20;
const STEP_MS = 50; // work between looks at the page's questions
const TRUNCATED_A = 1; // the first file ends inside this payload
const TRUNCATED_B = 2;
const BYTES = 4; // the pair's payloads are compared as bytes

// A file read forward through one window, the next one on its way. A
// window given up is handed, transferred, to a port whose other end is
// closed, which frees it at once rather than when the collector comes by.
const drain = new MessageChannel();
drain.port2.close();

// Windows start at multiples of WINDOW, so that a file read forward reads
// each byte once and the window on its way is always the next one.
class FileWindow {
    constructor(file) {
        this.file = file;
        this.start = -1;
        this.bytes = new Uint8Array(0);
        this.words = new Uint32Array(0); // the same bytes four at a time
        this.next = null; // { start, reading }: the window after this one
    }

    fetch(start) {
        if (start >= this.file.size) return null;
        return { start, reading: this.file.slice(start, Math.min(this.file.size, start + WINDOW)).arrayBuffer() };
    }

    // Where `at` is in the window shown (`bytes`), -1 where it is not
    // there: no promise, nor view, for each of a million small payloads read.
    place(at) {
        const k = at - this.start;
        return this.start >= 0 && k >= 0 && k < this.bytes.length ? k : -1;
    }

    // Where `at` is in `bytes` once the window that holds it is shown
    // (`bytes` empty past the file's end).
    async load(at) {
        const start = at - (at % WINDOW);
        if (start !== this.start) {
            let coming = this.next;
            if (!coming || coming.start !== start) {
                if (coming) coming.reading.then((buffer) => drain.port1.postMessage(null, [buffer]), () => {});
                coming = this.fetch(start);
            }
            if (!coming) {
                this.bytes = new Uint8Array(0);
                return 0;
            }
            const bytes = new Uint8Array(await coming.reading);
            const old = this.bytes.buffer;
            this.start = start;
            this.bytes = bytes;
            this.words = new Uint32Array(bytes.buffer, 0, bytes.length >> 2);
            if (old.byteLength > 0) drain.port1.postMessage(null, [old]);
            this.next = this.fetch(start + WINDOW);
        }
        return at - start;
    }
}

let sides = null; // { a, b }: records and files
let rows = null;
let bytesTotal = 0;
let bytesDone = 0;
let differences = null; // the rows a step goes to, once all are compared
let summary = null;

function holds(side, index) {
    return side.end[index] > index + 1;
}

// How much of record `index`'s payload, from its offset + 8, its file
// holds.
function heldOf(side, index) {
    return Math.max(0, Math.min(side.size[index], side.fileSize - side.offset[index] - 8));
}

// Hashes of the payloads of records `records` of side "a" or "b", read
// through that side's window (FNV-1a over the bytes its file holds).
async function hashesOf(name, records) {
    const side = sides[name];
    const window = name === "a" ? windowA : windowB;
    const hashes = new Uint32Array(records.length);
    for (let k = 0; k < records.length; k++) {
        const start = side.offset[records[k]] + 8;
        const held = heldOf(side, records[k]);
        let hash = 0x811C9DC5;
        for (let at = 0; at < held;) {
            let p = window.place(start + at);
            if (p < 0) p = await window.load(start + at);
            const bytes = window.bytes;
            const n = Math.min(held - at, bytes.length - p);
            if (n <= 0) break; // a file that has shrunk since it was picked
            for (let q = p; q < p + n; q++) hash = Math.imul(hash ^ bytes[q], 0x01000193);
            at += n;
        }
        hashes[k] = hash >>> 0;
    }
    return hashes;
}

// The fields of the records kept here: what the lining up and the
// comparison need. A record's line and name, which only a row shown needs,
// the page asks of its store.
const KEPT = ["offset", "end", "id", "size", "depth", "skipped"];

// One dump's records, as its store sends them over `port`: the fields kept
// of each batch copied into arrays made for them all once the first says how
// many, and its buffers freed at once (handed to the closed port), not left
// to the collector, before the next is asked for.
/** @returns {Promise<Side>} */
function recordsFrom(port, fileSize) {
    return new Promise((resolve) => {
        /** @type {Side | null} */
        let side = null;
        /** @param {MessageEvent<StoreToReader>} event */
        port.onmessage = (event) => handle(FROM_STORE, {
            records: (batch) => {
                if (!side) {
                    const made = /** @type {Side} */ ({ count: batch.total, fileSize }); // and the arrays, just below
                    for (const field of KEPT) made[field] = new RECORD_COLUMNS[field](batch.total);
                    side = made;
                }
                for (const field of KEPT) side[field].set(batch[field], batch.from);
                drain.port1.postMessage(null, Object.keys(RECORD_COLUMNS).map((field) => batch[field].buffer));
                if (batch.from + batch.count >= batch.total) {
                    port.close();
                    resolve(side);
                } else {
                    port.postMessage(readerToStore.more());
                }
            },
        }, event.data);
    });
}

async function lineUp(a, b) {
    const aligned = await alignTrees(a, b, hashesOf);
    const count = aligned.count;
    rows = {
        count,
        a: aligned.a,
        b: aligned.b,
        level: aligned.level,
        parent: new Int32Array(count),
        mark: new Uint8Array(count),
        // One more than the first payload offset that differs, 0 for none: a
        // payload's size, and so its offsets, fit 32 bits.
        firstAfter: new Uint32Array(count),
        differ: new Uint32Array(count), // how many bytes differ, at most a payload's size
        flags: new Uint8Array(count),
    };
    const open = []; // by level: the row last seen there
    bytesTotal = 0;
    bytesDone = 0;
    for (let r = 0; r < count; r++) {
        const level = rows.level[r];
        open.length = level;
        rows.parent[r] = level > 0 ? open[level - 1] : -1;
        open.push(r);
        const i = rows.a[r];
        const j = rows.b[r];
        rows.flags[r] = (i >= 0 && truncated(a, i) ? TRUNCATED_A : 0) | (j >= 0 && truncated(b, j) ? TRUNCATED_B : 0);
        if (j < 0 || i < 0) {
            rows.mark[r] = j < 0 ? MARK.onlyA : MARK.onlyB;
            markInside(r);
        } else {
            rows.mark[r] = MARK.pending;
            if (comparesBytes(a, i, b, j)) {
                rows.flags[r] |= BYTES;
                bytesTotal += Math.min(heldOf(a, i), heldOf(b, j));
            }
        }
    }
}

// Whether the file ends inside record `index`'s payload.
function truncated(side, index) {
    return heldOf(side, index) < side.size[index];
}

// Whether a pair's payloads are compared as bytes: both chunks, or a list
// or member walked in one file and passed over in the other, which the
// lining up gave its nodes alone. A list or member that holds nodes in one
// file only, and was walked in both, is a list: what it holds stands alone
// under it.
function comparesBytes(a, i, b, j) {
    const inA = holds(a, i);
    const inB = holds(b, j);
    if (!inA && !inB) return true;
    if (inA && inB) return false;
    return (inA ? b.skipped[j] : a.skipped[i]) === 1;
}

// Row `r` differs: the rows of the nodes that hold it say so.
function markInside(r) {
    for (let p = rows.parent[r]; p >= 0 && rows.mark[p] !== MARK.inside; p = rows.parent[p]) {
        if (rows.mark[p] === MARK.pending || rows.mark[p] === MARK.same) rows.mark[p] = MARK.inside;
        else break; // alone or changed already: its parents know
    }
}

// Compares the paired payloads in order, both files read at once, and lets
// the page's questions in at least every STEP_MS.
// The pair's payloads from the windows are compared only where either window
// does not hold them yet, so that a million small payloads make no promise
// each; one pair's count is kept in the same object from pair to pair.
async function compareAll() {
    const { a, b } = sides;
    let pause = performance.now() + STEP_MS;
    const current = { length: 0, at: 0, differ: 0, first: -1 };
    for (let r = 0; r < rows.count; r++) {
        if ((rows.flags[r] & BYTES) === 0) continue;
        const i = rows.a[r];
        const j = rows.b[r];
        const startA = a.offset[i] + 8;
        const startB = b.offset[j] + 8;
        const heldA = heldOf(a, i);
        const heldB = heldOf(b, j);
        current.length = Math.min(heldA, heldB);
        current.at = 0;
        current.differ = 0;
        current.first = -1;
        while (current.at < current.length) {
            let x = windowA.place(startA + current.at);
            let y = windowB.place(startB + current.at);
            if (x < 0 || y < 0) [x, y] = await Promise.all([windowA.load(startA + current.at), windowB.load(startB + current.at)]);
            const n = Math.min(current.length - current.at, windowA.bytes.length - x, windowB.bytes.length - y);
            if (n <= 0) break; // a file that has shrunk since it was picked
            compareBytes(current, windowA, x, windowB, y, n);
            current.at += n;
            bytesDone += n;
            if (performance.now() > pause) {
                postMessage(progressMessage(bytesDone, bytesTotal));
                await new Promise((resolve) => setTimeout(resolve, 0));
                pause = performance.now() + STEP_MS;
            }
        }
        settle(r, heldA, heldB, a.size[i] !== b.size[j], current);
    }
    finish();
}

let windowA = null;
let windowB = null;

// `n` bytes of window `wa` from `x` against those of `wb` from `y`: four at
// a time where both start on a word, and byte by byte only through the
// words that differ.
function compareBytes(current, wa, x, wb, y, n) {
    const bx = wa.bytes;
    const by = wb.bytes;
    let k = 0;
    if ((x & 3) === 0 && (y & 3) === 0) {
        const words = n >> 2;
        const wx = wa.words;
        const wy = wb.words;
        const ox = x >> 2;
        const oy = y >> 2;
        for (let w = 0; w < words; w++) {
            if (wx[ox + w] === wy[oy + w]) continue;
            for (let q = w * 4; q < w * 4 + 4; q++) differByte(current, bx, x, by, y, q);
        }
        k = words * 4;
    }
    for (; k < n; k++) differByte(current, bx, x, by, y, k);
}

function differByte(current, bx, x, by, y, k) {
    if (bx[x + k] === by[y + k]) return;
    if (current.first < 0) current.first = current.at + k;
    current.differ++;
}

// A pair's payloads compared: changed only where bytes differ, a byte that
// one file holds past the other's end among them. That a file ends inside
// the payload is said beside the mark (flags), not as a difference: two
// copies of a file cut short are the same.
function settle(r, heldA, heldB, sizesDiffer, done) {
    const extra = Math.max(heldA, heldB) - done.length;
    const differ = done.differ + extra;
    if (differ > 0) {
        markChanged(r, done.first >= 0 ? done.first : done.length, differ);
    } else if (sizesDiffer) {
        // Every byte both files hold the same, the sizes not: both end
        // inside it.
        markChanged(r, -1, 0);
    } else if (rows.mark[r] !== MARK.inside) {
        // A node alone under it (walked in one file, passed over in the
        // other) has marked it already.
        rows.mark[r] = MARK.same;
    }
}

function markChanged(r, first, differ) {
    rows.mark[r] = MARK.changed;
    rows.firstAfter[r] = first + 1;
    rows.differ[r] = differ;
    markInside(r);
}

function finish() {
    const { a, b } = sides;
    let changed = 0;
    let added = 0;
    let removed = 0;
    let bytes = 0;
    let most = -1;
    const steps = new Int32Array(rows.count);
    let stepCount = 0;
    for (let r = 0; r < rows.count; r++) {
        const mark = rows.mark[r];
        if (mark === MARK.pending) {
            // A list, all of its nodes the same: changed only in its size.
            if (a.size[rows.a[r]] === b.size[rows.b[r]]) rows.mark[r] = MARK.same;
            else markChanged(r, -1, 0);
        }
        const parent = rows.parent[r];
        const alone = (rows.mark[r] === MARK.onlyA || rows.mark[r] === MARK.onlyB) &&
            !(parent >= 0 && rows.mark[parent] === rows.mark[r]);
        if (rows.mark[r] === MARK.changed) {
            changed++;
            bytes += rows.differ[r];
            if (most < 0 || rows.differ[r] > rows.differ[most]) most = r;
            steps[stepCount++] = r;
        } else if (alone) {
            if (rows.mark[r] === MARK.onlyB) added++;
            else removed++;
            steps[stepCount++] = r;
        }
    }
    differences = steps.slice(0, stepCount);
    summary = { changed, added, removed, bytes, most: most >= 0 ? rowInfo(most) : null, rows: rows.count };
    postMessage(progressMessage(bytesDone, bytesTotal));
    postMessage(comparedMessage(summary));
}

/** @returns {RecordInfo | null} */
function recordInfo(side, index) {
    if (index < 0) return null;
    return {
        index,
        id: side.id[index],
        size: side.size[index],
        offset: side.offset[index],
        depth: side.depth[index],
        skipped: side.skipped[index] === 1,
        holds: holds(side, index),
        held: heldOf(side, index),
    };
}

/** @returns {RowInfo} */
function rowInfo(r) {
    const parent = rows.parent[r];
    const parentRecord = parent >= 0 ? (rows.a[parent] >= 0 ? recordInfo(sides.a, rows.a[parent]) : recordInfo(sides.b, rows.b[parent])) : null;
    return {
        row: r,
        level: rows.level[r],
        mark: rows.mark[r],
        first: rows.firstAfter[r] - 1,
        differ: rows.differ[r],
        truncatedA: (rows.flags[r] & TRUNCATED_A) !== 0,
        truncatedB: (rows.flags[r] & TRUNCATED_B) !== 0,
        parent: parentRecord && { id: parentRecord.id, depth: parentRecord.depth },
        hasChildren: r + 1 < rows.count && rows.level[r + 1] > rows.level[r],
        a: recordInfo(sides.a, rows.a[r]),
        b: recordInfo(sides.b, rows.b[r]),
    };
}

// The next (1) or previous (-1) difference from row `from`, round the ends.
/** @returns {Step | null} */
function step(from, direction) {
    if (!differences || differences.length === 0) return null;
    let low = 0;
    let high = differences.length;
    while (low < high) {
        const middle = (low + high) >> 1;
        if (differences[middle] < (direction > 0 ? from + 1 : from)) low = middle + 1;
        else high = middle;
    }
    let place = direction > 0 ? low : low - 1;
    if (place >= differences.length) place = 0;
    if (place < 0) place = differences.length - 1;
    return { row: differences[place], place: place + 1, of: differences.length };
}

self.onmessage = (event) => handle(TO_COMPARE, {
    compare: (message) => {
        windowA = new FileWindow(message.fileA);
        windowB = new FileWindow(message.fileB);
        Promise.all([recordsFrom(message.recordsA, message.fileA.size), recordsFrom(message.recordsB, message.fileB.size)]).then(([a, b]) => {
            sides = { a, b };
            return lineUp(a, b);
        }).then(() => {
            postMessage(alignedMessage(rows.count, bytesTotal));
            return compareAll();
        }).catch((error) => postMessage(failedMessage(`${error.name}: ${error.message}`)));
    },
    rows: (message) => {
        const result = [];
        for (let r = Math.max(0, message.from); r < Math.min(rows ? rows.count : 0, message.from + message.n); r++) result.push(rowInfo(r));
        postMessage(answerMessage(message.request, result));
    },
    step: (message) => {
        postMessage(answerMessage(message.request, step(message.from, message.direction)));
    },
}, /** @type {ToCompare} */ (event.data));
