"use strict";
// The text of one run and the view of it. The text is kept as the blocks it
// came in; a line is found by its number without an index of every line:
// each block knows how many line ends come before it, and the line ends
// inside a block are found when the block is shown (a few are kept). The
// view lays out only the lines on screen, so that a dump of millions of lines
// scrolls as one of a hundred does.

// Every line that names a problem in a file starts with one of these.
const PROBLEM_PREFIXES = ["OBJ parser:", "OGF parser:"];
const PREFIX_LENGTH = 11;
const PROBLEM_FIRST_BYTE = 0x4f; // "O"
const NOT_A_PROBLEM = " ".repeat(PREFIX_LENGTH);

// Bytes shown as characters one for one (ISO-8859-1): a string of the file
// shows its bytes as they are, whatever they are.
function bytesToText(bytes) {
    let text = "";
    for (let at = 0; at < bytes.length; at += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    return text;
}

class DumpText {
    constructor() {
        this.blocks = []; // { bytes, lineEndsBefore, lineEnds }
        this.length = 0;
        this.lineEnds = 0;
        this.head = ""; // the first bytes of the line not yet ended
        this.problems = []; // numbers of the lines that name a problem
        this.problemSet = new Set();
        this.endsCache = new Map(); // block index -> offsets of its line ends
    }

    append(bytes) {
        const block = { bytes, lineEndsBefore: this.lineEnds, lineEnds: 0 };
        for (let at = 0; at < bytes.length; ) {
            const lineEnd = bytes.indexOf(10, at);
            const end = lineEnd < 0 ? bytes.length : lineEnd;
            if (this.head.length === 0 && at < end && bytes[at] !== PROBLEM_FIRST_BYTE) {
                // Nearly every line: no problem line starts so, and no string
                // is made of it.
                this.head = NOT_A_PROBLEM;
            } else if (this.head.length < PREFIX_LENGTH) {
                this.head += bytesToText(bytes.subarray(at, Math.min(end, at + PREFIX_LENGTH - this.head.length)));
            }
            if (lineEnd < 0) break;
            this.noteProblem();
            this.head = "";
            this.lineEnds++;
            block.lineEnds++;
            at = lineEnd + 1;
        }
        this.blocks.push(block);
        this.length += bytes.length;
    }

    // The last line, when the text ends without a line end.
    finish() {
        if (this.head.length > 0) this.noteProblem();
    }

    noteProblem() {
        if (PROBLEM_PREFIXES.some((prefix) => this.head.startsWith(prefix))) {
            this.problems.push(this.lineEnds);
            this.problemSet.add(this.lineEnds);
        }
    }

    lineCount() {
        const open = this.blocks.length > 0 && this.length > 0 && this.lastByte() !== 10;
        return this.lineEnds + (open ? 1 : 0);
    }

    lastByte() {
        for (let i = this.blocks.length - 1; i >= 0; i--) {
            const bytes = this.blocks[i].bytes;
            if (bytes.length > 0) return bytes[bytes.length - 1];
        }
        return -1;
    }

    endsOf(index) {
        let ends = this.endsCache.get(index);
        if (ends) return ends;
        const bytes = this.blocks[index].bytes;
        ends = new Uint32Array(this.blocks[index].lineEnds);
        for (let at = 0, i = 0; i < ends.length; i++) {
            ends[i] = bytes.indexOf(10, at);
            at = ends[i] + 1;
        }
        if (this.endsCache.size >= 16) this.endsCache.delete(this.endsCache.keys().next().value);
        this.endsCache.set(index, ends);
        return ends;
    }

    // Where line `number` starts: [block index, offset].
    lineStart(number) {
        if (number === 0) return [0, 0];
        let low = 0;
        let high = this.blocks.length - 1;
        while (low < high) {
            // the block that holds the line end numbered `number` (from 1)
            const middle = (low + high + 1) >> 1;
            if (this.blocks[middle].lineEndsBefore < number) low = middle;
            else high = middle - 1;
        }
        const block = this.blocks[low];
        const offset = this.endsOf(low)[number - block.lineEndsBefore - 1] + 1;
        return offset < block.bytes.length ? [low, offset] : [low + 1, 0];
    }

    // Line `number` without its line end, at most `limit` bytes of it.
    line(number, limit) {
        let [index, offset] = this.lineStart(number);
        const parts = [];
        let taken = 0;
        let whole = true;
        for (; index < this.blocks.length; index++, offset = 0) {
            const bytes = this.blocks[index].bytes;
            const lineEnd = bytes.indexOf(10, offset);
            const end = lineEnd < 0 ? bytes.length : lineEnd;
            const n = Math.min(end - offset, limit - taken);
            parts.push(bytesToText(bytes.subarray(offset, offset + n)));
            taken += n;
            if (n < end - offset) {
                whole = false;
                break;
            }
            if (lineEnd >= 0) break;
        }
        return { text: parts.join(""), whole };
    }

    blob() {
        return new Blob(this.blocks.map((block) => block.bytes), { type: "text/plain" });
    }
}

class DumpView {
    constructor(view, spacer, lines) {
        this.view = view;
        this.spacer = spacer;
        this.lines = lines;
        this.text = new DumpText();
        this.following = true;
        this.lineHeight = 16; // as page.css sets it
        // Browsers cap an element's height; past this one, a scroll position
        // stands for a line in proportion rather than line by line.
        this.maxHeight = 4000000;
        this.lineLimit = 4096; // bytes of one line shown; Save text has them all
        view.addEventListener("scroll", () => {
            this.following = view.scrollTop + view.clientHeight >= view.scrollHeight - this.lineHeight;
            this.render();
        });
    }

    show(text) {
        this.text = text;
        this.following = true;
        this.view.scrollTop = 0;
        this.render();
    }

    // After new text: the view stays at the end while it is at the end.
    grown() {
        this.setHeight(this.height());
        if (this.following) this.view.scrollTop = this.view.scrollHeight;
        this.render();
    }

    height() {
        return Math.min(this.text.lineCount() * this.lineHeight, this.maxHeight);
    }

    // The spacer makes up the text's height below the lines on screen.
    setHeight(height) {
        this.spacer.style.height = `${Math.max(0, height - this.view.clientHeight)}px`;
    }

    scrollToLine(number) {
        const total = this.text.lineCount();
        const height = this.height();
        this.following = false;
        if (total * this.lineHeight <= this.maxHeight) this.view.scrollTop = number * this.lineHeight;
        else this.view.scrollTop = (number / Math.max(1, total - this.wholeLines())) * (height - this.view.clientHeight);
        this.render();
    }

    wholeLines() {
        return Math.max(1, Math.floor(this.view.clientHeight / this.lineHeight));
    }

    visibleCount() {
        return Math.ceil(this.view.clientHeight / this.lineHeight) + 1;
    }

    render() {
        const total = this.text.lineCount();
        const height = this.height();
        this.setHeight(height);
        const visible = this.visibleCount();
        const top = this.view.scrollTop;
        let first;
        let shift = 0;
        if (total * this.lineHeight <= this.maxHeight) {
            first = Math.floor(top / this.lineHeight);
            shift = top - first * this.lineHeight;
        } else {
            // At the end of the range, the last whole screen of lines.
            const range = height - this.view.clientHeight;
            first = range > 0 ? Math.round((top / range) * Math.max(0, total - this.wholeLines())) : 0;
        }
        first = Math.max(0, Math.min(first, total - 1));
        const last = Math.min(total, first + visible);
        const shown = document.createDocumentFragment();
        for (let number = first; number < last; number++) {
            const line = this.text.line(number, this.lineLimit);
            const element = document.createElement("div");
            element.textContent = line.whole ? line.text : `${line.text} …`;
            if (this.text.problemSet.has(number)) element.className = "problem";
            shown.appendChild(element);
        }
        this.lines.replaceChildren(shown);
        this.lines.style.transform = `translateY(${-shift}px)`;
        this.lines.dataset.firstLine = String(first);
    }
}
