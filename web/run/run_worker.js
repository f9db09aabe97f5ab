// One run of one program over one file. The page sends { type: "run",
// program, file, folder, port }; over `port` the store's worker
// (store_worker.js) first sends { type: "sink", file, marks }: the text's
// file in the origin's private file system, to write the text to as it is
// made, through a sync access handle shared with the store, in blocks of up
// to 1 MiB (a write of each of the program's 64 KiB blocks cost more), and a
// file for the writer's marks of the lines ([kind, at, offset, id, size]
// each, `at` counted from the start of the text; see output.h). Then the
// store hears how far each is written at least ten times a second, and
// { type: "end", status } at the end. Where the marks' file cannot be had,
// the marks go over the port; where the text's cannot, the text goes over
// the port too, in the same blocks. The page gets how far the run is (where
// the walk has got to in the file), standard error and the exit status,
// with the counts of the File's reads. The page ends a run by ending the
// worker. A folder (folder: true) is given to the program as the folder it
// is, which it cannot open. The messages are those of run_messages.js (with
// the page and the readers) and of the store room's store_messages.js (with
// the store).
import { handle } from "../base/index.js";
import { runToStore } from "../store/index.js";
import { runToPage, toReader, readerSaid } from "./run_messages.js";

const BLOCK = 1 << 20;
let port = null;
let pending = new Uint8Array(BLOCK);
let used = 0;
let handedOn = 0; // bytes of text the program has written
let inFile = 0; // of which written to the text's file
// The marks not yet written or sent, MARK_WIDTH numbers each, in a buffer of
// their own rather than an array: an array grown mark by mark, and copied
// into a buffer each time it was sent, took this worker's heap to 115 MiB in
// a run of a million chunks. Written to their file from this one buffer,
// rather than copied into a new buffer to send each time: each new buffer's
// memory is new to the process, and costs as much as the copy many times
// over (a million chunks' 40 MB took 130 ms).
const MARK_WIDTH = 5;
const marks = new Float64Array(MARK_WIDTH * 65536);
let markCount = 0; // numbers held in `marks`
let marksMade = 0; // numbers written to the marks' file
let lastPost = 0;
// Where the walk has got to in the file, as the program tells it: never
// back, whatever is read ahead of it.
let walked = 0;
// The reads of the File (program.pre.js), and whether it could no longer be
// read.
const readCounts = { reads: 0, bytes: 0, asked: 0, used: 0, places: 0, ms: 0 };
let unreadable = false;

let sink = null; // the text file's handle, or null: the text goes over the port
let marksSink = null; // the marks' file's handle, or null: they go over the port

function post() {
    if (sink) {
        for (let done = 0; done < used; ) done += sink.write(pending.subarray(done, used), { at: inFile + done });
        inFile += used;
        used = 0;
        if (marksSink) {
            const bytes = new Uint8Array(marks.buffer, 0, markCount * 8);
            for (let done = 0; done < bytes.length; )
                done += marksSink.write(bytes.subarray(done), { at: marksMade * 8 + done });
            marksMade += markCount;
            port.postMessage(runToStore.wrote(inFile, marksMade));
        } else {
            const marked = marks.slice(0, markCount).buffer;
            port.postMessage(runToStore.wroteWithMarks(inFile, marked), [marked]);
        }
        markCount = 0;
    } else if (used > 0 || markCount > 0) {
        const bytes = pending.slice(0, used).buffer;
        const marked = marks.slice(0, markCount).buffer;
        port.postMessage(runToStore.text(bytes, marked), [bytes, marked]);
        used = 0;
        markCount = 0;
    }
    postMessage(runToPage.progress(walked, handedOn));
    lastPost = performance.now();
}

// What the program is still busy with reaches the page at least ten times a
// second.
function postNowAndThen() {
    if (performance.now() - lastPost > 100) post();
}

function writeOutput(fd, bytes) {
    if (fd === 2) {
        postMessage(runToPage.stderr(bytes.slice()));
        return;
    }
    for (let at = 0; at < bytes.length; ) {
        const n = Math.min(bytes.length - at, pending.length - used);
        pending.set(bytes.subarray(at, at + n), used);
        used += n;
        at += n;
        if (used === pending.length) post();
    }
    handedOn += bytes.length;
    postNowAndThen();
}

function onLine(kind, at, offset, id, size) {
    marks[markCount] = kind;
    marks[markCount + 1] = handedOn + at;
    marks[markCount + 2] = offset;
    marks[markCount + 3] = id;
    marks[markCount + 4] = size;
    markCount += MARK_WIDTH;
    // A file of many small chunks: the marks go when the buffer is full.
    if (markCount === marks.length) post();
}

function onWalk(offset) {
    if (offset > walked) walked = offset;
    postNowAndThen();
}

// Both programs are loaded and compiled as the worker starts, which the page
// has it do before a file is picked: a run waits for no script, fetch or
// compile. Each program is a module whose default export makes a run of it.
const programs = {};
const loaded = (async () => {
    for (const program of ["object_dump", "model_dump"]) {
        const { default: create } = await import(new URL(`../${program}.js`, import.meta.url).href);
        const response = await fetch(new URL(`../${program}.wasm`, import.meta.url));
        programs[program] = { create, module: await WebAssembly.compile(await response.arrayBuffer()) };
    }
})();
loaded.catch(() => {}); // said when a run needs it

// The readers that read the picked file ahead of the program
// (file_reader.js), where the page is cross-origin isolated: a buffer shared
// with them is to be had only there. Elsewhere the program reads the file
// itself, window by window (program.pre.js). Two, each asked in turn: two
// reads at once go faster than one. Started for a run's file of the largest
// window or more, since a smaller one gains nothing from reading ahead, and
// started with the run rather than with this worker, which would slow the
// run before (workers are started ahead). A run uses them once each has
// said it is there; else, as when one could not start, the program reads for
// itself, rather than wait for a reader that never answers.
const READERS = 2;
const READ_AHEAD_FROM_SIZE = 4 << 20;

function startReaders(file) {
    if (!self.crossOriginIsolated || !file || file.size < READ_AHEAD_FROM_SIZE) return Promise.resolve(null);
    return Promise.all(Array.from({ length: READERS }, () => {
        const reader = new Worker(new URL("./file_reader.js", import.meta.url), { type: "module" });
        return new Promise((resolve) => {
            // At its start a reader has nothing to say but that it is there.
            /** @param {MessageEvent<"there">} event */
            reader.onmessage = (event) => handle("a reader to the run", { there: () => resolve(reader) }, readerSaid(event.data));
            reader.onerror = () => resolve(null);
        });
    })).then((readers) => (readers.every(Boolean) ? readers : null));
}

self.onmessage = (event) => handle("the page to the run", { run }, event.data);

// How a reader and the program's side talk, given to the program's side
// with the readers: pasted into the program's module, it imports nothing.
const readerMessages = {
    file: toReader.file,
    /** @param {{ ready: () => void }} handlers @returns {(event: MessageEvent<"ready">) => void} */
    heard: (handlers) => (event) => handle("a reader to the program", handlers, readerSaid(event.data)),
};

/** @param {import("./run_messages.js").Run} message */
async function run({ program, file, folder, port: storePort }) {
    const readersThere = startReaders(folder ? null : file);
    port = storePort;
    /** @type {import("../store/index.js").StoreToRun} */
    const given = await new Promise((resolve) => {
        port.onmessage = (event) => handle("the store to the run", { sink: resolve }, event.data);
    });
    // Each handle is the store's to share; where one cannot be, what it was
    // for goes over the port.
    const share = (file) => (file ? file.createSyncAccessHandle({ mode: "readwrite-unsafe" }).catch(() => null) : null);
    [sink, marksSink] = await Promise.all([share(given.file), share(given.marks)]);
    if (!sink && marksSink) {
        marksSink.close();
        marksSink = null;
    }
    try {
        await loaded;
        const fileReaders = await readersThere;
        const { create, module } = programs[program];
        const dumper = await create({
            instantiateWasm: (imports, receive) => {
                WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
                return {};
            },
            inputBlob: folder ? null : file,
            fileReaders,
            readerMessages,
            inputFolder: folder,
            writeOutput,
            readCounts,
            onUnreadable: () => (unreadable = true),
            onLine,
            onWalk,
            // The exit status comes back from callMain.
            quit: (status, toThrow) => {
                throw toThrow;
            },
        });
        // The readers have the file before the run, or are done without.
        if (dumper.readersReady) await dumper.readersReady;
        const status = dumper.callMain(["/input/file"]);
        walked = file ? file.size : 0;
        // Closed, not flushed: the store reads the text back through this
        // machine's file system, which has it whether or not it is on the
        // disk yet, and a flush waits for the disk.
        post();
        if (sink) sink.close();
        if (marksSink) marksSink.close();
        port.postMessage(runToStore.end(status));
        postMessage(runToPage.exit(status, readCounts));
    } catch (error) {
        try {
            post();
        } catch {
            // the text's last block could not be written either: the error
            // that ended the run is the one to say
        }
        postMessage(unreadable ? runToPage.unreadable(readCounts) : runToPage.failed(String(error)));
    }
}
