// The program's reads of the picked file (run/program.pre.js, pasted into
// each program's module) under node: its text run with stand-ins for
// emscripten's FS, WORKERFS and SYSCALLS and the worker's FileReaderSync,
// and the WORKERFS read hook called as the C library calls it. Each read of the File
// is recorded, so that the windows can be checked as "Reading the picked
// file" in web/README.md tells them.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";

const KiB = 1 << 10;
const MiB = 1 << 20;
const FIRST = 4 * KiB; // what a read where no window ends gets past the program's bytes
const FILL = 64 * KiB; // the C library's stream buffer fill
// The window of a read of 100 bytes where no window ends.
const W = 100 + FIRST;

const preJs = fs.readFileSync(new URL("../../run/program.pre.js", import.meta.url), "utf8");

// A file of `size` bytes (a multiple of 4) whose 32-bit word w holds w, so
// that a byte from the wrong place shows; made once for each size, as no
// test changes its bytes.
const patterns = new Map();
function pattern(size) {
    if (!patterns.has(size)) {
        const words = new Uint32Array(size / 4);
        for (let w = 0; w < words.length; w++) words[w] = w;
        patterns.set(size, new Uint8Array(words.buffer));
    }
    return patterns.get(size);
}

// The program's module `module` made: program.pre.js run with stand-ins for
// emscripten's file systems (`FS` records each call as [name, ...arguments]
// in `calls`, and the devices registered in `devices` by number) and for
// what else it names (`names`), then its preRun.
function preRun(module, names = {}) {
    const calls = [];
    const devices = new Map();
    const FS = {
        ErrnoError: class extends Error {
            constructor(errno) {
                super(`errno ${errno}`);
                this.errno = errno;
            }
        },
    };
    for (const name of ["init", "makedev", "registerDevice", "mkdev", "close", "getStream", "open", "mkdir", "mount"]) {
        FS[name] = (...args) => {
            calls.push([name, ...args]);
            if (name === "makedev") return `${args[0]}:${args[1]}`;
            if (name === "registerDevice") devices.set(args[0], args[1]);
            if (name === "getStream") return { fd: args[0] };
        };
    }
    const WORKERFS = { name: "WORKERFS", stream_ops: {} };
    const NODEFS = { name: "NODEFS" };
    const given = { Module: module, FS, WORKERFS, NODEFS, ...names };
    new Function(...Object.keys(given), preJs)(...Object.values(given));
    module.preRun.forEach((run) => run());
    return { calls, devices, WORKERFS, NODEFS };
}

// The program's module with the file `bytes` picked: `read(position,
// length)` as the C library asks, what it got; `file.bytes` may be changed
// (a file changed since it was picked), `file.fails` makes each read of the
// File throw; `fileReads` the [start, end) of each read of the File by the
// program. With `readers`, that many stand-ins for file_reader.js, which
// answer the slots wanted of them when the program waits for one, each
// read recorded in `readerReads` as [reader, start, end]; `timers` the
// functions set to run later, with their delay (the readers' time to say
// they are ready); `given` the buffers the File's reads gave, in order.
// `readv(position, ...lengths)` reads as the C library does through
// emscripten's SYSCALLS.doReadv: the program's own bytes, then its stream
// buffer's fill, each handed to the read hook in turn, the fill only where
// the program's own bytes came whole; what the two got.
function picked(bytes, { readers = 0, ready = true } = {}) {
    const file = { bytes, fails: false };
    const fileReads = [];
    const readerReads = [];
    const timers = [];
    const given = [];
    const blob = { size: bytes.length, slice: (start, end) => ({ start, end }) };
    const readFile = ({ start, end }) => {
        if (file.fails) throw new Error("NotReadableError");
        return file.bytes.slice(start, end);
    };
    class FileReaderSync {
        readAsArrayBuffer(piece) {
            fileReads.push([piece.start, piece.end]);
            given.push(readFile(piece).buffer);
            return given.at(-1);
        }
    }
    const module = { inputBlob: blob, readCounts: {}, unreadable: 0 };
    module.onUnreadable = () => module.unreadable++;
    let layout = null;
    // What file_reader.js does on its bell: each slot wanted of it, in the
    // order asked, read and marked READY (2) or FAILED (3).
    const serve = () => {
        const { shared, slots, fields, slotBytes, startsAt, dataAt } = layout;
        const control = new Int32Array(shared, 0, fields * slots);
        const starts = new Float64Array(shared, startsAt, slots);
        const wanted = [...Array(slots).keys()].filter((slot) => control[fields * slot] === 1)
            .sort((a, b) => control[fields * a + 4] - control[fields * b + 4]);
        for (const slot of wanted) {
            const at = fields * slot;
            const start = starts[slot];
            readerReads.push([control[at + 1], start, start + control[at + 2]]);
            try {
                const got = readFile({ start, end: start + control[at + 2] });
                new Uint8Array(shared, dataAt + slot * slotBytes, got.length).set(got);
                control[at + 3] = got.length;
                control[at] = 2;
            } catch {
                control[at] = 3;
            }
        }
    };
    if (readers > 0) {
        module.fileReaders = Array.from({ length: readers }, () => ({
            postMessage(message) {
                layout ??= message;
                if (ready) queueMicrotask(() => this.onmessage({ data: "ready" }));
            },
        }));
        module.readerMessages = { file: (reader, given) => ({ reader, ...given }), heard: (handlers) => (event) => handlers[event.data]() };
    }
    // The program waits for a slot only until its reader has answered.
    const atomics = Object.create(Atomics, { wait: { value: () => (serve(), "ok") } });
    const setTimeout = (run, ms, ...args) => timers.push({ ms, run: () => run(...args) });
    let WORKERFS = null;
    const SYSCALLS = {
        doReadv(stream, iov, iovcnt) {
            let n = 0;
            for (let i = 0; i < iovcnt; i++) {
                const got = WORKERFS.stream_ops.read(stream, stream.heap, n, iov[i], stream.position + n);
                n += got;
                if (got < iov[i]) break;
            }
            return n;
        },
    };
    ({ WORKERFS } = preRun(module, { FileReaderSync, Atomics: atomics, setTimeout, SYSCALLS }));
    // The C library's buffer lies inside emscripten's heap, at an offset.
    const read = (position, length) => {
        const heap = new Uint8Array(length + 16);
        const n = WORKERFS.stream_ops.read(null, heap.subarray(8), 4, length, position);
        assert.ok(heap.subarray(0, 12).every((b) => b === 0) && heap.subarray(12 + n).every((b) => b === 0), "written outside what it gave");
        return heap.slice(12, 12 + n);
    };
    const readv = (position, ...lengths) => {
        const heap = new Uint8Array(lengths.reduce((sum, length) => sum + length, 0));
        const n = SYSCALLS.doReadv({ heap, position }, lengths, lengths.length);
        return heap.slice(0, n);
    };
    return { read, readv, file, fileReads, readerReads, timers, given, module };
}

const same = (got, bytes, position) =>
    assert.equal(Buffer.compare(got, bytes.subarray(position, position + got.length)), 0, `the bytes at ${position}`);

test("a file is read through windows: 4 KiB past the read where no window ends, twice the window on where one does", () => {
    // A read on its own is all the program's: where no window ends it gets
    // its bytes and 4 KiB more (W for 100 bytes), so a window of 100 bytes
    // read at 0 ends at W, not at 4 KiB. On from a place's window, a read
    // gets twice that window or its bytes and 4 KiB more; on from a window
    // that carried on, twice that window or its bytes and the fill.
    const cases = [
        // file size, the reads [position, length], the File's reads [start, end), the places
        ["a first read", 100 * KiB, [[0, 100]], [[0, W]], 1],
        ["a read of more than 4 KiB", 100 * KiB, [[0, 10000]], [[0, 10000 + FIRST]], 1],
        ["a read near the file's end", 5000, [[4000, 10]], [[4000, 5000]], 1],
        ["a read inside a window", 100 * KiB, [[0, 100], [100, 100], [3000, 50], [FIRST, 100]], [[0, W]], 1],
        ["a read right at a window's end", 1 * MiB, [[0, 100], [W, 100]], [[0, W], [W, 3 * W]], 1],
        ["a read a few bytes past a window's end", 1 * MiB, [[0, 100], [W + FIRST - 1, 100]],
            [[0, W], [W + FIRST - 1, W + FIRST - 1 + 2 * W]], 1],
        ["a read 4 KiB past a window's end", 1 * MiB, [[0, 100], [W + FIRST, 100]], [[0, W], [W + FIRST, 2 * W + FIRST]], 2],
        // more than twice the window: the read's bytes and 4 KiB, no fill after a place
        ["a read on, of much", 1 * MiB, [[0, 100], [W, 100 * KiB]], [[0, W], [W, W + 100 * KiB + FIRST]], 1],
        ["a read on from a large window", 1 * MiB, [[0, 200 * KiB], [204 * KiB, 100]], [[0, 204 * KiB], [204 * KiB, 612 * KiB]], 1],
        // on from a window that carried on: its bytes and the fill, where that is more than twice it
        ["a read on from one that carried on", 1 * MiB, [[0, 100], [W, 100], [3 * W, 10 * KiB]],
            [[0, W], [W, 3 * W], [3 * W, 3 * W + 10 * KiB + FILL]], 1],
        ["a read on near the file's end", 8 * KiB, [[0, 100], [W, 100]], [[0, W], [W, 8 * KiB]], 1],
        ["a read before a window", 100 * KiB, [[50 * KiB, 100], [50 * KiB - 10, 100]], [[50 * KiB, 50 * KiB + W], [50 * KiB - 10, 50 * KiB - 10 + W]], 2],
    ];
    for (const [label, size, reads, expected, places] of cases) {
        const bytes = pattern(size);
        const { read, fileReads, module } = picked(bytes);
        for (const [position, length] of reads) {
            const got = read(position, length);
            assert.ok(got.length > 0, label);
            same(got, bytes, position);
        }
        assert.deepEqual(fileReads, expected, label);
        assert.equal(module.readCounts.reads, expected.length, label);
        assert.equal(module.readCounts.bytes, expected.reduce((sum, [start, end]) => sum + end - start, 0), label);
        assert.equal(module.readCounts.places, places, label);
        assert.equal(module.unreadable, 0, label);
    }
});

test("a read of the program's own bytes and the fill: where no window ends, the fill gets the program's own bytes and 4 KiB, not the whole fill", () => {
    const at = 100 * KiB;
    const cases = [
        // label, the reads [position, ...legs], the File's reads [start, end), what each read got, used, places
        ["after a place", [[at, 100, FILL]], [[at, at + W]], [W], 100, 1],
        ["a fill alone is the program's own", [[at, FILL]], [[at, at + FILL + FIRST]], [FILL], FILL, 1],
        // twice the place's window, as the program's own bytes and 4 KiB are fewer
        ["on from a place's window", [[at, 100, FILL], [at + W, 100, FILL]], [[at, at + W], [at + W, at + 3 * W]], [W, 2 * W], 200, 1],
        ["on from one that carried on, the whole fill", [[at, 100, FILL], [at + W, 100, FILL], [at + 3 * W, 100, FILL]],
            [[at, at + W], [at + W, at + 3 * W], [at + 3 * W, at + 3 * W + 100 + FILL]], [W, 2 * W, 100 + FILL], 300, 1],
        // the fill on its own where a place's window ends: none of it the
        // program's, so twice that window rather than the fill and 4 KiB
        ["a fill where a place's window ends", [[at, 100, FILL], [at + W - 100, 100, FILL]],
            [[at, at + W], [at + W, at + 3 * W]], [W, 100 + 2 * W], 200, 1],
        // the program's own bytes cut short at a window's end: no fill asked
        ["own bytes past a window's end", [[at, 100, FILL], [at + W - 10, 100, FILL]], [[at, at + W]], [W, 10], 200, 1],
        ["after a skip past the fill", [[at, 100, FILL], [at + W + FIRST, 100, FILL]], [[at, at + W], [at + W + FIRST, at + 2 * W + FIRST]], [W, W], 200, 2],
    ];
    for (const [label, reads, expected, gets, used, places] of cases) {
        const bytes = pattern(1 * MiB);
        const { readv, fileReads, module } = picked(bytes);
        const got = reads.map(([position, ...legs]) => {
            const read = readv(position, ...legs);
            same(read, bytes, position);
            return read.length;
        });
        assert.deepEqual(fileReads, expected, label);
        assert.deepEqual(got, gets, label);
        assert.equal(module.readCounts.used, used, label);
        assert.equal(module.readCounts.places, places, label);
    }
});

test("the milliseconds the reads of the File took are counted", () => {
    const bytes = pattern(1 * MiB);
    const started = performance.now();
    const { read, module } = picked(bytes);
    for (let position = 0; position < bytes.length; position += FILL) read(position, FILL);
    const took = performance.now() - started;
    assert.ok(module.readCounts.ms >= 0 && module.readCounts.ms <= took, `${module.readCounts.ms} ms of ${took}`);
});

test("a file read on and on comes in ever larger windows, up to 4 MiB", () => {
    const bytes = pattern(13 * MiB);
    const { read, fileReads } = picked(bytes);
    // The C library's reads: its buffer's fills, each where the one before
    // ended, each answered from one window.
    for (let position = 0; position < bytes.length; ) {
        const got = read(position, FILL);
        same(got, bytes, position);
        position += got.length;
    }
    // The first a place's: the fill and 4 KiB; each after it twice the one before.
    const sizes = fileReads.map(([start, end]) => end - start);
    const first = FILL + FIRST;
    assert.deepEqual(sizes.slice(0, 8), [first, 2 * first, 4 * first, 8 * first, 16 * first, 32 * first, 4 * MiB, 4 * MiB]);
    assert.deepEqual(fileReads.map(([start]) => start), fileReads.map((_, i) => (i === 0 ? 0 : fileReads[i - 1][1])));
    assert.equal(fileReads.at(-1)[1], bytes.length);
});

test("a read gets at most what one window holds, and nothing at or past the file's end", () => {
    const bytes = pattern(10 * KiB);
    const { read, fileReads, module } = picked(bytes);
    assert.deepEqual(read(0, 100), bytes.subarray(0, 100));
    const cases = [
        // position, length, the bytes it gets
        [W - 96, 200, 96], // to the window's end
        [10 * KiB - 10, 100, 10], // to the file's end
        [10 * KiB, 100, 0],
        [10 * KiB + 5, 100, 0],
    ];
    for (const [position, length, n] of cases) {
        const got = read(position, length);
        assert.equal(got.length, n, `${position}+${length}`);
        same(got, bytes, position);
    }
    assert.deepEqual(fileReads, [[0, W], [10 * KiB - 10, 10 * KiB]]);
    assert.equal(module.readCounts.asked, 100 + 200 + 10);
});

test("what is asked is counted once, a read that asks again for what the one before did not give counting only what lies past it", () => {
    const bytes = pattern(100 * KiB);
    const { read, module } = picked(bytes);
    read(0, 100);
    read(50, 100); // asks again for 50 of them
    read(60 * KiB, 10); // a skip
    read(60 * KiB + 5, 10);
    read(60 * KiB + 15, 10); // on from where the one before ended
    assert.equal(module.readCounts.asked, 150 + 15 + 10);
});

test("four windows are held, the least recently used given up, a window the program has passed first", () => {
    const bytes = pattern(1 * MiB);
    const at = (k) => k * 100 * KiB;
    const cases = [
        // the reads, then those that are read from the File again
        ["four", [at(0), at(1), at(2), at(3)], [at(0), at(1), at(2), at(3)], []],
        ["a fifth gives up the first", [at(0), at(1), at(2), at(3), at(4)], [at(1), at(2), at(3), at(4)], [at(0)]],
        ["a window used again is kept", [at(0), at(1), at(2), at(3), at(0) + 10, at(4)], [at(0), at(2), at(3), at(4)], [at(1)]],
        // the window at 0 is passed by the one that carries on from it
        ["a passed window goes first", [at(0), FIRST + 10, at(2), at(3), at(0) + 10, at(4)], [FIRST + 10, at(2), at(3), at(4)], [at(0)]],
    ];
    for (const [label, reads, kept, gone] of cases) {
        const { read, fileReads, given } = picked(bytes);
        for (const position of reads) same(read(position, 10), bytes, position);
        // A window given up is freed at once: its buffer handed on, so
        // emptied here.
        const freed = fileReads.map(([start], i) => (given[i].byteLength === 0 ? start : -1)).filter((start) => start >= 0);
        assert.deepEqual(freed, reads.length > 4 ? [gone[0]] : [], `${label}: freed`);
        const before = fileReads.length;
        for (const position of kept) same(read(position, 10), bytes, position);
        assert.equal(fileReads.length, before, `${label}: kept`);
        for (const position of gone) {
            same(read(position, 10), bytes, position);
            assert.equal(fileReads.at(-1)[0], position, `${label}: read again`);
        }
    }
});

test("a file that cannot be read, or reads shorter than its size, ends the run", async () => {
    const shrink = (size) => (file) => (file.bytes = file.bytes.subarray(0, size));
    const cases = [
        // label, the readers, the reads before the change, the change, the reads after it, the last failing
        ["a file gone", 0, [[0, 100]], (file) => (file.fails = true), [W, 100]],
        ["a file that shrank, read on", 0, [[0, 100]], shrink(W), [W, 100]],
        ["a file that shrank, read after a skip", 0, [[0, 100]], shrink(1000), [50 * KiB, 100]],
        ["a file that shrank inside a window", 0, [], shrink(1000), [0, 100], [1000, 100]],
        // the window from 600 KiB (after the place's, of 596 KiB and 4 KiB)
        // carries on, and the one after it is read ahead
        ["a file a reader cannot read", 2, [[0, 596 * KiB], [600 * KiB, 10]], (file) => (file.fails = true), [1800 * KiB, 10]],
        ["a file that shrank, read ahead", 2, [[0, 596 * KiB], [600 * KiB, 10]], shrink(1800 * KiB), [1800 * KiB, 10]],
    ];
    for (const [label, readers, before, change, ...reads] of cases) {
        const bytes = pattern(4 * MiB);
        const { read, file, module } = picked(bytes, { readers });
        await module.readersReady;
        for (const [position, length] of before) read(position, length);
        change(file);
        const last = reads.pop();
        for (const [position, length] of reads) same(read(position, length), bytes, position);
        assert.equal(module.unreadable, 0, label);
        assert.throws(() => read(...last), /./, label);
        assert.equal(module.unreadable, 1, label);
    }
});

test("with readers, the two windows after one of 1 MiB or more that carries on from another are read ahead, each by the next reader", async () => {
    const K = KiB;
    // The place's window the fill and 4 KiB, 68 KiB; each after it twice
    // the one before, so that the fifth, of 1088 KiB, is the first read ahead of.
    const ownFirst = [[0, 68 * K], [68 * K, 204 * K], [204 * K, 476 * K], [476 * K, 1020 * K], [1020 * K, 2108 * K]];
    const cases = [
        // label, readers, whether they say they are ready, the program's own reads of the File, the readers'
        ["readers", 2, true, ownFirst,
            [[0, 2108 * K, 4284 * K], [1, 4284 * K, 8380 * K], [0, 8380 * K, 12476 * K], [1, 12476 * K, 16 * MiB]]],
        ["three readers", 3, true, ownFirst,
            [[0, 2108 * K, 4284 * K], [1, 4284 * K, 8380 * K], [2, 8380 * K, 12476 * K], [0, 12476 * K, 16 * MiB]]],
        ["readers not ready within 5 s", 2, false,
            [...ownFirst, [2108 * K, 4284 * K], [4284 * K, 8380 * K], [8380 * K, 12476 * K], [12476 * K, 16 * MiB]], []],
    ];
    const bytes = pattern(16 * MiB);
    for (const [label, readers, ready, own, ahead] of cases) {
        const { read, fileReads, readerReads, timers, module } = picked(bytes, { readers, ready });
        assert.deepEqual(timers.map((timer) => timer.ms), [5000], label);
        if (!ready) timers.forEach((timer) => timer.run());
        await module.readersReady;
        for (let position = 0; position < bytes.length; ) {
            const got = read(position, FILL);
            same(got, bytes, position);
            position += got.length;
        }
        assert.deepEqual(fileReads, own, label);
        assert.deepEqual(readerReads, ahead, label);
        assert.equal(module.readCounts.reads, own.length + ahead.length, label);
        assert.equal(module.unreadable, 0, label);
    }
});

test("with readers, a window that does not carry on from another, or of less than 1 MiB, is not read ahead of", async () => {
    const cases = [
        // the reads, the program's own reads of the File
        [[[0, 2 * MiB], [2 * MiB - 10, 10]], [[0, 2 * MiB + FIRST]]],
        // on from a place's window: the read's bytes and 4 KiB, 504 KiB
        [[[0, 100], [W, 500 * KiB], [W + 500 * KiB, 10]], [[0, W], [W, W + 504 * KiB]]],
    ];
    for (const [reads, own] of cases) {
        const bytes = pattern(8 * MiB);
        const { read, fileReads, readerReads, module } = picked(bytes, { readers: 2 });
        await module.readersReady;
        for (const [position, length] of reads) same(read(position, length), bytes, position);
        assert.deepEqual(fileReads, own);
        assert.deepEqual(readerReads, []);
    }
});

test("standard output and error are devices that hand on each block as the program wrote it", () => {
    const written = [];
    const module = { writeOutput: (fd, bytes) => written.push([fd, [...bytes]]) };
    const { calls, devices } = preRun(module);
    assert.deepEqual(calls, [
        ["init"],
        ["makedev", 64, 1], ["registerDevice", "64:1", devices.get("64:1")], ["mkdev", "/dev/dumper1", "64:1"],
        ["getStream", 1], ["close", { fd: 1 }], ["open", "/dev/dumper1", "w"],
        ["makedev", 64, 2], ["registerDevice", "64:2", devices.get("64:2")], ["mkdev", "/dev/dumper2", "64:2"],
        ["getStream", 2], ["close", { fd: 2 }], ["open", "/dev/dumper2", "w"],
    ]);
    const heap = Uint8Array.from([9, 9, 1, 2, 3, 4, 5, 9]);
    for (const fd of [1, 2]) {
        const device = devices.get(`64:${fd}`);
        assert.equal(device.write(null, heap.subarray(1), 1 + fd, 3 - fd), 3 - fd);
        assert.equal(device.read(), 0);
    }
    assert.deepEqual(written, [[1, [2, 3]], [2, [3]]]);
    // What cannot be written is a failed write.
    module.writeOutput = () => {
        throw new Error("closed");
    };
    assert.throws(() => devices.get("64:1").write(null, heap, 0, 1), (error) => error.errno === 29);
});

test("the picked file, a folder or the host's root is where the program looks for it", () => {
    const blob = { size: 0 };
    const cases = [
        // what the module is given, the folders made and what is mounted where
        [{ inputBlob: blob }, [["mkdir", "/input"], ["mount", "WORKERFS", { blobs: [{ name: "file", data: blob }] }, "/input"]]],
        [{ inputFolder: true }, [["mkdir", "/input"], ["mkdir", "/input/file"]]],
        [{ hostRoot: "/somewhere" }, [["mkdir", "/host"], ["mount", "NODEFS", { root: "/somewhere" }, "/host"]]],
        [{}, []],
    ];
    for (const [given, made] of cases) {
        const { calls, WORKERFS, NODEFS } = preRun({ ...given }, { FileReaderSync: class {} });
        const named = (fs) => (fs === WORKERFS ? "WORKERFS" : fs === NODEFS ? "NODEFS" : fs);
        const after = calls.slice(calls.findLastIndex(([name]) => name === "open") + 1).map(([name, ...args]) => [name, ...args.map(named)]);
        assert.deepEqual(after, made, JSON.stringify(Object.keys(given)));
    }
});

test("a run that is handed preRun functions keeps them, first", () => {
    const order = [];
    preRun({ preRun: () => order.push("given") });
    assert.deepEqual(order, ["given"]);
});
