// The store room: one run's text kept on disk rather than in the tab
// (store_worker.js), with its line marks, its outline's records
// (outline_store.js) and the search through its lines (text_search.js and
// line_search.wasm), in the tab's own folder of the origin's private file
// system (tab_folder.js).
export { tabFolder, holdTabFolder } from "./tab_folder.js";

// A worker that keeps one run's text and answers the page's questions of it.
export function startStoreWorker() {
    return new Worker(new URL("./store_worker.js", import.meta.url), { type: "module" });
}
