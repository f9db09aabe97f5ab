// One search of the picked file's bytes, off the page's thread: a count or
// a find, as byte_search_messages.js tells. The page stops a search by
// ending the worker.
import { handle } from "../base/index.js";
import { searchForward, searchBackward } from "./byte_search.js";
import { TO_SEARCH, hitsMessage, countedMessage, lookingMessage, foundMessage, failedMessage } from "./byte_search_messages.js";

/** @typedef {import("./byte_search_messages.js").ToSearch} ToSearch */
/** @typedef {import("./byte_search_messages.js").CountMessage} CountMessage */
/** @typedef {import("./byte_search_messages.js").FindMessage} FindMessage */

// A window searched is freed at once rather than left to the collector,
// which a worker busy reading runs seldom: handed (transferred, so nothing
// is copied) to a port whose other end is closed, which drops it.
const drain = new MessageChannel();
drain.port2.close();
/** @param {Uint8Array} window */
function done(window) {
    drain.port1.postMessage(null, [window.buffer]);
}

/** @param {File} file */
function reader(file) {
    return async (start, end) => new Uint8Array(await file.slice(start, end).arrayBuffer());
}

/** @param {CountMessage} message */
async function count({ file, pattern, keep }) {
    let count = 0;
    /** @type {number[]} */
    let kept = [];
    let lastPost = performance.now();
    const post = (at) => {
        const offsets = Float64Array.from(kept);
        postMessage(hitsMessage(offsets, count, at), [offsets.buffer]);
        kept = [];
        lastPost = performance.now();
    };
    await searchForward(reader(file), file.size, pattern, {
        found: (offset) => {
            if (count < keep) kept.push(offset);
            count++;
            if (kept.length >= 4096) post(offset);
            return false;
        },
        scanned: (at) => {
            if (performance.now() - lastPost > 100) post(at);
        },
        done,
    });
    post(file.size);
    postMessage(countedMessage(count));
}

/** @param {FindMessage} message */
async function find({ file, pattern, from, direction, before }) {
    let lastPost = performance.now();
    const scanned = (at) => {
        if (performance.now() - lastPost < 100) return;
        postMessage(lookingMessage(at));
        lastPost = performance.now();
    };
    const offset = direction > 0
        ? await searchForward(reader(file), file.size, pattern, { from, found: () => true, scanned, done })
        : await searchBackward(reader(file), file.size, pattern, { before, scanned, done });
    postMessage(foundMessage(offset >= file.size ? -1 : offset));
}

self.onmessage = async (event) => {
    try {
        // `handle` starts the search; its end, or its failure, is awaited here.
        let search = null;
        handle(TO_SEARCH, {
            count: (message) => { search = count(message); },
            find: (message) => { search = find(message); },
        }, /** @type {ToSearch} */ (event.data));
        await search;
    } catch (error) {
        const failure = /** @type {{ message?: string } | null | undefined} */ (error);
        postMessage(failedMessage(String(failure && failure.message ? failure.message : error)));
    }
};
