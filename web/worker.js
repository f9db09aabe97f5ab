"use strict";
// One run of one program over one file: the page sends { program, file,
// outlinePort, outlineFile } and gets back the text in blocks of up to 1 MiB
// as it is made, how far the file has been read, the problem lines' places in
// the file, and the exit status. The outline's records go to the tab's file
// of the private file system named `outlineFile`, and how many there are to
// the outline's worker through outlinePort (outline_worker.js); without that
// file, the headers themselves go there. The page ends a run by ending the
// worker.
importScripts("outline_lines.js", "outline_store.js");

let pending = new Uint8Array(1 << 20);
let used = 0;
let furthest = 0; // bytes of the file read so far
let lastPost = 0;
let outline = null;

function post() {
    outline.flush();
    if (used > 0) {
        const bytes = pending.slice(0, used).buffer;
        postMessage({ type: "output", bytes, read: furthest }, [bytes]);
        used = 0;
    } else {
        postMessage({ type: "progress", read: furthest });
    }
    lastPost = performance.now();
}

// What the program is still busy with reaches the page at least ten times a
// second.
function postNowAndThen() {
    if (performance.now() - lastPost > 100) post();
}

function writeOutput(fd, bytes) {
    if (fd === 2) {
        postMessage({ type: "stderr", bytes: bytes.slice() });
        return;
    }
    for (let at = 0; at < bytes.length; ) {
        const n = Math.min(bytes.length - at, pending.length - used);
        pending.set(bytes.subarray(at, at + n), used);
        used += n;
        at += n;
        if (used === pending.length) post();
    }
    outline.text(bytes);
    postNowAndThen();
}

function onRead(position) {
    if (position > furthest) furthest = position;
    postNowAndThen();
}

// The records' store on the tab's file, which the outline's worker reads at
// the same time; null where it cannot be had.
async function openRecords(name) {
    try {
        const root = await navigator.storage.getDirectory();
        const handle = await root.getFileHandle(name, { create: true });
        return new OutlineStore(await handle.createSyncAccessHandle({ mode: "readwrite-unsafe" }));
    } catch {
        return null;
    }
}

onmessage = async (event) => {
    const { program, file, outlinePort, outlineFile } = event.data;
    const records = await openRecords(outlineFile);
    outlinePort.postMessage({ stored: records ? "private file" : "memory" });
    outline = new OutlineLines((batch, problems) => {
        if (records && (batch.headers.length > 0 || batch.names.length > 0)) {
            records.addBatch(batch);
            records.writePending();
            outlinePort.postMessage({ count: records.count, names: batch.names });
        } else if (batch.headers.length > 0) {
            const headers = batch.headers.slice();
            outlinePort.postMessage({ headers, names: batch.names }, [headers.buffer]);
        }
        if (problems.length > 0) postMessage({ type: "problems", problems });
    });
    const ended = () => {
        outline.finish();
        if (records) records.finish();
        outlinePort.postMessage(records ? { count: records.count, names: [], end: true } : { end: true });
    };
    try {
        importScripts(`${program}.js`);
        const response = await fetch(`${program}.wasm`);
        const wasmBinary = await response.arrayBuffer();
        const dumper = await createDumper({
            wasmBinary,
            inputBlob: file,
            writeOutput,
            onRead,
            onLine: (kind, at, offset, id, size) => outline.mark(kind, at, offset, id, size),
            // The exit status comes back from callMain.
            quit: (status, toThrow) => {
                throw toThrow;
            },
        });
        const status = dumper.callMain(["/input/file"]);
        ended();
        post();
        postMessage({ type: "exit", status, read: furthest });
    } catch (error) {
        ended();
        post();
        postMessage({ type: "failed", message: String(error) });
    }
};
