// The outline's records: one per header line of the dump (a top-level chunk,
// a member of a list, a chunk inside a member), kept in a file of fixed-size
// records rather than in memory, so that a file of millions of chunks costs
// the tab what one of ten does. The file is one of the origin's private file
// system through a sync access handle in the store's worker, or a
// MemoryRecords where that cannot be had.
// The records come in the order of the dump's lines, which is also the order
// of their offsets, since the walk only reads forward; a node's subtree is the
// records from it up to its `end`.

// One record: offset, line, end and parent as doubles (exact up to 2^53), id
// and size as the header holds them, depth (0 top-level, 1 member, 2 inside a
// member), flags, and the number of the name the dump gives it (0: none).
// A chunk the dump gives no name of its own (its header line followed by a
// problem line, where its payload is too short for its label) is named as the
// dump names its id at its depth elsewhere, before or after it; the decoder's
// label comes from the id alone, so that name is its.
export const RECORD_BYTES = 48;
const FIELD = { offset: 0, line: 8, end: 16, parent: 24, id: 32, size: 36, depth: 40, flags: 41, name: 42 };
const NAMES = 0xffff; // names a store numbers at most; the dump has a few dozen
const SKIPPED = 1;
const STILL_OPEN = -1; // the end of a node whose subtree is still coming
const PENDING_RECORDS = 1024; // records gathered before they are written

// A file in memory with the calls of a sync access handle that the records
// use: for a browser without the private file system, and for the tests.
export class MemoryRecords {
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

export class OutlineStore {
    constructor(file) {
        this.file = file;
        file.truncate(0);
        this.count = 0;
        this.pendingStart = 0; // the first record not yet written
        this.pending = new DataView(new ArrayBuffer(PENDING_RECORDS * RECORD_BYTES));
        this.open = []; // by depth: the records whose subtree is still coming
        this.one = new DataView(new ArrayBuffer(RECORD_BYTES));
        this.names = [""];
        this.byIdWanted = [false]; // by name number: whether it may name other chunks of its id
        this.nameNumbers = new Map();
        this.idNames = []; // by depth: each id's name number, from the first chunk of it named
        this.lastName = "";
        this.lastNumber = 0;
    }

    // Adds the record of one header line.
    add(line, offset, id, size, depth, skipped) {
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
        record.setUint16(at + FIELD.name, 0, true);
        this.count = index + 1;
    }

    // The name the dump gives record `index`'s chunk.
    // A run of chunks alike names each the same: the last name's number is
    // kept at hand, and a record still gathered is set where it lies.
    setName(index, name) {
        let number = name === this.lastName ? this.lastNumber : this.nameNumbers.get(name);
        if (number === undefined) {
            if (this.names.length > NAMES) return;
            number = this.names.length;
            this.names.push(name);
            // The decoder labels an id it does not know with a name ending
            // "???", and labels such a chunk always: no other chunk wants it.
            this.byIdWanted.push(!name.endsWith("?"));
            this.nameNumbers.set(name, number);
        }
        this.lastName = name;
        this.lastNumber = number;
        if (index >= this.pendingStart) {
            const at = (index - this.pendingStart) * RECORD_BYTES;
            this.pending.setUint16(at + FIELD.name, number, true);
            if (this.byIdWanted[number]) this.nameId(this.pending.getUint8(at + FIELD.depth), this.pending.getUint32(at + FIELD.id, true), number);
        } else {
            this.setField(index, FIELD.name, 2, (view, at) => view.setUint16(at, number, true));
            const { depth, id } = this.record(index);
            if (this.byIdWanted[number]) this.nameId(depth, id, number);
        }
    }

    // Name number `number` is the one the dump gives id `id` at `depth`.
    nameId(depth, id, number) {
        const ids = this.idNames[depth] || (this.idNames[depth] = new Map());
        if (!ids.has(id)) ids.set(id, number);
    }

    // The name of a chunk of `id` at `depth` whose own number is `number`.
    nameOf(number, depth, id) {
        if (number !== 0) return this.names[number];
        const ids = this.idNames[depth];
        return ids ? this.names[ids.get(id) || 0] : "";
    }

    setEnd(index, end) {
        if (index >= this.pendingStart) this.pending.setFloat64((index - this.pendingStart) * RECORD_BYTES + FIELD.end, end, true);
        else this.setField(index, FIELD.end, 8, (view, at) => view.setFloat64(at, end, true));
    }

    // Sets a field of `bytes` bytes of record `index` with `set(view, at)`,
    // where it is still gathered or in the file.
    setField(index, field, bytes, set) {
        if (index >= this.pendingStart) {
            set(this.pending, (index - this.pendingStart) * RECORD_BYTES + field);
        } else {
            const view = new DataView(new ArrayBuffer(bytes));
            set(view, 0);
            this.file.write(view, { at: index * RECORD_BYTES + field });
        }
    }

    // Every subtree ends with the last record. The records are read back
    // through the same handle: nothing waits for them to reach the disk.
    finish() {
        while (this.open.length > 0) this.setEnd(this.open.pop(), this.count);
        this.writePending();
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

    // Records `from` to `from + n` (fewer at the end) as typed arrays, one a
    // field, for a reader of many of them (the comparison's worker): no
    // object per record, and the arrays' buffers can be handed on rather
    // than copied. `names` numbers the `name` field. The records are read
    // into `into`, a buffer of the caller's that a reader of batch after
    // batch gives each time, else into one of their own.
    columns(from, n, into = new ArrayBuffer(n * RECORD_BYTES)) {
        this.writePending();
        const first = Math.max(0, Math.min(from, this.count));
        const count = Math.max(0, Math.min(n, this.count - first, Math.floor(into.byteLength / RECORD_BYTES)));
        const view = new DataView(into, 0, count * RECORD_BYTES);
        this.file.read(view, { at: first * RECORD_BYTES });
        const columns = {
            from: first,
            count,
            offset: new Float64Array(count),
            line: new Float64Array(count),
            end: new Uint32Array(count),
            id: new Uint32Array(count),
            size: new Uint32Array(count),
            depth: new Uint8Array(count),
            skipped: new Uint8Array(count),
            name: new Uint16Array(count),
        };
        for (let i = 0; i < count; i++) {
            const at = i * RECORD_BYTES;
            const end = view.getFloat64(at + FIELD.end, true);
            columns.offset[i] = view.getFloat64(at + FIELD.offset, true);
            columns.line[i] = view.getFloat64(at + FIELD.line, true);
            columns.end[i] = end === STILL_OPEN ? this.count : end;
            columns.id[i] = view.getUint32(at + FIELD.id, true);
            columns.size[i] = view.getUint32(at + FIELD.size, true);
            columns.depth[i] = view.getUint8(at + FIELD.depth);
            columns.skipped[i] = view.getUint8(at + FIELD.flags) & SKIPPED;
            columns.name[i] = view.getUint16(at + FIELD.name, true);
        }
        return columns;
    }

    // Each record for which `wanted(depth, id)` holds, given to `visit`, in
    // order: the records are read a block at a time and only those wanted
    // are decoded, so that a walk of a million of them makes no million
    // objects.
    each(wanted, visit) {
        this.writePending();
        const view = new DataView(new ArrayBuffer(PENDING_RECORDS * RECORD_BYTES));
        for (let first = 0; first < this.count; first += PENDING_RECORDS) {
            const n = Math.min(PENDING_RECORDS, this.count - first);
            this.file.read(new DataView(view.buffer, 0, n * RECORD_BYTES), { at: first * RECORD_BYTES });
            for (let i = 0; i < n; i++) {
                const at = i * RECORD_BYTES;
                if (wanted(view.getUint8(at + FIELD.depth), view.getUint32(at + FIELD.id, true)))
                    visit(this.decode(view, at, first + i));
            }
        }
    }

    record(index) {
        this.file.read(this.one, { at: index * RECORD_BYTES });
        return this.decode(this.one, 0, index);
    }

    decode(view, at, index) {
        const end = view.getFloat64(at + FIELD.end, true);
        const depth = view.getUint8(at + FIELD.depth);
        const id = view.getUint32(at + FIELD.id, true);
        return {
            index,
            offset: view.getFloat64(at + FIELD.offset, true),
            line: view.getFloat64(at + FIELD.line, true),
            end: end === STILL_OPEN ? this.count : end,
            parent: view.getFloat64(at + FIELD.parent, true),
            id,
            size: view.getUint32(at + FIELD.size, true),
            depth,
            skipped: (view.getUint8(at + FIELD.flags) & SKIPPED) !== 0,
            name: this.nameOf(view.getUint16(at + FIELD.name, true), depth, id),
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

// The name the dump gives a chunk in the line after its header line, the
// decoder's label (" * 0x0900 EOBJ_CHUNK_VERSION = 16" names
// EOBJ_CHUNK_VERSION, " + 0x1234 EOBJ_CHUNK_??? = 4" EOBJ_CHUNK_???,
// " + 0xFFFFFF00 EOBJ_CHUNK_??? = 0" the same: the id has 4 hex digits at
// least, 8 at most), or "" where that line is no label. That line is always
// the program's own: a header line is followed by the decoder's label,
// another header, a problem or the total, never by a payload's bytes.
export function labelName(line) {
    const codes = Array.from(line || "", (character) => character.charCodeAt(0));
    const start = labelStart(codes);
    return start < 0 ? "" : String.fromCharCode(...codes.slice(start, labelEnd(codes, start)));
}

// The same in a line's bytes, `bytes` from `from` to `to`: where the label's
// name starts, or -1 where the line is no label; and from that start, where
// it ends. The store reads a million such lines in a run of a million chunks,
// and makes no string or view of those whose name is the one before's.
const isHex = (c) => (c >= 48 && c <= 57) || (c >= 65 && c <= 70);
const isUpper = (c) => c >= 65 && c <= 90;
export function labelStart(bytes, from = 0, to = bytes.length) {
    // " * 0x" or " + 0x", the id, a space, the name's first letter
    const b = (i) => bytes[from + i];
    if (to - from < 11 || b(0) !== 32 || (b(1) !== 42 && b(1) !== 43) || b(2) !== 32 || b(3) !== 48 || b(4) !== 120)
        return -1;
    let digits = 0;
    while (digits < 8 && from + 5 + digits < to && isHex(b(5 + digits))) digits++;
    const start = from + 5 + digits + 1;
    if (digits < 4 || start >= to || b(5 + digits) !== 32 || !isUpper(bytes[start])) return -1;
    return start;
}

export function labelEnd(bytes, start, to = bytes.length) {
    let end = start + 1;
    while (end < to && (isUpper(bytes[end]) || (bytes[end] >= 48 && bytes[end] <= 57) || bytes[end] === 95)) end++;
    while (end < to && bytes[end] === 63) end++;
    return end;
}
