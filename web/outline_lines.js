"use strict";
// The outline's headers, gathered in the run's worker from the program's side
// channel and its text: each header mark says where its line starts among the
// text's bytes, which is found before those bytes arrive; this finds the
// line's number and, in the line after it, the name the dump gives the chunk
// (" * 0x0900 EOBJ_CHUNK_VERSION = 16" names EOBJ_CHUNK_VERSION). That line
// is always the program's own: the header line is followed by the decoder's
// label, another header, a problem or the total, never by a payload's bytes.

// The kinds of line the side channel marks (output.h): a problem, then the
// headers at their depths.
const MARK_PROBLEM = 1;
const MARK_DEPTH = { 2: 0, 3: 1, 4: 1, 5: 2 };
const MARK_SKIPPED_MEMBER = 4;
const NAMED_LINE = /^ [*+] 0x[0-9A-F]{4} ([A-Z][A-Z0-9_]*[A-Z0-9?_])/;
const NAME_LOOK = 80; // bytes of the next line looked at for a name
const LINE_FEED = 10;

class OutlineLines {
    // `send(headers, problems)` receives each batch of finished headers: {
    // line, offset, id, size, depth, skipped, name }, and of problem lines: {
    // line, offset }, offset -1 where the line names no place.
    constructor(send) {
        this.send = send;
        this.problems = [];
        this.handed = 0; // bytes of text so far
        this.lines = 0; // line ends among them
        this.marks = []; // header marks whose line has not arrived: { at, header }
        this.naming = null; // { header, inNext, look }: the header whose name is looked for
        this.batch = [];
    }

    // A mark from the side channel: `at` where its line starts among the
    // bytes not yet handed on.
    mark(kind, at, offset, id, size) {
        if (kind === MARK_PROBLEM) this.marks.push({ at: this.handed + at, problem: { line: 0, offset } });
        if (!(kind in MARK_DEPTH)) return;
        const header = { line: 0, offset, id, size, depth: MARK_DEPTH[kind], skipped: kind === MARK_SKIPPED_MEMBER, name: "" };
        this.marks.push({ at: this.handed + at, header });
    }

    // The next bytes of the text.
    text(bytes) {
        const start = this.handed;
        let scanned = 0; // line ends are counted up to here, within `bytes`
        let next = 0; // of this.marks
        for (let at = 0; ; ) {
            if (this.naming) at = this.name(bytes, at);
            if (next === this.marks.length || this.marks[next].at >= start + bytes.length) break;
            // A name looked for up to a marked line: that line is the one
            // after the header, and names nothing.
            if (this.naming) this.named();
            const { at: markAt, header, problem } = this.marks[next++];
            at = markAt - start;
            this.lines += countLineEnds(bytes, scanned, at);
            scanned = at;
            if (problem) {
                problem.line = this.lines;
                this.problems.push(problem);
                continue;
            }
            header.line = this.lines;
            this.naming = { header, inNext: false, look: "" };
        }
        this.marks.splice(0, next);
        this.lines += countLineEnds(bytes, scanned, bytes.length);
        this.handed += bytes.length;
    }

    // Looks for the name from `at` on; returns where it stopped: past the
    // name's line, or at the end of `bytes` when it needs more.
    name(bytes, at) {
        const naming = this.naming;
        if (!naming.inNext) {
            const end = bytes.indexOf(LINE_FEED, at);
            if (end < 0) return bytes.length;
            naming.inNext = true;
            at = end + 1;
        }
        while (at < bytes.length && bytes[at] !== LINE_FEED && naming.look.length < NAME_LOOK)
            naming.look += String.fromCharCode(bytes[at++]);
        if (at === bytes.length && naming.look.length < NAME_LOOK) return at;
        this.named();
        return at;
    }

    named() {
        const found = NAMED_LINE.exec(this.naming.look);
        if (found) this.naming.header.name = found[1];
        this.batch.push(this.naming.header);
        this.naming = null;
    }

    // Hands on the headers finished so far.
    flush() {
        if (this.batch.length === 0 && this.problems.length === 0) return;
        this.send(this.batch, this.problems);
        this.batch = [];
        this.problems = [];
    }

    // The text has ended: a header on the last line has no name after it.
    finish() {
        if (this.naming) this.named();
        this.marks = []; // lines never printed, which cannot be
        this.flush();
    }
}

function countLineEnds(bytes, from, to) {
    let count = 0;
    for (let at = bytes.indexOf(LINE_FEED, from); at >= 0 && at < to; at = bytes.indexOf(LINE_FEED, at + 1)) count++;
    return count;
}

if (typeof module !== "undefined") module.exports = { OutlineLines };
