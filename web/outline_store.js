"use strict";
// The outline's records: one per header line of the dump (a top-level chunk,
// a member of a list, a chunk inside a member), kept in a file of fixed-size
// records rather than in memory, so that a file of millions of chunks costs
// the tab what one of ten does. The file is the origin's private file through
// a sync access handle in a worker, or a MemoryFile where that cannot be had.
// The records come in the order of the dump's lines, which is also the order
// of their offsets, since the walk only reads forward; a node's subtree is the
// records from it up to its `end`.

// One record: offset, line, end and parent as doubles (exact up to 2^53), id
// and size as the header holds them, depth (0 top-level, 1 member, 2 inside a
// member), flags, and the name's number in the store's table (0: none).
const RECORD_BYTES = 48;
const FIELD = { offset: 0, line: 8, end: 16, parent: 24, id: 32, size: 36, depth: 40, flags: 41, name: 42 };
const SKIPPED = 1;
const STILL_OPEN = -1; // the end of a node whose subtree is still coming
const PENDING_RECORDS = 1024; // records gathered before they are written

// A file in memory with the calls of a sync access handle that the store
// uses: for the page without the private file system, and for the tests.
class MemoryFile {
    constructor() {
        this.bytes = new Uint8Array(1 << 16);
        this.size = 0;
    }

    read(view, { at }) {
        const n = Math.max(0, Math.min(view.byteLength, this.size - at));
        new Uint8Array(view.buffer, view.byteOffset, n).set(this.bytes.subarray(at, at + n));
        return n;
    }

    write(view, { at }) {
        const end = at + view.byteLength;
        if (end > this.bytes.length) {
            const grown = new Uint8Array(Math.max(end, this.bytes.length * 2));
            grown.set(this.bytes.subarray(0, this.size));
            this.bytes = grown;
        }
        this.bytes.set(new Uint8Array(view.buffer, view.byteOffset, view.byteLength), at);
        this.size = Math.max(this.size, end);
        return view.byteLength;
    }

    truncate(size) {
        this.size = Math.min(this.size, size);
    }

    flush() {}

    close() {}
}

class OutlineStore {
    // A store that writes `file` from its start, or, `reading`, one that
    // reads what another store writes to the same file, as far as `grown`
    // says.
    constructor(file, reading) {
        this.file = file;
        if (!reading) file.truncate(0);
        this.count = 0;
        this.pendingStart = 0; // the first record not yet written
        this.pending = new DataView(new ArrayBuffer(PENDING_RECORDS * RECORD_BYTES));
        this.open = []; // by depth: the records whose subtree is still coming
        this.names = [""]; // by number
        this.one = new DataView(new ArrayBuffer(RECORD_BYTES));
    }

    // A batch from the run's worker (outline_lines.js): six numbers per
    // header (line, offset, id, size, depth plus 4 for a member passed over,
    // name number), and the names first used in it.
    addBatch({ headers, names }) {
        this.names.push(...names);
        for (let at = 0; at < headers.length; at += 6) {
            const depth = headers[at + 4] & 3;
            this.add(headers[at], headers[at + 1], headers[at + 2], headers[at + 3], depth, headers[at + 4] !== depth, headers[at + 5]);
        }
    }

    // The records another store has written to the file so far, and the
    // names they use first.
    grown(count, names) {
        this.names.push(...names);
        this.count = count;
        this.pendingStart = count;
    }

    // Adds the record of one header line.
    add(line, offset, id, size, depth, skipped, name) {
        const index = this.count;
        while (this.open.length > depth) this.setEnd(this.open.pop(), index);
        const parent = this.open.length > 0 ? this.open[this.open.length - 1] : -1;
        this.open.push(index);
        if (index - this.pendingStart === PENDING_RECORDS) {
            this.writePending();
            this.pendingStart = index;
        }
        const at = (index - this.pendingStart) * RECORD_BYTES;
        const record = this.pending;
        record.setFloat64(at + FIELD.offset, offset, true);
        record.setFloat64(at + FIELD.line, line, true);
        record.setFloat64(at + FIELD.end, STILL_OPEN, true);
        record.setFloat64(at + FIELD.parent, parent, true);
        record.setUint32(at + FIELD.id, id, true);
        record.setUint32(at + FIELD.size, size, true);
        record.setUint8(at + FIELD.depth, depth);
        record.setUint8(at + FIELD.flags, skipped ? SKIPPED : 0);
        record.setUint16(at + FIELD.name, name <= 0xffff ? name : 0, true);
        this.count = index + 1;
    }

    setEnd(index, end) {
        if (index >= this.pendingStart) {
            this.pending.setFloat64((index - this.pendingStart) * RECORD_BYTES + FIELD.end, end, true);
        } else {
            const field = new DataView(new ArrayBuffer(8));
            field.setFloat64(0, end, true);
            this.file.write(field, { at: index * RECORD_BYTES + FIELD.end });
        }
    }

    // Every subtree ends with the last record.
    finish() {
        while (this.open.length > 0) this.setEnd(this.open.pop(), this.count);
        this.writePending();
        this.file.flush();
    }

    writePending() {
        const bytes = (this.count - this.pendingStart) * RECORD_BYTES;
        if (bytes > 0) this.file.write(new DataView(this.pending.buffer, 0, bytes), { at: this.pendingStart * RECORD_BYTES });
    }

    // Records `from` to `from + n` (fewer at the end), each as an object with
    // its `index`; a subtree still coming ends at the records so far.
    records(from, n) {
        this.writePending();
        const first = Math.max(0, from);
        const count = Math.max(0, Math.min(n, this.count - first));
        const view = new DataView(new ArrayBuffer(count * RECORD_BYTES));
        this.file.read(view, { at: first * RECORD_BYTES });
        const found = [];
        for (let i = 0; i < count; i++) found.push(this.decode(view, i * RECORD_BYTES, first + i));
        return found;
    }

    record(index) {
        this.file.read(this.one, { at: index * RECORD_BYTES });
        return this.decode(this.one, 0, index);
    }

    decode(view, at, index) {
        const end = view.getFloat64(at + FIELD.end, true);
        return {
            index,
            offset: view.getFloat64(at + FIELD.offset, true),
            line: view.getFloat64(at + FIELD.line, true),
            end: end === STILL_OPEN ? this.count : end,
            parent: view.getFloat64(at + FIELD.parent, true),
            id: view.getUint32(at + FIELD.id, true),
            size: view.getUint32(at + FIELD.size, true),
            depth: view.getUint8(at + FIELD.depth),
            skipped: (view.getUint8(at + FIELD.flags) & SKIPPED) !== 0,
            name: this.names[view.getUint16(at + FIELD.name, true)] || "",
        };
    }

    // The last record whose `field` is at most `value`, or -1: lines and
    // offsets both grow with the index.
    lastAtMost(field, value) {
        this.writePending();
        let low = 0;
        let high = this.count - 1;
        let found = -1;
        while (low <= high) {
            const middle = Math.floor((low + high) / 2);
            this.file.read(this.one, { at: middle * RECORD_BYTES });
            if (this.one.getFloat64(FIELD[field], true) <= value) {
                found = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        return found;
    }

    // The node whose header line is `line` or the last before it: the node
    // the text at that line is part of.
    atLine(line) {
        return this.lastAtMost("line", line);
    }

    // The innermost node whose header and payload hold `offset`, or -1.
    holding(offset) {
        let index = this.lastAtMost("offset", offset);
        while (index >= 0) {
            const record = this.record(index);
            if (offset < record.offset + 8 + record.size) return index;
            index = record.parent;
        }
        return -1;
    }
}

if (typeof module !== "undefined") module.exports = { OutlineStore, MemoryFile, RECORD_BYTES };
