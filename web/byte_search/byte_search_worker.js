// One search of the picked file's bytes, off the page's thread. The page
// sends one of:
// - { type: "count", file, pattern, keep }: every match, counted; the
//   offsets of the first `keep` go to the page in batches of { type: "hits",
//   offsets, count, at } (at least ten times a second while it reads: the
//   count so far and how far it has read), then { type: "counted", count }.
// - { type: "find", file, pattern, from, direction, before }: the first
//   match at `from` or after it (direction 1), or the last before `before`
//   (direction -1): { type: "found", offset }, -1 for none, with
//   { type: "looking", at } while it reads.
// The page stops a search by ending the worker. Failures come as
// { type: "failed", message }.
import { searchForward, searchBackward } from "./byte_search.js";

// A window searched is freed at once rather than left to the collector,
// which a worker busy reading runs seldom: handed (transferred, so nothing
// is copied) to a port whose other end is closed, which drops it.
const drain = new MessageChannel();
drain.port2.close();
function done(window) {
    drain.port1.postMessage(null, [window.buffer]);
}

function reader(file) {
    return async (start, end) => new Uint8Array(await file.slice(start, end).arrayBuffer());
}

async function count({ file, pattern, keep }) {
    let count = 0;
    let kept = [];
    let lastPost = performance.now();
    const post = (at) => {
        const offsets = Float64Array.from(kept);
        postMessage({ type: "hits", offsets, count, at }, [offsets.buffer]);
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
    postMessage({ type: "counted", count });
}

async function find({ file, pattern, from, direction, before }) {
    let lastPost = performance.now();
    const scanned = (at) => {
        if (performance.now() - lastPost < 100) return;
        postMessage({ type: "looking", at });
        lastPost = performance.now();
    };
    const offset = direction > 0
        ? await searchForward(reader(file), file.size, pattern, { from, found: () => true, scanned, done })
        : await searchBackward(reader(file), file.size, pattern, { before, scanned, done });
    postMessage({ type: "found", offset: offset >= file.size ? -1 : offset });
}

self.onmessage = async (event) => {
    try {
        if (event.data.type === "count") await count(event.data);
        else await find(event.data);
    } catch (error) {
        postMessage({ type: "failed", message: String(error && error.message ? error.message : error) });
    }
};
