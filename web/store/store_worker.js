// The text of one run, kept on disk rather than in the tab. The run's worker
// writes the text straight from the program's memory to a file in the
// origin's private file system, and the writer's line marks to another,
// through sync access handles that this worker shares ("readwrite-unsafe"),
// and tells this worker over a port how far it has written each. This worker
// reads the new text and marks through buffers of its own to find the lines
// and give each mark its line, keeps the marks in files beside the text, and
// answers the page's questions from there: the lines on screen, the problem
// lines, search, the text to save. Where the handle
// cannot be shared, the run's worker sends the text over the port instead
// and this worker writes it; where there is no such file system at all, the
// files are kept in this worker's memory and the page says so. Nothing here
// grows with the text but the files.
//
// The files of run N, in the tab's folder:
//   run-N.txt      the text, byte for byte the program's standard output
//   run-N.made     the writer's marks as the run's worker wrote them: five
//                  float64s each, [kind, at, offset, id, size] (worker.js)
//   run-N.marks    one record per marked line, in the order of the lines:
//                  five little-endian float64s, [line number (from 0), kind,
//                  file offset (-1: none), chunk id, chunk size]; kind is
//                  1 a problem line, 2 a top-level chunk's header line,
//                  3 a walked member's, 4 a skipped member's, 5 an inner
//                  chunk's (LineKind in common/output.h); id and size are a
//                  header's, 0 for a problem
//   run-N.problems the problem lines: [line number, file offset (-1:
//                  none)], float64s
//   run-N.outline  the outline's records, one per header line
//                  (outline_store.js)
//   run-N.matches  the line numbers of the lines matching the last search
// Memory stays flat whatever the text's size: lines are found through the
// start of every `stride`-th line (INDEX_SLOTS of them, the stride doubling
// when they fill), and read from the file when asked for.
//
// From the page: open, lines, problems, near, search, copy, save, discard,
// outline, outlineAt, holding, meshes, textLines, recordsTo (see answers). From the
// run's worker: wrote { size, made } (the marks in run-N.made) or wrote {
// size, marks } or text { bytes, marks } (the marks in the message), then
// end { status }. Each message, both ways, is as store_messages.js
// declares it.
import { handle } from "../base/index.js";
import { storeToPage, storeToRun, storeToReader } from "./store_messages.js";
import { OutlineStore, MemoryRecords, labelStart, labelEnd, RECORD_BYTES } from "./outline_store.js";
import { LineSearch, termBytes, loadLineSearch, SEARCH_TERM_LIMIT } from "./text_search.js";
import { MeshFinder, MESH_CHUNK_IDS } from "../mesh/index.js";
/**
 * @typedef {import("./store_messages.js").PageToStore} PageToStore
 * @typedef {import("./store_messages.js").RunToStore} RunToStore
 * @typedef {import("./store_messages.js").ReaderToStore} ReaderToStore
 */

const LINE_LIMIT = 4096; // bytes of one line shown; Save text has them all
const INDEX_SLOTS = 1 << 16;
const READ_BYTES = 256 << 10; // bytes read at a time to find lines
const MARK_WIDTH = 5;

// Bytes shown as characters one for one (ISO-8859-1).
function latin1(bytes) {
    let text = "";
    for (let at = 0; at < bytes.length; at += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    return text;
}

// A file of the origin's private file system, appended to through its sync
// access handle; once closed, read through the File it has become.
class DiskFile {
    constructor(fileHandle, handle) {
        this.fileHandle = fileHandle;
        this.handle = handle;
        this.size = 0;
        this.file = null;
    }

    append(bytes) {
        for (let done = 0; done < bytes.length; )
            done += this.handle.write(bytes.subarray(done), { at: this.size + done });
        this.size += bytes.length;
    }

    // Into `bytes`, from the handle: what the run's worker has written.
    readInto(bytes, at) {
        return this.handle.read(bytes, { at });
    }

    read(at, n) {
        n = Math.max(0, Math.min(n, this.size - at));
        if (this.file) return new Uint8Array(new FileReaderSync().readAsArrayBuffer(this.file.slice(at, at + n)));
        const bytes = new Uint8Array(n);
        const got = this.handle.read(bytes, { at });
        return bytes.subarray(0, got);
    }

    // The text is whole: the handle goes, and the disk-backed File stays,
    // to read from and to hand to the browser to save. Closed, not flushed:
    // the File is read through this machine's file system, which has every
    // byte written whether or not it is on the disk yet, and a flush of a
    // run's text waited tens of milliseconds for the disk.
    async close() {
        if (!this.closing) {
            this.handle.close();
            this.closing = this.fileHandle.getFile().then((file) => (this.file = file));
        }
        return this.closing;
    }

    release() {
        if (!this.closing) this.handle.close();
    }
}

// The same, in memory: the blocks as they came.
class MemoryFile {
    constructor() {
        this.blocks = [];
        this.starts = [];
        this.size = 0;
        this.file = null;
    }

    append(bytes) {
        this.starts.push(this.size);
        this.blocks.push(bytes.slice());
        this.size += bytes.length;
    }

    read(at, n) {
        n = Math.max(0, Math.min(n, this.size - at));
        const out = new Uint8Array(n);
        let low = 0;
        let high = this.starts.length - 1;
        while (low < high) {
            const middle = (low + high + 1) >> 1;
            if (this.starts[middle] <= at) low = middle;
            else high = middle - 1;
        }
        for (let i = low, done = 0; done < n; i++) {
            const block = this.blocks[i];
            const from = at + done - this.starts[i];
            const part = block.subarray(from, Math.min(block.length, from + n - done));
            out.set(part, done);
            done += part.length;
        }
        return out;
    }

    async close() {
        if (!this.file) this.file = new Blob(this.blocks, { type: "text/plain" });
        return this.file;
    }

    release() {}
}

// Rows of `width` float64s appended to a file, a few thousand kept back and
// written at once.
class Table {
    constructor(file, width) {
        this.file = file;
        this.width = width;
        this.count = 0;
        this.held = new Float64Array(width * 4096);
        this.heldRows = 0;
    }

    // One row of up to five numbers, as many as the table is wide: given
    // one by one rather than as an array, of which a run of a million chunks
    // would make a million.
    push(a, b, c, d, e) {
        const held = this.held;
        const at = this.heldRows * this.width;
        held[at] = a;
        if (this.width > 1) held[at + 1] = b;
        if (this.width > 2) held[at + 2] = c;
        if (this.width > 3) held[at + 3] = d;
        if (this.width > 4) held[at + 4] = e;
        this.heldRows++;
        this.count++;
        if (this.heldRows * this.width === this.held.length) this.flush();
    }

    flush() {
        if (this.heldRows === 0) return;
        this.file.append(new Uint8Array(this.held.buffer, 0, this.heldRows * this.width * 8));
        this.heldRows = 0;
    }

    // Rows given one after another in `numbers`, a Float64Array.
    pushRows(numbers) {
        for (let at = 0; at < numbers.length; ) {
            const n = Math.min(numbers.length - at, this.held.length - this.heldRows * this.width);
            this.held.set(numbers.subarray(at, at + n), this.heldRows * this.width);
            this.heldRows += n / this.width;
            this.count += n / this.width;
            at += n;
            if (this.heldRows * this.width === this.held.length) this.flush();
        }
    }

    // Row i's first number.
    first(i) {
        return this.number(i, 0);
    }

    // Row i's number in `column`.
    number(i, column) {
        const written = this.count - this.heldRows;
        if (i >= written) return this.held[(i - written) * this.width + column];
        return new DataView(this.file.read((i * this.width + column) * 8, 8).buffer).getFloat64(0, true);
    }

    // The index of the first row whose first number is at least `value`.
    lowerBound(value) {
        let low = 0;
        let high = this.count;
        while (low < high) {
            const middle = Math.floor((low + high) / 2);
            if (this.first(middle) < value) low = middle + 1;
            else high = middle;
        }
        return low;
    }

    // The first numbers of rows `from` to `to` - 1.
    firsts(from, to) {
        const out = [];
        for (let i = from; i < to; i++) out.push(this.first(i));
        return out;
    }
}

let folder = null; // the tab's folder, or null in memory
let runName = "";
let inMemory = false;
let text = null;
let made = null; // run-N.made, or null: the marks come in the messages
let marks = null;
let problems = null;
let outline = null;
let outlineFile = null;
let matches = null;
let matchesFile = null;
let stopped = false;
let ended = false;

// Lines: every `stride`-th line's start.
let index = new Float64Array(INDEX_SLOTS);
let indexed = 1;
let stride = 1;
let lineEnds = 0;
let tailStart = 0; // where the line not yet ended starts
// The marks whose line has not been reached (kind, at, offset, id, size,
// one after another), and how many numbers of the first buffer have been
// settled: the buffers they came in, kept as they came rather than copied
// into an array that grows, which took tens of MiB in a run of a million
// chunks; or, where they are written to run-N.made, the numbers up to
// `madeCount` read from there a buffer at a time, into the same buffer each
// time.
let pending = [];
let pendingHead = 0;
let madeCount = 0; // numbers written to run-N.made
let madeRead = 0; // of which read
const madeBuffer = new Float64Array(MARK_WIDTH * 8192);

// The buffer that holds the next mark, or null.
function nextMarks() {
    while (pending.length > 0 && pendingHead >= pending[0].length) {
        pending.shift();
        pendingHead = 0;
    }
    if (pending.length === 0 && madeRead < madeCount) {
        const n = Math.min(madeBuffer.length, madeCount - madeRead);
        const bytes = new Uint8Array(madeBuffer.buffer, 0, n * 8);
        const got = made.readInto(bytes, madeRead * 8);
        if (got !== bytes.length) throw new Error(`${runName}.made reads short`);
        madeRead += n;
        pending.push(madeBuffer.subarray(0, n));
    }
    return pending.length > 0 ? pending[0] : null;
}

async function newFile(name) {
    if (!folder) return new MemoryFile();
    const fileHandle = await folder.getFileHandle(name, { create: true });
    const handle = await fileHandle.createSyncAccessHandle();
    handle.truncate(0);
    return new DiskFile(fileHandle, handle);
}

// A file the run's worker writes (the text's, the marks'), with a handle it
// may share.
async function sharedFile(name) {
    const fileHandle = await folder.getFileHandle(name, { create: true });
    const handle = await fileHandle.createSyncAccessHandle({ mode: "readwrite-unsafe" });
    handle.truncate(0);
    return new DiskFile(fileHandle, handle);
}

// The run's files; `textMade()` is called once the text's is there, so that
// the run can start while the others are made.
async function open(tabFolder, name, textMade) {
    runName = name;
    try {
        const root = await navigator.storage.getDirectory();
        folder = await root.getDirectoryHandle(tabFolder, { create: true });
        [text, made] = await Promise.all([sharedFile(`${name}.txt`), sharedFile(`${name}.made`).catch(() => null)]);
    } catch (error) {
        folder = null;
        inMemory = true;
        text = new MemoryFile();
        made = null;
    }
    textMade();
    // Made at once: each file's handle takes a round trip of its own.
    const [marksFile, problemsFile, recordsFile] = await Promise.all(["marks", "problems", "outline"].map((kind) => newFile(`${name}.${kind}`)));
    marks = new Table(marksFile, MARK_WIDTH);
    problems = new Table(problemsFile, 2);
    outlineFile = recordsFile;
    outline = new OutlineStore(outlineFile instanceof DiskFile ? outlineFile.handle : new MemoryRecords());
    return inMemory;
}

function noteLineStart(number, at) {
    if (number % stride !== 0) return;
    if (indexed === INDEX_SLOTS) {
        for (let i = 0; i < INDEX_SLOTS / 2; i++) index[i] = index[2 * i];
        indexed = INDEX_SLOTS / 2;
        stride *= 2;
        if (number % stride !== 0) return;
    }
    index[indexed++] = at;
}

// The header kinds' depths in the outline: a chunk, a member walked, a
// member passed over, a chunk inside a member.
const HEADER_DEPTHS = { 2: 0, 3: 1, 4: 1, 5: 2 };
const SKIPPED_MEMBER = 4;

function settleMark(line) {
    const block = nextMarks();
    const kind = block[pendingHead];
    const offset = block[pendingHead + 2];
    const id = block[pendingHead + 3];
    const size = block[pendingHead + 4];
    pendingHead += MARK_WIDTH;
    marks.push(line, kind, offset, id, size);
    if (kind === 1) problems.push(line, offset);
    else if (kind in HEADER_DEPTHS) outline.add(line, offset, id, size, HEADER_DEPTHS[kind], kind === SKIPPED_MEMBER);
}

function takeMarks(newMarks) {
    // The numbers as they are: an object per mark would cost a run of a
    // million chunks some 30 MiB of the tab's memory, and seconds.
    if (newMarks.length > 0) pending.push(newMarks);
}

// A block of text sent over: kept, then read for its lines.
function appendText(bytes, newMarks) {
    takeMarks(newMarks);
    const base = text.size;
    text.append(bytes);
    scan(bytes, base);
}

// Text the run's worker has written up to `size`, read for its lines.
const scanBuffer = new Uint8Array(1 << 20);
let scanned = 0;

function written(size, newMarks, madeNow) {
    if (newMarks) takeMarks(newMarks);
    else madeCount = madeNow;
    text.size = Math.max(text.size, size);
    while (scanned < size) {
        const got = text.readInto(scanBuffer.subarray(0, Math.min(scanBuffer.length, size - scanned)), scanned);
        if (got <= 0) break;
        scan(scanBuffer.subarray(0, got), scanned);
        scanned += got;
    }
}

// Text from `base` on: its line ends counted, every stride-th line's start
// kept, and each mark given the line that holds its `at`, known once the
// line end before it is counted.
function scan(bytes, base) {
    for (let at = 0; ; ) {
        const lineEnd = bytes.indexOf(10, at);
        if (lineEnd < 0) break;
        const end = base + lineEnd;
        if (lineEnds === namingLine) nameHeader(bytes, base, end);
        const headers = outline.count;
        for (let block = nextMarks(); block && block[pendingHead + 1] <= end; block = nextMarks()) settleMark(lineEnds);
        if (outline.count > headers) namingLine = lineEnds + 1;
        lineEnds++;
        tailStart = end + 1;
        noteLineStart(lineEnds, tailStart);
        at = lineEnd + 1;
    }
}

// The line after a header's names its chunk where it is the decoder's label
// (outline_store.js): read from the block where it starts there, as nearly
// every such line does, else from the text kept.
const NAME_LOOK = 80;
let namingLine = -1;

let lastLabel = new Uint8Array(0); // the last name's bytes, and the name
let lastLabelName = "";

function nameHeader(bytes, base, end) {
    const n = Math.min(NAME_LOOK, end - tailStart);
    let from = tailStart - base;
    if (tailStart < base) {
        bytes = text.read(tailStart, n);
        from = 0;
    }
    const start = labelStart(bytes, from, from + n);
    if (start < 0) return;
    const nameEnd = labelEnd(bytes, start, from + n);
    let same = nameEnd - start === lastLabel.length;
    for (let i = 0; same && i < lastLabel.length; i++) same = bytes[start + i] === lastLabel[i];
    if (!same) {
        lastLabel = bytes.slice(start, nameEnd);
        lastLabelName = latin1(lastLabel);
    }
    outline.setName(outline.count - 1, lastLabelName);
}

function lineCount() {
    return lineEnds + (text && text.size > tailStart ? 1 : 0);
}

// A window of the text kept from the last read: lines on screen are read
// from it. During a run it is read into the same buffer each time, so that
// following the text's end as it grows leaves nothing behind.
const cacheBuffer = new Uint8Array(READ_BYTES);
let cached = { at: 0, bytes: new Uint8Array(0) };

// Up to `n` bytes from `at`: what the window holds from there, where it
// holds `at` (the callers read on from its end), else a new window.
function readText(at, n) {
    const from = at - cached.at;
    if (from >= 0 && from < cached.bytes.length) return cached.bytes.subarray(from, from + n);
    if (text instanceof DiskFile && !text.closing) {
        const got = text.readInto(cacheBuffer.subarray(0, Math.max(0, Math.min(READ_BYTES, text.size - at))), at);
        cached = { at, bytes: cacheBuffer.subarray(0, got) };
    } else {
        cached = { at, bytes: text.read(at, Math.max(n, READ_BYTES)) };
    }
    return cached.bytes.subarray(0, n);
}

// Where line `number` starts.
function lineStart(number) {
    const slot = Math.min(Math.floor(number / stride), indexed - 1);
    let line = slot * stride;
    let at = index[slot];
    while (line < number) {
        const bytes = readText(at, READ_BYTES);
        if (bytes.length === 0) break;
        let from = 0;
        while (line < number) {
            const lineEnd = bytes.indexOf(10, from);
            if (lineEnd < 0) {
                from = bytes.length;
                break;
            }
            line++;
            from = lineEnd + 1;
        }
        at += from;
    }
    return at;
}

// Lines from `first`, at most `count` of them, each cut at LINE_LIMIT bytes.
function readLines(first, count) {
    const lines = [];
    const last = Math.min(lineCount(), first + count);
    let at = lineStart(first);
    for (let number = first; number < last; number++) {
        const parts = [];
        let taken = 0;
        let whole = true;
        for (;;) {
            const bytes = readText(at, READ_BYTES);
            if (bytes.length === 0) break;
            const lineEnd = bytes.indexOf(10);
            const end = lineEnd < 0 ? bytes.length : lineEnd;
            const n = Math.min(end, LINE_LIMIT - taken);
            if (n > 0) parts.push(latin1(bytes.subarray(0, n)));
            taken += n;
            if (n < end) whole = false;
            if (lineEnd >= 0) {
                at += lineEnd + 1;
                break;
            }
            at += bytes.length;
        }
        lines.push(whole ? parts.join("") : `${parts.join("")} …`);
    }
    return lines;
}

function linesAmong(table, first, last) {
    if (!table) return [];
    return table.firsts(table.lowerBound(first), table.lowerBound(last));
}

// The next (direction 1) or previous (-1) row of `table` from line `from`,
// round the end; with its place among them, from 1.
function near(table, from, direction) {
    if (!table || table.count === 0) return null;
    let i = direction > 0 ? table.lowerBound(from + 1) : table.lowerBound(from) - 1;
    if (i >= table.count) i = 0;
    if (i < 0) i = table.count - 1;
    return { line: table.first(i), place: i + 1, of: table.count };
}

// Search: the lines that hold a term, as grep -F -c counts them
// (text_search.js), in steps of SEARCH_MS between which the page and the run
// are heard. The text is read straight into the search's memory: through
// the handle the run's worker shares while it is open, then through a
// read-only handle of the search's own (the File the text becomes is read
// at a fraction of that speed).
const SEARCH_MS = 50;
let search = null;
let partials = 0;
let lineSearch = null; // line_search.wasm's exports, once a search needs them

async function searchReader() {
    if (!(text instanceof DiskFile)) {
        return { read: (into, at) => {
            const bytes = text.read(at, into.length);
            into.set(bytes);
            return bytes.length;
        }, close() {} };
    }
    if (!text.closing) return { live: true, read: (into, at) => text.readInto(into, at), close() {} };
    await text.closing;
    const handle = await text.fileHandle.createSyncAccessHandle({ mode: "read-only" });
    return { read: (into, at) => handle.read(into, { at }), close: () => handle.close() };
}

function endSearch() {
    if (search && search.reader) search.reader.close();
    search = null;
}

// Each search's matches in a file of its own: a search started while the
// last one's file is being made does not meet its handle.
let searches = 0;
let stopBefore = -1; // a search stopped before it was under way

function searchStopped(s) {
    postMessage(storeToPage.searched({ id: s.id, count: s.lines ? s.lines.count : 0, done: true, stopped: true, at: s.lines ? s.lines.at : 0, size: text.size }));
}

async function startSearch(id, term, matchCase) {
    const generation = ++searches;
    endSearch();
    const old = matchesFile;
    matches = null;
    matchesFile = null;
    if (old) {
        old.release();
        if (folder) folder.removeEntry(old.fileHandle.name).catch(() => {});
    }
    const answer = (words) => postMessage(storeToPage.searched({ id, count: 0, done: true, size: text.size, at: 0, ...words }));
    const wanted = termBytes(term.replace(/\n/g, ""));
    if ("unheld" in wanted) return answer({ unheld: wanted.unheld });
    const { bytes } = wanted;
    if (bytes.length === 0) return answer({ empty: true });
    if (bytes.length > SEARCH_TERM_LIMIT) return answer({ tooLong: SEARCH_TERM_LIMIT });
    if (!lineSearch) lineSearch = await loadLineSearch(await (await fetch(new URL("./line_search.wasm", import.meta.url))).arrayBuffer());
    const file = await newFile(`${runName}.matches-${id}`);
    if (generation !== searches) {
        // a later search has begun meanwhile
        file.release();
        if (folder) folder.removeEntry(/** @type {DiskFile} */ (file).fileHandle.name).catch(() => {});
        return;
    }
    matchesFile = file;
    matches = new Table(matchesFile, 1);
    if (stopBefore === id) return searchStopped({ id });
    const lines = new LineSearch(lineSearch, bytes, !matchCase, (into, at) => search.reader.read(into, at));
    search = { id, reader: null, lines };
    setTimeout(searchStep, 0);
}

async function searchStep() {
    const s = search;
    if (!s) return;
    try {
        if (!s.reader || (s.reader.live && text.closing)) {
            s.reader = await searchReader();
            if (s !== search) return s.reader.close();
        }
        // During a run the search follows the text as it grows.
        const whole = ended || stopped;
        const caughtUp = s.lines.step(text.size, whole, performance.now() + SEARCH_MS, (lines) => matches.pushRows(lines));
        const done = caughtUp && whole;
        matches.flush();
        postMessage(storeToPage.searched({ id: s.id, count: s.lines.count, done, at: s.lines.at, size: text.size }));
        if (done) endSearch();
        else setTimeout(searchStep, caughtUp ? 100 : 0);
    } catch (error) {
        if (s !== search) return;
        postMessage(storeToPage.searched({ id: s.id, count: s.lines.count, done: true, failed: String(error), at: s.lines.at, size: text.size }));
        endSearch();
    }
}

// The text so far, to save: the whole File once the run has ended; during a
// run or after Stop, a copy of what there is, as a file of its own. The copy
// goes through the scan's buffer, which nothing else uses while it is made:
// a buffer new to each piece of a text of a gigabyte is a gigabyte left to
// the collector, which took the renderer past its bound.
async function saveFile() {
    if (ended) return { file: await text.close(), partial: false, size: text.size };
    const size = text.size;
    if (inMemory) return { file: new Blob(text.blocks.slice(), { type: "text/plain" }), partial: true, size };
    const copy = await newFile(`${runName}.partial-${++partials}.txt`);
    for (let at = 0; at < size; ) {
        const got = text.readInto(scanBuffer.subarray(0, Math.min(scanBuffer.length, size - at)), at);
        if (got <= 0) throw new Error(`the text ends at ${at} bytes of ${size}`);
        copy.append(scanBuffer.subarray(0, got));
        at += got;
    }
    return { file: await copy.close(), partial: true, size };
}

// The run has ended (status) or was stopped (null): an ended run's text
// becomes the File that is read and saved from now on; a stopped run's stays
// behind its handle, which a worker ended mid-write may still hold.
function finish(status) {
    while (nextMarks()) settleMark(lineEnds);
    marks.flush();
    problems.flush();
    outline.finish();
    settling = (status === null ? Promise.resolve() : text.close()).then(() => {
        cached = { at: 0, bytes: new Uint8Array(0) };
        postMessage(storeToPage.stored(status, counts()));
    });
    return settling;
}

function counts() {
    return {
        lines: lineCount(),
        bytes: text ? text.size : 0,
        problems: problems ? problems.count : 0,
        headers: outline ? outline.count : 0,
    };
}

async function discard() {
    endSearch();
    for (const file of [text, made, marks && marks.file, problems && problems.file, outlineFile, matchesFile]) {
        if (file) file.release();
    }
    if (folder) {
        for await (const name of folder.keys()) {
            if (name.startsWith(`${runName}.`)) await folder.removeEntry(name).catch(() => {});
        }
    }
}

let lastNews = 0;

function news() {
    const now = performance.now();
    if (now - lastNews < 100) return;
    lastNews = now;
    postMessage(storeToPage.progress(counts()));
}

/** @param {MessageEvent<RunToStore>} event */
function fromRun(event) {
    if (stopped) return;
    handle("the run to the store", {
        wrote: (message) => {
            if ("marks" in message) written(message.size, new Float64Array(message.marks));
            else written(message.size, null, message.made);
            news();
        },
        text: (message) => {
            appendText(new Uint8Array(message.bytes), new Float64Array(message.marks));
            news();
        },
        end: (message) => {
            ended = true;
            finish(message.status);
        },
    }, event.data);
}

function outlineRecords(from, n) {
    return outline ? outline.records(from, n) : [];
}

// The outline's records sent over `port` a batch at a time, each batch's
// buffers handed over rather than copied, the next when the reader asks for
// it, and every batch read from the file into the same buffer, so that a
// million records cost this worker and the reader one batch on its way
// besides what the reader keeps. The outline is there from the opening on,
// which every question waits for.
const RECORDS_AT_ONCE = 65536;

function sendRecords(port) {
    const total = outline.count;
    const read = new ArrayBuffer(RECORDS_AT_ONCE * RECORD_BYTES);
    let from = 0;
    const send = () => {
        const { count, offset, line, end, id, size, depth, skipped, name } = outline.columns(from, RECORDS_AT_ONCE, read);
        port.postMessage(storeToReader.records(total, from === 0 ? outline.names.slice() : null,
            { from, count, offset, line, end, id, size, depth, skipped, name }),
            [offset.buffer, line.buffer, end.buffer, id.buffer, size.buffer, depth.buffer, skipped.buffer, name.buffer]);
        from += count;
        if (from >= total) port.close();
    };
    /** @param {MessageEvent<ReaderToStore>} event */
    port.onmessage = (event) => handle("a reader of the records to the store", { more: send }, event.data);
    send();
}

// While the text's handle gives way to its File, questions wait.
/** @type {Promise<unknown>} */
let settling = Promise.resolve();

/**
 * The answer to each kind of message from the page.
 * @type {{ [K in PageToStore["type"]]: (message: Extract<PageToStore, { type: K }>) => Promise<void> | void }}
 */
const answers = {
    open: async (message) => {
        // The run's worker hears of the text's file at once; what it sends
        // waits on the port until the other files are made.
        const opening = open(message.folder, message.name,
            () => message.port.postMessage(storeToRun.sink(text instanceof DiskFile ? text.fileHandle : null,
                made ? made.fileHandle : null)));
        settling = opening;
        postMessage(storeToPage.opened(await opening));
        message.port.onmessage = fromRun;
    },
    stop: async () => {
        if (!ended && !stopped) {
            stopped = true;
            await finish(null);
        }
    },
    lines: (message) => {
        // Whatever the page asks for, the lines that are there.
        problems.flush();
        if (matches) matches.flush();
        const total = lineCount();
        const first = Math.max(0, Math.min(message.first, total - 1));
        const lines = total > 0 ? readLines(first, message.count) : [];
        const last = first + lines.length;
        postMessage(storeToPage.lines({
            request: message.request,
            first,
            lines,
            total,
            problems: linesAmong(problems, first, last),
            matches: linesAmong(matches, first, last),
        }));
    },
    problems: (message) => {
        problems.flush();
        const to = Math.min(problems.count, message.from + message.count);
        const items = [];
        for (let i = message.from; i < to; i++) {
            const line = problems.first(i);
            items.push({ line, offset: problems.number(i, 1), text: readLines(line, 1)[0] || "" });
        }
        postMessage(storeToPage.problems(message.from, items, problems.count));
    },
    near: (message) => {
        const table = message.of === "problem" ? problems : matches;
        if (table) table.flush();
        postMessage(storeToPage.near(message.request, message.of, near(table, message.line, message.direction)));
    },
    search: (message) => startSearch(message.id, message.term, message.matchCase),
    stopSearch: (message) => {
        if (search && search.id === message.id) {
            searchStopped(search);
            endSearch();
        } else stopBefore = message.id;
    },
    copy: (message) => {
        const n = Math.min(text.size, message.limit);
        const parts = [];
        for (let at = 0; at < n; at += 1 << 20) parts.push(latin1(text.read(at, Math.min(1 << 20, n - at))));
        postMessage(storeToPage.copy(parts.join(""), n === text.size, text.size));
    },
    save: async () => {
        try {
            postMessage(storeToPage.saved(await saveFile()));
        } catch (error) {
            postMessage(storeToPage.saved({ error: String(error) }));
        }
    },
    recordsTo: (message) => sendRecords(message.port),
    textLines: (message) =>
        postMessage(storeToPage.answer(message.request, { lines: readLines(message.first, message.count), total: lineCount() })),
    outline: (message) => postMessage(storeToPage.answer(message.request, outlineRecords(message.from, message.n))),
    outlineAt: (message) => {
        const index = outline.atLine(message.line);
        postMessage(storeToPage.answer(message.request, index >= 0 ? outlineRecords(index, 1)[0] : null));
    },
    holding: (message) => {
        const index = outline.holding(message.offset);
        postMessage(storeToPage.answer(message.request, index >= 0 ? outlineRecords(index, 1)[0] : null));
    },
    meshes: (message) => {
        // The walked meshes and the chunks that draw them (mesh_read.js).
        const finder = new MeshFinder(message.limit);
        if (outline) outline.each((depth, id) => depth < 2 || MESH_CHUNK_IDS.has(id), (record) => finder.add(record));
        postMessage(storeToPage.answer(message.request, { meshes: finder.meshes, more: finder.more, surfaces: finder.surfaces }));
    },
    discard: async () => {
        await discard();
        postMessage(storeToPage.discarded());
    },
};

// Each answer waits while the text's handle gives way to its File, but the
// opening and the stop, which are what it waits on. A question that failed
// gets an empty answer rather than none, as the view asks again when it
// moves; what failed is said.
/**
 * @template {PageToStore} M
 * @param {(message: M) => Promise<void> | void} answer
 * @returns {(message: M) => Promise<void>}
 */
function whenSettled(answer) {
    return async (message) => {
        if (message.type !== "open" && message.type !== "stop") await settling;
        try {
            await answer(message);
        } catch (error) {
            if (message.type === "lines")
                postMessage(storeToPage.lines({ request: message.request, first: message.first, lines: [], total: lineCount(), problems: [], matches: [] }));
            postMessage(storeToPage.trouble(String(error)));
        }
    };
}

// A message of a kind the store has no answer to is an error of the page's,
// thrown at once rather than said as trouble.
const answering = /** @type {typeof answers} */ (Object.fromEntries(Object.entries(answers).map(
    ([kind, answer]) => [kind, whenSettled(/** @type {(message: PageToStore) => Promise<void> | void} */ (answer))])));

/** @param {MessageEvent<PageToStore>} event */
self.onmessage = (event) => handle("the page to the store", answering, event.data);
