"use strict";
// Answers the page's questions about the outline of the tab's run while the
// run's worker is busy with the program. The run's worker writes the records
// to a file of the origin's private file system, one per tab, and says through
// a port how many there are; this worker reads the same file. Where the file
// cannot be had, the run's worker sends the headers themselves, and they are
// kept here in memory.
//
// From the page: { type: "open", name }: the tab's file, once;
//   { type: "run", port }: a new run, whose worker says through `port` first
//   { stored: "private file" } or { stored: "memory" }, then { count, names }
//   or batches of outline_lines.js ({ headers, names }), then { end: true };
//   { type: "records", ask, from, n }, { type: "atLine", ask, line } and
//   { type: "holding", ask, offset }, answered { type: "reply", ask, result }.
// To the page: { type: "count", count, finished, stored } as the records come.
importScripts("outline_store.js");

const FILE_PREFIX = "outline-";
let reader = null; // a sync access handle on the tab's file
let store = null;
let stored = "";
let port = null;
let queue = Promise.resolve();

// Files of tabs gone go: a file that a live tab holds open cannot be removed.
async function open(name) {
    try {
        const root = await navigator.storage.getDirectory();
        for await (const entry of root.keys()) {
            if (entry.startsWith(FILE_PREFIX) && entry !== name) await root.removeEntry(entry).catch(() => {});
        }
        const handle = await root.getFileHandle(name, { create: true });
        reader = await handle.createSyncAccessHandle({ mode: "readwrite-unsafe" });
    } catch {
        reader = null;
    }
}

function newRun(runPort) {
    if (port) port.close();
    store = null;
    port = runPort;
    port.onmessage = (event) => later(() => fromRun(runPort, event.data));
}

function fromRun(from, message) {
    if (from !== port) return; // a run ended since
    if (message.stored) {
        stored = message.stored;
        store = stored === "private file" && reader ? new OutlineStore(reader, true) : new OutlineStore(new MemoryFile());
        return;
    }
    if (message.count !== undefined) store.grown(message.count, message.names);
    else if (message.headers) store.addBatch(message);
    if (message.end && stored === "memory") store.finish();
    postMessage({ type: "count", count: store.count, finished: Boolean(message.end), stored });
}

function answer(message) {
    const questions = {
        records: () => (store ? store.records(message.from, message.n) : []),
        atLine: () => (store ? store.atLine(message.line) : -1),
        holding: () => (store ? store.holding(message.offset) : -1),
    };
    postMessage({ type: "reply", ask: message.ask, result: questions[message.type]() });
}

// Everything in the order it came, each after the one before has ended.
function later(work) {
    queue = queue.then(work).catch((error) => postMessage({ type: "failed", message: String(error) }));
}

onmessage = (event) => {
    const message = event.data;
    if (message.type === "open") later(() => open(message.name));
    else if (message.type === "run") later(() => newRun(message.port));
    else later(() => answer(message));
};
