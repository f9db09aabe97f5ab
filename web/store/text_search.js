// Search through a dump's text, for the store's worker (store.js): the lines
// that hold a term, counted as `LC_ALL=C grep -F -c` counts them, and with
// case folded as `grep -F -i` folds it. The text is bytes, shown one
// character a byte (ISO-8859-1), so the term is the bytes of its characters
// up to U+00FF; a character above that stands for no byte the text can
// hold, and nothing matches it. Folded, the ASCII letters match either
// case and every other byte only itself.
//
// The bytes are searched by line_search.wasm (line_search.cpp), a block of
// whole lines at a time read straight into its memory; a line longer than a
// block is searched in blocks that overlap by the term's length less one.

export const SEARCH_TERM_LIMIT = 4096; // bytes of a term, as line_search.cpp holds them

// The term as the text's bytes: { bytes }, or { unheld } naming its first
// character that no byte stands for.
/**
 * @param {string} term
 * @returns {{ bytes: Uint8Array } | { unheld: string }}
 */
export function termBytes(term) {
    const bytes = new Uint8Array(term.length);
    for (let i = 0; i < term.length; i++) {
        const code = term.charCodeAt(i);
        if (code > 0xff) return { unheld: String.fromCodePoint(/** @type {number} */ (term.codePointAt(i))) };
        bytes[i] = code;
    }
    return { bytes };
}

export async function loadLineSearch(source) {
    const { instance } = await WebAssembly.instantiate(source, {});
    return instance.exports;
}

export class LineSearch {
    // `wasm`: line_search.wasm's exports; `bytes`: the term's, 1 to
    // SEARCH_TERM_LIMIT; `read(into, at)` reads the text at `at` into
    // `into` and gives the bytes it read.
    constructor(wasm, bytes, fold, read) {
        this.wasm = wasm;
        this.size = bytes.length;
        this.fold = fold;
        this.read = read;
        this.at = 0; // the byte searched up to, a line's start unless in a long line
        this.line = 0; // the number of the line at `at`
        this.lastLine = -1; // the last line found, so that no line counts twice
        this.count = 0;
        this.lines = new Float64Array(0); // the numbers handed to `found`
        this.termAt = wasm.line_search_term();
        this.textAt = wasm.line_search_text();
        this.block = wasm.line_search_text_bytes();
        new Uint8Array(wasm.memory.buffer, this.termAt, this.size).set(bytes);
    }

    // Searches on from `at` while there is text up to `end` and `until`
    // (a performance.now() time) has not come; `whole` tells whether the
    // text ends at `end`, rather than grows past it. `found(lines)` hears
    // the numbers of the lines found, in order, a Float64Array of them at a
    // time (valid during the call). Returns whether it reached `end`.
    step(end, whole, until, found) {
        const wasm = this.wasm;
        while (this.at < end) {
            // A block holds the term twice at least, so that a long line's
            // blocks, overlapping by the term less a byte, move on.
            const block = Math.min(wasm.line_search_text_bytes(), Math.max(this.block, 2 * this.size));
            const text = new Uint8Array(wasm.memory.buffer, this.textAt, Math.min(block, end - this.at));
            const got = this.read(text, this.at);
            if (got <= 0) return true;
            let searched = got;
            let used = got;
            if (this.at + got < end || !whole) {
                const lastEnd = text.subarray(0, got).lastIndexOf(10);
                if (lastEnd >= 0) searched = used = lastEnd + 1;
                else if (this.at + got < end) used = Math.max(1, got - (this.size - 1));
                else return true; // a line not yet ended: searched when it is
            }
            const foundAt = wasm.line_search_found() >>> 2;
            let base = this.line;
            for (let from = 0; from < searched; ) {
                from = wasm.line_search_run(from, searched, this.size, this.fold ? 1 : 0);
                const numbers = new Uint32Array(wasm.memory.buffer).subarray(foundAt, foundAt + wasm.line_search_found_count());
                if (this.lines.length < numbers.length) this.lines = new Float64Array(numbers.length);
                let k = 0;
                for (let i = 0; i < numbers.length; i++) {
                    const line = base + numbers[i];
                    if (line === this.lastLine) continue;
                    this.lastLine = line;
                    this.lines[k++] = line;
                }
                this.count += k;
                if (k > 0) found(this.lines.subarray(0, k));
                base += wasm.line_search_lines();
            }
            this.line = base;
            this.at += used;
            if (performance.now() >= until) break;
        }
        return this.at >= end;
    }
}
