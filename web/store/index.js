// The store room: one run's text kept on disk rather than in the tab
// (store_worker.js), with its line marks, its outline's records
// (outline_store.js) and the search through its lines (text_search.js and
// line_search.wasm), in the tab's own folder of the origin's private file
// system (tab_folder.js). What the page and a run say to the store, and it
// to them and to a reader of its outline's records, is declared in
// store_messages.js.
import { handle } from "../base/index.js";
import { pageToStore } from "./store_messages.js";

export { tabFolder, holdTabFolder } from "./tab_folder.js";
export { pageToStore, storeToPage, runToStore, storeToRun, storeToReader, readerToStore, RECORD_COLUMNS } from "./store_messages.js";
/**
 * @typedef {import("./store_messages.js").PageToStore} PageToStore
 * @typedef {import("./store_messages.js").StoreToPage} StoreToPage
 * @typedef {import("./store_messages.js").RunToStore} RunToStore
 * @typedef {import("./store_messages.js").StoreToRun} StoreToRun
 * @typedef {import("./store_messages.js").Question} Question
 * @typedef {import("./store_messages.js").Results} Results
 * @typedef {import("./store_messages.js").OutlineRecord} OutlineRecord
 * @typedef {import("./store_messages.js").RecordBatch} RecordBatch
 * @typedef {import("./store_messages.js").StoreToReader} StoreToReader
 * @typedef {import("./store_messages.js").ReaderToStore} ReaderToStore
 */

// A worker that keeps one run's text and answers the page's questions of it.
export function startStoreWorker() {
    return new Worker(new URL("./store_worker.js", import.meta.url), { type: "module" });
}

// The stored text of a run that has gone goes, then its store: what the
// store still says of the run meanwhile is for no one.
/** @param {Worker} store */
export function discardStore(store) {
    const gone = () => {};
    /** @type {(event: MessageEvent<StoreToPage>) => void} */
    store.onmessage = (event) => handle("a discarded run's store to the page", {
        opened: gone, progress: gone, stored: gone, lines: gone, problems: gone, near: gone, searched: gone, copy: gone,
        saved: gone, answer: gone, trouble: gone, discarded: () => store.terminate(),
    }, event.data);
    store.postMessage(pageToStore.discard());
}
