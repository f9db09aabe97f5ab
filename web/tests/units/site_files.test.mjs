// The one list of the site's files (site/site_files.js), which the build
// copies and zips and the service worker keeps, against what the page
// really loads: index.html's files and every module, worker and file that
// the page's modules import or name relative to themselves, followed from
// index.html and the service worker. A file the page loads but the list
// leaves out would be missing from the site, the zip or the offline page.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { SITE_FILES } from "../../site/site_files.js";

const web = path.join(import.meta.dirname, "..", "..");
// Made by the build rather than kept here.
const BUILT = ["object_dump.js", "object_dump.wasm", "model_dump.js", "model_dump.wasm", "store/line_search.wasm"];

// A site path's source: a room's file under web/, the site room's under
// web/site/.
function source(name) {
    const inRoom = path.join(web, name);
    return fs.existsSync(inRoom) ? inRoom : path.join(web, "site", name);
}

// The site paths a file names: index.html's src and href, a module's imports
// and exports, and what it names by `new URL("…", import.meta.url)` or
// registers as a worker.
function named(name) {
    const text = fs.readFileSync(source(name), "utf8");
    const patterns = name.endsWith(".html")
        ? [/\b(?:src|href)="([^"#:]+)"/g]
        : [/^\s*(?:import|export)\b[^"'`;]*?\bfrom\s+"([^"]+)"/gm, /^\s*import\s+"([^"]+)"/gm, /new URL\("([^"]+)", import\.meta\.url\)/g,
            /serviceWorker\.register\("([^"]+)"/g];
    const found = [];
    for (const pattern of patterns) {
        for (const match of text.matchAll(pattern)) {
            if (match[1].startsWith("node:")) continue; // the node runner's own
            found.push(path.posix.normalize(path.posix.join(path.posix.dirname(name), match[1])));
        }
    }
    return found;
}

test("the site's list holds every file the page loads, and each is there", () => {
    const listed = new Set(SITE_FILES);
    const reached = new Set();
    const queue = ["index.html", "service_worker.js", "dump.mjs"];
    while (queue.length > 0) {
        const name = queue.shift();
        if (reached.has(name)) continue;
        reached.add(name);
        if (/\.(html|js|mjs)$/.test(name) && !BUILT.includes(name)) queue.push(...named(name));
    }
    const missing = [...reached].filter((name) => !listed.has(name));
    assert.deepEqual(missing, [], "loaded by the page but not in site_files.js");
    // The run's worker loads each program by its name; the store its search.
    for (const name of BUILT) assert.ok(listed.has(name), `${name} is in site_files.js`);
    const absent = SITE_FILES.filter((name) => name !== "./" && !BUILT.includes(name) && !fs.existsSync(source(name)));
    assert.deepEqual(absent, [], "in site_files.js but not in web/");
    const unused = SITE_FILES.filter((name) => name !== "./" && !BUILT.includes(name) && !reached.has(name));
    assert.deepEqual(unused, [], "in site_files.js but loaded by nothing");
});

test("a room is entered through its index.js, never through its inner files", () => {
    const crossings = [];
    for (const name of SITE_FILES) {
        if (!/\.m?js$/.test(name) || BUILT.includes(name)) continue;
        const room = name.includes("/") ? name.slice(0, name.indexOf("/")) : "";
        for (const target of named(name)) {
            const targetRoom = target.includes("/") ? target.slice(0, target.indexOf("/")) : "";
            if (targetRoom !== room && targetRoom !== "" && !target.endsWith("/index.js")) crossings.push(`${name} -> ${target}`);
        }
    }
    assert.deepEqual(crossings, []);
});
