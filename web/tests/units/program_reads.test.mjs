// The program's reads of the picked file (run/program.pre.js, pasted into
// each program's module) under node: its text run with stand-ins for
// emscripten's FS and WORKERFS and the worker's FileReaderSync, and the
// WORKERFS read hook called as the C library calls it. Each read of the File
// is recorded, so that the windows can be checked as "Reading the picked
// file" in web/README.md tells them.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";

const KiB = 1 << 10;
const MiB = 1 << 20;
const FIRST = 4 * KiB; // what a read where no window ends gets at least
const FILL = 64 * KiB; // the C library's stream buffer fill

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
    const { WORKERFS } = preRun(module, { FileReaderSync, Atomics: atomics, setTimeout });
    // The C library's buffer lies inside emscripten's heap, at an offset.
    const read = (position, length) => {
        const heap = new Uint8Array(length + 16);
        const n = WORKERFS.stream_ops.read(null, heap.subarray(8), 4, length, position);
        assert.ok(heap.subarray(0, 12).every((b) => b === 0) && heap.subarray(12 + n).every((b) => b === 0), "written outside what it gave");
        return heap.slice(12, 12 + n);
    };
    return { read, file, fileReads, readerReads, timers, given, module };
}

const same = (got, bytes, position) =>
    assert.equal(Buffer.compare(got, bytes.subarray(position, position + got.length)), 0, `the bytes at ${position}`);

test("a file is read through windows: at least 4 KiB where no window ends, twice the window on where one does", () => {
    const cases = [
        // file size, the reads [position, length], the File's reads [start, end)
        ["a first read", 100 * KiB, [[0, 100]], [[0, FIRST]]],
        ["a read of more than 4 KiB", 100 * KiB, [[0, 10000]], [[0, 10000]]],
        ["a read near the file's end", 5000, [[4000, 10]], [[4000, 5000]]],
        ["a read inside a window", 100 * KiB, [[0, 100], [100, 100], [3000, 50]], [[0, FIRST]]],
        ["a read right at a window's end", 1 * MiB, [[0, 100], [FIRST, 100]], [[0, FIRST], [FIRST, FIRST + 100 + FILL]]],
        ["a read a few bytes past a window's end", 1 * MiB, [[0, 100], [2 * FIRST - 1, 100]],
            [[0, FIRST], [2 * FIRST - 1, 2 * FIRST - 1 + 100 + FILL]]],
        ["a read 4 KiB past a window's end", 1 * MiB, [[0, 100], [2 * FIRST, 100]], [[0, FIRST], [2 * FIRST, 3 * FIRST]]],
        ["a read on, of much", 1 * MiB, [[0, 100], [FIRST, 100 * KiB]], [[0, FIRST], [FIRST, FIRST + 100 * KiB + FILL]]],
        ["a read on from a large window", 1 * MiB, [[0, 200 * KiB], [200 * KiB, 100]], [[0, 200 * KiB], [200 * KiB, 600 * KiB]]],
        ["a read on near the file's end", 60 * KiB, [[0, 100], [FIRST, 100]], [[0, FIRST], [FIRST, 60 * KiB]]],
        ["a read before a window", 100 * KiB, [[50 * KiB, 100], [50 * KiB - 10, 100]], [[50 * KiB, 54 * KiB], [50 * KiB - 10, 54 * KiB - 10]]],
    ];
    for (const [label, size, reads, expected] of cases) {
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
        assert.equal(module.unreadable, 0, label);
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
    const sizes = fileReads.map(([start, end]) => end - start);
    assert.deepEqual(sizes.slice(0, 8), [FILL, 2 * FILL, 4 * FILL, 8 * FILL, 16 * FILL, 32 * FILL, 64 * FILL, 64 * FILL]);
    assert.deepEqual(fileReads.map(([start]) => start), fileReads.map((_, i) => (i === 0 ? 0 : fileReads[i - 1][1])));
    assert.equal(fileReads.at(-1)[1], bytes.length);
});

test("a read gets at most what one window holds, and nothing at or past the file's end", () => {
    const bytes = pattern(10 * KiB);
    const { read, fileReads, module } = picked(bytes);
    assert.deepEqual(read(0, 100), bytes.subarray(0, 100));
    const cases = [
        // position, length, the bytes it gets
        [FIRST - 96, 200, 96], // to the window's end
        [10 * KiB - 10, 100, 10], // to the file's end
        [10 * KiB, 100, 0],
        [10 * KiB + 5, 100, 0],
    ];
    for (const [position, length, n] of cases) {
        const got = read(position, length);
        assert.equal(got.length, n, `${position}+${length}`);
        same(got, bytes, position);
    }
    assert.deepEqual(fileReads, [[0, FIRST], [10 * KiB - 10, 10 * KiB]]);
    assert.equal(module.readCounts.asked, 100 + 200 + 10);
});

test("what is asked is counted once, a read that asks again for what the one before did not give counting only what lies past it", () => {
    const bytes = pattern(100 * KiB);
    const { read, module } = picked(bytes);
    const reads = [
        // position, length, the bytes it adds to those asked
        [0, 100, 100],
        [50, 100, 50], // asks again for 50 of them
        [0, 160, 10], // from where the stretch asked starts
        [10, 20, 0], // inside it
        [100, 100, 40], // on to where it ends, and past
        [200, 60, 60], // from where it ends
        [150, 20, 0], // inside it still
        [60 * KiB, 10, 10], // a skip
        [60 * KiB - 100, 10, 10], // back before the stretch
    ];
    for (const [position, length, adds] of reads) {
        const before = module.readCounts.asked;
        read(position, length);
        assert.equal(module.readCounts.asked - before, adds, `${position}+${length}`);
    }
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
        ["a passed window goes first", [at(0), FIRST, at(2), at(3), at(0) + 10, at(4)], [FIRST, at(2), at(3), at(4)], [at(0)]],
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
        // label, the readers, the reads before the change, the change, the error, the reads after it, the last failing
        ["a file gone", 0, [[0, 100]], (file) => (file.fails = true), /NotReadableError/, [FIRST, 100]],
        ["a file that shrank, read on", 0, [[0, 100]], shrink(FIRST), /reads shorter than its size/, [FIRST, 100]],
        ["a file that shrank, read after a skip", 0, [[0, 100]], shrink(1000), /reads shorter than its size/, [50 * KiB, 100]],
        ["a file that shrank inside a window", 0, [], shrink(1000), /reads shorter than its size/, [0, 100], [1000, 100]],
        // the window from 600 KiB carries on, and the one after it is read ahead
        ["a file a reader cannot read", 2, [[0, 600 * KiB], [600 * KiB, 10]], (file) => (file.fails = true), /could not be read/, [1800 * KiB, 10]],
        ["a file that shrank, read ahead", 2, [[0, 600 * KiB], [600 * KiB, 10]], shrink(1800 * KiB), /reads shorter than its size/, [1800 * KiB, 10]],
    ];
    for (const [label, readers, before, change, error, ...reads] of cases) {
        const bytes = pattern(4 * MiB);
        const { read, file, module } = picked(bytes, { readers });
        await module.readersReady;
        for (const [position, length] of before) read(position, length);
        change(file);
        const last = reads.pop();
        for (const [position, length] of reads) same(read(position, length), bytes, position);
        assert.equal(module.unreadable, 0, label);
        assert.throws(() => read(...last), error, label);
        assert.equal(module.unreadable, 1, label);
    }
    // A caller that is not told still gets the read's error.
    const { read, file, module } = picked(pattern(4 * MiB));
    delete module.onUnreadable;
    file.fails = true;
    assert.throws(() => read(0, 100), /NotReadableError/);
});

test("with readers, the two windows after one of 1 MiB or more that carries on from another are read ahead, each by the next reader", async () => {
    const K = KiB;
    const ownFirst = [[0, 64 * K], [64 * K, 192 * K], [192 * K, 448 * K], [448 * K, 960 * K], [960 * K, 1984 * K]];
    const cases = [
        // label, readers, whether they say they are ready, the program's own reads of the File, the readers'
        ["readers", 2, true, ownFirst,
            [[0, 1984 * K, 4032 * K], [1, 4032 * K, 8128 * K], [0, 8128 * K, 12224 * K], [1, 12224 * K, 16320 * K], [0, 16320 * K, 16 * MiB]]],
        ["three readers", 3, true, ownFirst,
            [[0, 1984 * K, 4032 * K], [1, 4032 * K, 8128 * K], [2, 8128 * K, 12224 * K], [0, 12224 * K, 16320 * K], [1, 16320 * K, 16 * MiB]]],
        ["readers not ready within 5 s", 2, false,
            [...ownFirst, [1984 * K, 4032 * K], [4032 * K, 8128 * K], [8128 * K, 12224 * K], [12224 * K, 16320 * K], [16320 * K, 16 * MiB]], []],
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
        [[[0, 2 * MiB], [2 * MiB - 10, 10]], [[0, 2 * MiB]]],
        [[[0, 100], [FIRST, 500 * KiB], [FIRST + 500 * KiB, 10]], [[0, FIRST], [FIRST, FIRST + 500 * KiB + FILL]]],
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
