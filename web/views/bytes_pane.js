// The picked file's bytes, 16 to a row as hex and as ISO-8859-1 characters,
// read from the file on demand: only the rows on screen and what the values
// under the cursor need, never the whole file, so that a file of any size
// shows at any offset. One chunk can be marked: its 8 header bytes and its
// payload, each byte saying whose it is. The rows are a grid: the arrow keys
// move the selected byte, PageUp and PageDown a screen, Home and End to the
// row's ends, Ctrl+Home and Ctrl+End to the file's.

import { hex } from "../base/index.js";
import { cursorValues } from "./cursor_values.js";

export const BYTES_PER_ROW = 16;
export const ROWS_SHOWN = 16;
// Bytes read past the last row shown: the longest string under the cursor
// and the byte that says it is cut.
const BYTES_AFTER_SCREEN = 257;

// The character a byte shows as: itself where ISO-8859-1 prints it, a dot for
// the control characters and the soft hyphen, which print as nothing.
export function byteCharacter(byte) {
    const printable = (byte >= 0x20 && byte < 0x7f) || (byte >= 0xa0 && byte !== 0xad);
    return printable ? String.fromCharCode(byte) : ".";
}

// An offset as typed: "0x" and hex digits, or decimal digits; null for
// anything else, or past what a number holds exactly.
export function parseOffset(text) {
    const typed = text.trim();
    let value;
    if (/^0x[0-9a-f]+$/i.test(typed)) value = parseInt(typed.slice(2), 16);
    else if (/^[0-9]+$/.test(typed)) value = parseInt(typed, 10);
    else return null;
    return Number.isSafeInteger(value) ? value : null;
}

// Which part of the marked chunk `position` is: "header", "payload" or null.
// A mark is { offset, size, label }: the header's 8 bytes at `offset` and the
// `size` bytes after them; a mark of a record inside a payload, such as a
// face, says `header: 0`.
export function markedPart(mark, position) {
    if (!mark || position < mark.offset) return null;
    const header = mark.header === undefined ? 8 : mark.header;
    if (position < mark.offset + header) return "header";
    return position < mark.offset + header + mark.size ? "payload" : null;
}

// What a marked byte is part of: "the header of chunk …", or the record
// itself where the mark is a record's.
function partWords(mark, part) {
    return mark.header === 0 ? mark.label : `the ${part} of ${mark.label}`;
}

// Where the selection goes for a key, in a file of `size` bytes; null for a
// key the grid leaves alone.
export function movedSelection(selected, key, ctrl, size) {
    const rowStart = selected - (selected % BYTES_PER_ROW);
    const targets = {
        ArrowLeft: selected - 1,
        ArrowRight: selected + 1,
        ArrowUp: selected - BYTES_PER_ROW,
        ArrowDown: selected + BYTES_PER_ROW,
        PageUp: selected - BYTES_PER_ROW * ROWS_SHOWN,
        PageDown: selected + BYTES_PER_ROW * ROWS_SHOWN,
        Home: ctrl ? 0 : rowStart,
        End: ctrl ? size - 1 : rowStart + BYTES_PER_ROW - 1,
    };
    if (!(key in targets)) return null;
    const target = targets[key];
    // A step up or down that would leave the file stays where it is, as in a
    // text editor's first and last lines; the others stop at the file's ends.
    if ((key === "ArrowUp" || key === "ArrowDown") && (target < 0 || target >= size)) return selected;
    return Math.max(0, Math.min(size - 1, target));
}

export class BytesPane {
    // `grid` receives the rows, `values` the values under the cursor, and
    // `where` a line saying what is shown; `chosen(offset)`, if given, hears
    // of each byte selected.
    constructor({ grid, values, where, chosen }) {
        this.grid = grid;
        this.chosen = chosen || (() => {});
        this.values = values;
        this.where = where;
        this.file = null;
        this.selected = 0;
        this.topRow = 0;
        this.mark = null;
        this.hit = null;
        this.note = "";
        this.loaded = { start: 0, bytes: new Uint8Array(0) };
        this.reading = 0; // the newest read asked for; older ones are dropped
        grid.setAttribute("role", "grid");
        grid.setAttribute("aria-colcount", String(BYTES_PER_ROW + 2));
        grid.tabIndex = 0;
        grid.addEventListener("keydown", (event) => this.key(event));
        grid.addEventListener("wheel", (event) => this.wheel(event), { passive: false });
        grid.addEventListener("click", (event) => {
            const cell = event.target.closest("[data-at]");
            if (cell) this.select(Number(cell.dataset.at));
        });
        this.rows = [];
        for (let r = 0; r < ROWS_SHOWN; r++) this.rows.push(this.makeRow());
    }

    makeRow() {
        const row = document.createElement("div");
        row.setAttribute("role", "row");
        const heading = document.createElement("span");
        heading.setAttribute("role", "rowheader");
        heading.className = "at";
        row.appendChild(heading);
        const hex = [];
        const characters = [];
        for (let i = 0; i < BYTES_PER_ROW; i++) {
            const cell = document.createElement("span");
            cell.setAttribute("role", "gridcell");
            cell.className = "hex";
            row.appendChild(cell);
            hex.push(cell);
        }
        const text = document.createElement("span");
        text.setAttribute("role", "gridcell");
        text.className = "text";
        for (let i = 0; i < BYTES_PER_ROW; i++) {
            const character = document.createElement("span");
            text.appendChild(character);
            characters.push(character);
        }
        row.appendChild(text);
        this.grid.appendChild(row);
        return { row, heading, hex, text, characters };
    }

    // Shows `file` at `offset`, with `mark` ({ offset, size, label }) marked,
    // or nothing when null, and a search's hit ({ offset, length }) too.
    open(file, offset, mark, hit) {
        this.file = file;
        this.mark = mark || null;
        this.hit = hit || null;
        this.grid.dataset.opened = String(offset);
        this.note = offset >= file.size && file.size > 0
            ? `Offset 0x${hex(offset, 8)} is the file's end or past it: its last byte is selected. `
            : "";
        this.grid.setAttribute("aria-rowcount", String(Math.max(1, Math.ceil(file.size / BYTES_PER_ROW))));
        this.select(Math.max(0, Math.min(offset, file.size - 1)), true);
    }

    select(position, fromTop) {
        if (!fromTop) this.note = "";
        if (!this.file || this.file.size === 0) {
            this.selected = 0;
            this.topRow = 0;
            return this.read();
        }
        this.selected = position;
        this.chosen(position);
        const row = Math.floor(position / BYTES_PER_ROW);
        if (fromTop || row < this.topRow) this.topRow = Math.min(row, this.lastTopRow());
        else if (row >= this.topRow + ROWS_SHOWN) this.topRow = row - ROWS_SHOWN + 1;
        return this.read();
    }

    lastTopRow() {
        return Math.max(0, Math.ceil(this.file.size / BYTES_PER_ROW) - ROWS_SHOWN);
    }

    // Reads the rows on screen and what the cursor needs after them, unless
    // they are held already, then draws. Resolves once drawn.
    async read() {
        const start = this.topRow * BYTES_PER_ROW;
        const end = Math.min(this.file.size, start + ROWS_SHOWN * BYTES_PER_ROW + BYTES_AFTER_SCREEN);
        const held = this.loaded;
        if (held.file !== this.file || start < held.start || end > held.start + held.bytes.length) {
            const reading = ++this.reading;
            let bytes;
            try {
                bytes = new Uint8Array(await this.file.slice(start, end).arrayBuffer());
            } catch (error) {
                // A file moved or changed since it was picked reads no more.
                if (reading === this.reading) this.where.textContent = `The file could not be read: ${/** @type {Error} */ (error).message}`;
                return;
            }
            if (reading !== this.reading) return;
            this.loaded = { file: this.file, start, bytes };
        }
        this.draw();
    }

    byteAt(position) {
        return this.loaded.bytes[position - this.loaded.start];
    }

    draw() {
        const size = this.file.size;
        for (let r = 0; r < ROWS_SHOWN; r++) {
            const shown = this.rows[r];
            const rowStart = (this.topRow + r) * BYTES_PER_ROW;
            shown.row.hidden = rowStart >= size && !(size === 0 && r === 0);
            shown.row.setAttribute("aria-rowindex", String(this.topRow + r + 1));
            shown.heading.textContent = hex(rowStart, 8);
            let characters = "";
            for (let i = 0; i < BYTES_PER_ROW; i++) {
                const at = rowStart + i;
                const inFile = at < size;
                const byte = inFile ? this.byteAt(at) : 0;
                for (const cell of [shown.hex[i], shown.characters[i]]) {
                    const part = inFile ? markedPart(this.mark, at) : null;
                    const hit = inFile && this.hit && at >= this.hit.offset && at < this.hit.offset + this.hit.length;
                    cell.className = `${cell === shown.hex[i] ? "hex" : ""}${part ? ` ${part}` : ""}${hit ? " hit" : ""}${at === this.selected && inFile ? " selected" : ""}`.trim();
                    const whose = part ? partWords(this.mark, part).replace(/^the /, "") : "";
                    if (part || hit) cell.title = `byte 0x${hex(at, 8)}: ${[whose, hit ? "found by the search" : ""].filter(Boolean).join(", ")}`;
                    else cell.removeAttribute("title");
                    if (inFile) cell.dataset.at = String(at);
                    else delete cell.dataset.at;
                }
                shown.hex[i].textContent = inFile ? hex(byte, 2) : "";
                shown.hex[i].id = `byte-${r}-${i}`;
                shown.hex[i].setAttribute("aria-selected", String(inFile && at === this.selected));
                shown.characters[i].textContent = inFile ? byteCharacter(byte) : "";
                if (inFile) characters += byteCharacter(byte);
            }
            shown.text.setAttribute("aria-label", characters);
        }
        const selectedRow = Math.floor(this.selected / BYTES_PER_ROW) - this.topRow;
        if (size > 0 && selectedRow >= 0 && selectedRow < ROWS_SHOWN)
            this.grid.setAttribute("aria-activedescendant", `byte-${selectedRow}-${this.selected % BYTES_PER_ROW}`);
        else this.grid.removeAttribute("aria-activedescendant");
        this.grid.dataset.top = String(this.topRow * BYTES_PER_ROW);
        this.grid.dataset.selected = String(this.selected);
        this.drawValues();
    }

    drawValues() {
        const size = this.file.size;
        if (size === 0) {
            this.where.textContent = "The file is empty.";
            this.values.replaceChildren();
            return;
        }
        const part = markedPart(this.mark, this.selected);
        this.where.textContent = `${this.note}Byte 0x${hex(this.selected, 8)} (${this.selected}) of ${size}` +
            (part ? `, in ${partWords(this.mark, part)}` : "") + ".";
        const from = this.selected - this.loaded.start;
        const bytes = this.loaded.bytes.subarray(from, from + BYTES_AFTER_SCREEN);
        const list = document.createDocumentFragment();
        for (const { name, text } of cursorValues(bytes)) {
            const term = document.createElement("dt");
            term.textContent = name;
            const value = document.createElement("dd");
            value.textContent = text;
            value.dataset.value = name;
            list.append(term, value);
        }
        this.values.replaceChildren(list);
    }

    key(event) {
        if (!this.file || this.file.size === 0) return;
        const target = movedSelection(this.selected, event.key, event.ctrlKey || event.metaKey, this.file.size);
        if (target === null) return;
        event.preventDefault();
        this.select(target);
    }

    // The wheel scrolls rows, and the selection with them.
    wheel(event) {
        if (!this.file || this.file.size === 0) return;
        event.preventDefault();
        const rows = Math.sign(event.deltaY) * Math.max(1, Math.round(Math.abs(event.deltaY) / 48));
        const top = Math.max(0, Math.min(this.lastTopRow(), this.topRow + rows));
        this.selected = Math.max(0, Math.min(this.file.size - 1, this.selected + (top - this.topRow) * BYTES_PER_ROW));
        this.topRow = top;
        this.read();
    }
}
