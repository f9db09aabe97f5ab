"use strict";
// Keeps the outline of the tab's run and answers the page's questions about
// it, while the run's worker is busy with the program. The records come from
// the run's worker through a port, in batches, and go to a file of the
// origin's private file system, one per tab; where that file cannot be had,
// they are kept in memory, and the page is told so.
//
// From the page: { type: "run", port }: a new run, whose headers come
//   through `port` as { headers: [...] } and then { end: true };
//   { type: "records", ask, from, n }, { type: "atLine", ask, line } and
//   { type: "holding", ask, offset }, answered { type: "reply", ask, result }.
// To the page: { type: "count", count, finished, stored } after each batch.
importScripts("outline_store.js");

const FILE_PREFIX = "outline-";
let file = null; // the sync access handle, or a MemoryFile
let stored = "memory";
let store = null;
let port = null;
let queue = Promise.resolve();

// Files of tabs gone: a file a live tab holds open cannot be removed.
async function openFile() {
    try {
        const root = await navigator.storage.getDirectory();
        for await (const name of root.keys()) {
            if (name.startsWith(FILE_PREFIX)) await root.removeEntry(name).catch(() => {});
        }
        const handle = await root.getFileHandle(`${FILE_PREFIX}${crypto.randomUUID()}`, { create: true });
        file = await handle.createSyncAccessHandle();
        stored = "private file";
    } catch {
        file = new MemoryFile();
        stored = "memory";
    }
}

function newRun(runPort) {
    if (port) port.close();
    store = new OutlineStore(file);
    port = runPort;
    port.onmessage = (event) => later(() => batch(runPort, event.data));
}

function batch(from, message) {
    if (from !== port) return; // a run ended since
    if (message.headers) for (const header of message.headers) store.add(header);
    if (message.end) store.finish();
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

// Everything in the order it came, once the file is open.
function later(work) {
    queue = queue.then(work).catch((error) => postMessage({ type: "failed", message: String(error) }));
}

later(openFile);
onmessage = (event) => {
    const message = event.data;
    later(() => (message.type === "run" ? newRun(message.port) : answer(message)));
};
