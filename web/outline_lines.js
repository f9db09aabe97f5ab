"use strict";
// The outline's headers, gathered in the run's worker from the program's side
// channel and its text: each header mark says where its line starts among the
// text's bytes, which is found before those bytes arrive; this finds the
// line's number and, in the line after it, the name the dump gives the chunk
// (" * 0x0900 EOBJ_CHUNK_VERSION = 16" names EOBJ_CHUNK_VERSION). That line
// is always the program's own: the header line is followed by the decoder's
// label, another header, a problem or the total, never by a payload's bytes.
// A file of millions of chunks makes no object per header: the headers go
// out packed in numbers.

// The kinds of line the side channel marks (output.h): a problem, then the
// headers at their depths.
const MARK_PROBLEM = 1;
const MARK_DEPTH = [-1, -1, 0, 1, 1, 2];
const MARK_SKIPPED_MEMBER = 4;
const MARK_FIELDS = 5; // at, kind, offset, id, size
// A header as sent: its line, offset, id, size, depth (plus SKIPPED_DEPTH
// when it is a member passed over) and the number of its name (0: none).
const HEADER_FIELDS = 6;
const SKIPPED_DEPTH = 4;
const BATCH_HEADERS = 8192;
const NAME_LOOK = 80; // bytes of the next line looked at for a name
const LINE_FEED = 10;
const SPACE = 0x20;

class OutlineLines {
    // `send({ headers, names }, problems)` receives each batch: `headers` a
    // Float64Array of HEADER_FIELDS numbers per header, valid only during the
    // call, `names` the names
    // first used in it, numbered on from those before (from 1); `problems`
    // [{ line, offset }], offset -1 where the line names no place.
    constructor(send) {
        this.send = send;
        this.handed = 0; // bytes of text so far
        this.lines = 0; // line ends among them
        this.marks = []; // MARK_FIELDS numbers per mark whose line has not arrived
        this.nextMark = 0; // of this.marks, in numbers
        this.naming = -1; // the header of the batch whose name is looked for
        this.inNext = false; // the looking has reached the line after the header's
        this.look = new Uint8Array(NAME_LOOK);
        this.looked = 0;
        this.headers = new Float64Array(BATCH_HEADERS * HEADER_FIELDS);
        this.count = 0; // headers in the batch
        this.nameNumbers = new Map();
        this.newNames = [];
        this.problems = [];
    }

    // A mark from the side channel: `at` where its line starts among the
    // bytes not yet handed on.
    mark(kind, at, offset, id, size) {
        if (kind === MARK_PROBLEM || MARK_DEPTH[kind] >= 0) this.marks.push(this.handed + at, kind, offset, id, size);
    }

    // The next bytes of the text.
    text(bytes) {
        const start = this.handed;
        const end = start + bytes.length;
        let scanned = 0; // line ends are counted up to here, within `bytes`
        for (let at = 0; ; ) {
            if (this.naming >= 0) at = this.name(bytes, at);
            const marks = this.marks;
            const next = this.nextMark;
            if (next === marks.length || marks[next] >= end) break;
            // A name looked for up to a marked line: that line is the one
            // after the header, and names nothing.
            if (this.naming >= 0) this.named(0);
            at = marks[next] - start;
            this.lines += countLineEnds(bytes, scanned, at);
            scanned = at;
            const kind = marks[next + 1];
            if (kind === MARK_PROBLEM) this.problems.push({ line: this.lines, offset: marks[next + 2] });
            else this.addHeader(kind, marks[next + 2], marks[next + 3], marks[next + 4]);
            this.nextMark = next + MARK_FIELDS;
        }
        // The marks done with go; a few at a time would cost a copy each.
        if (this.nextMark >= 4096 * MARK_FIELDS || this.nextMark === this.marks.length) {
            this.marks.splice(0, this.nextMark);
            this.nextMark = 0;
        }
        this.lines += countLineEnds(bytes, scanned, bytes.length);
        this.handed = end;
    }

    addHeader(kind, offset, id, size) {
        if (this.count === BATCH_HEADERS) this.flush();
        const at = this.count++ * HEADER_FIELDS;
        const headers = this.headers;
        headers[at] = this.lines;
        headers[at + 1] = offset;
        headers[at + 2] = id;
        headers[at + 3] = size;
        headers[at + 4] = MARK_DEPTH[kind] + (kind === MARK_SKIPPED_MEMBER ? SKIPPED_DEPTH : 0);
        headers[at + 5] = 0;
        this.naming = at;
        this.inNext = false;
        this.looked = 0;
    }

    // Looks for the name from `at` on; returns where it stopped: past the
    // name's line, or at the end of `bytes` when it needs more.
    name(bytes, at) {
        if (!this.inNext) {
            const end = bytes.indexOf(LINE_FEED, at);
            if (end < 0) return bytes.length;
            this.inNext = true;
            at = end + 1;
        }
        while (at < bytes.length && bytes[at] !== LINE_FEED && this.looked < NAME_LOOK) this.look[this.looked++] = bytes[at++];
        if (at === bytes.length && this.looked < NAME_LOOK) return at;
        this.named(this.nameIn(this.look.subarray(0, this.looked)));
        return at;
    }

    named(number) {
        this.headers[this.naming + 5] = number;
        this.naming = -1;
    }

    // The number of the name in a decoder's label, " * 0x0900 NAME..." or
    // " + 0x1000 NAME...": capitals, digits and underscores, and the question
    // marks of an unknown id's; 0 for any other line.
    nameIn(line) {
        if (line.length < 11 || line[0] !== SPACE || (line[1] !== 0x2a && line[1] !== 0x2b) || line[2] !== SPACE ||
            line[3] !== 0x30 || line[4] !== 0x78 || line[9] !== SPACE || !isCapital(line[10]))
            return 0;
        for (let i = 5; i < 9; i++) if (!isHexDigit(line[i])) return 0;
        let end = 11;
        while (end < line.length && (isCapital(line[end]) || isDigit(line[end]) || line[end] === 0x5f)) end++;
        while (end < line.length && line[end] === 0x3f) end++;
        const name = String.fromCharCode.apply(null, line.subarray(10, end));
        let number = this.nameNumbers.get(name);
        if (number === undefined) {
            number = this.nameNumbers.size + 1;
            this.nameNumbers.set(name, number);
            this.newNames.push(name);
        }
        return number;
    }

    // Hands on the headers finished so far: all but one still looking for
    // its name.
    flush() {
        const done = this.naming >= 0 ? this.naming / HEADER_FIELDS : this.count;
        if (done === 0 && this.problems.length === 0) return;
        this.send({ headers: this.headers.subarray(0, done * HEADER_FIELDS), names: this.newNames }, this.problems);
        this.headers.copyWithin(0, done * HEADER_FIELDS, this.count * HEADER_FIELDS);
        this.count -= done;
        if (this.naming >= 0) this.naming = 0;
        this.newNames = [];
        this.problems = [];
    }

    // The text has ended: a header on the last line has no name after it.
    finish() {
        if (this.naming >= 0) this.named(0);
        this.marks.length = 0; // lines never printed, which cannot be
        this.nextMark = 0;
        this.flush();
    }
}

function isCapital(byte) {
    return byte >= 0x41 && byte <= 0x5a;
}

function isDigit(byte) {
    return byte >= 0x30 && byte <= 0x39;
}

function isHexDigit(byte) {
    return isDigit(byte) || (byte >= 0x41 && byte <= 0x46);
}

function countLineEnds(bytes, from, to) {
    let count = 0;
    for (let at = bytes.indexOf(LINE_FEED, from); at >= 0 && at < to; at = bytes.indexOf(LINE_FEED, at + 1)) count++;
    return count;
}

if (typeof module !== "undefined") module.exports = { OutlineLines, HEADER_FIELDS, SKIPPED_DEPTH };
