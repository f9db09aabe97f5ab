// Offline: the site's own files, kept as they were last fetched. Each request
// for one goes to the server first, so that a new build is seen at once, and
// is answered from the cache when the server cannot be reached. Nothing
// else is fetched or kept.
//
// A module worker: the list of the site's files is site_files.js's.
//
// Each answer also says that the page is to be cross-origin isolated
// (ISOLATED), whatever server it came from: the page loads nothing but its
// own files, and an isolated page's workers may share a buffer, so that the
// picked file is read ahead of the program (run/file_reader.js). A page loaded
// before this worker was there is isolated from its next load on.

import { SITE_FILES } from "./site_files.js";

const ISOLATED = { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" };

/** @param {Response} response */
function isolated(response) {
    if (response.type === "opaque" || response.type === "opaqueredirect") return response;
    const headers = new Headers(response.headers);
    for (const [name, value] of Object.entries(ISOLATED)) headers.set(name, value);
    return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}
const CACHE = "chunk-dumpers";

// The worker's own global: `self` is typed as the page's window, since the
// checks see the page's types and the workers' at once.
const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));

worker.addEventListener("install", (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(SITE_FILES)).then(() => worker.skipWaiting()));
});

worker.addEventListener("activate", (event) => {
    event.waitUntil(worker.clients.claim());
});

worker.addEventListener("fetch", (event) => {
    const url = new URL(event.request.url);
    if (event.request.method !== "GET" || url.origin !== worker.location.origin) return;
    // Nothing, where neither the server nor the cache answers: the request
    // fails, as it would without this worker.
    const answer = fetch(event.request)
        .then((response) => {
            if (response.ok) {
                const copy = response.clone();
                caches.open(CACHE).then((cache) => cache.put(event.request, copy));
            }
            return response;
        })
        .catch(() => caches.match(event.request, { ignoreSearch: true }))
        .then((response) => (response ? isolated(response) : response));
    event.respondWith(/** @type {Promise<Response>} */ (answer));
});
