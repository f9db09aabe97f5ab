// Search in the picked file's bytes, in headless Chromium, against a search
// of this test's own (Python's bytes.find over the file, read in pieces that
// overlap by the pattern's length), for each FILE and for a sparse file of
// over 4 GiB made here, whose matches lie past 4 GiB, across the edges of
// the page's reads, in a chunk's header, at a payload's end and outside any
// chunk:
// - a hex pattern with ??, a text, an int32 and a float32: the count of hits;
//   next through every hit (or the first 40), each shown marked in the bytes
//   pane with the file's bytes and named by the chunk the outline says holds
//   it; previous from the first round to the last, next from the last round
//   to the first; Enter and Shift+Enter in the box;
// - in the sparse file, hits past the ones the page keeps, found by looking
//   on from the hit shown, forward and back;
// - hits in chunks of ids of five and eight hex digits, and in short payloads
//   (a problem line after the header, no label), each named as the outline
//   names its chunk: by the label of its id at its depth elsewhere;
// - what cannot be searched says so; Stop; no request beyond the page's own
//   server; axe-core, light and dark, with a hit shown.
//   node file_search_test.mjs SITE NATIVE OUT FILE...
// OUT receives the sparse file while the test runs.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import { HANG_MS, chunks, launch, pick, serve } from "./browser.mjs";

const [site, , out, ...files] = process.argv.slice(2); // the native build's folder unused
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
const MiB = 2 ** 20;
const GiB = 2 ** 30;
// The page reads the file in windows of this size from its start.
const WINDOW = 16 * MiB;
const STEPS = 40;

// Every match of each hex pattern ("??" any byte), by Python: mmap.find over
// the whole file of a run of the pattern's fixed bytes (the longest without
// a zero byte, where there is one: a run of zeros is found everywhere in a
// sparse file), the rest compared where it is found.
const PYTHON_SEARCH = `
import json, mmap, sys
path, patterns = sys.argv[1], json.loads(sys.argv[2])
found = []
with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
    for pattern in patterns:
        words = pattern.split()
        runs, start = [], None
        for i, word in enumerate(words + ["??"]):
            if word != "??" and start is None:
                start = i
            elif word == "??" and start is not None:
                runs.append((start, i))
                start = None
        runs += [(a + k, a + k + j) for a, b in runs for k in range(b - a) for j in range(1, b - a - k + 1)]
        first, end = max(runs, key=lambda run: ("00" not in words[run[0]:run[1]], run[1] - run[0]))
        fixed = bytes.fromhex("".join(words[first:end]))
        hits = []
        i = m.find(fixed)
        while i >= 0:
            p = i - first
            if p >= 0 and p + len(words) <= len(m) and all(
                    w == "??" or m[p + k] == int(w, 16) for k, w in enumerate(words)):
                hits.append(p)
            i = m.find(fixed, i + 1)
        found.append(hits)
print(json.dumps(found))
`;

function pythonSearch(file, patterns) {
    const result = spawnSync("python3", ["-c", PYTHON_SEARCH, file, JSON.stringify(patterns)], { encoding: "utf8" });
    if (result.status !== 0) throw new Error(`python3: ${result.stderr || result.signal}`);
    return JSON.parse(result.stdout);
}

function hex(value, digits = 1) {
    return value.toString(16).toUpperCase().padStart(digits, "0");
}

function fileBytes(file, offset, length) {
    const fd = fs.openSync(file, "r");
    try {
        const bytes = Buffer.alloc(length);
        const n = fs.readSync(fd, bytes, 0, length, offset);
        return bytes.subarray(0, n);
    } finally {
        fs.closeSync(fd);
    }
}

// The words for the innermost of `records` (the outline's, every one) that
// holds `offset`, found by going through them all.
function placeFromRecords(records, offset) {
    let holder = null;
    for (const record of records)
        if (offset >= record.offset && offset < record.offset + 8 + record.size && (!holder || record.depth >= holder.depth)) holder = record;
    if (!holder) return "outside any chunk";
    const name = (record) => `0x${hex(record.id, 4)}${record.name ? ` ${record.name}` : ""}`;
    const parent = holder.parent >= 0 ? records[holder.parent] : null;
    const chunk = holder.depth === 1 ? `member ${holder.id} of ${name(parent)}`
        : holder.depth === 2 ? `${name(holder)} of member ${parent.id}` : name(holder);
    const part = offset < holder.offset + 8 ? "header" : "payload";
    return `in the ${part} of ${chunk}, at ${part} offset 0x${hex(offset - holder.offset - (part === "header" ? 0 : 8))}`;
}

// What the page says of its hit: its number, offset, place, and the bytes
// marked as the hit in the pane.
async function shownHit(page, index) {
    await page.waitForFunction((index) => {
        const where = document.getElementById("byte-search-where");
        const hit = document.querySelector("#bytes-grid .hex.hit");
        return where.dataset.index === String(index) && where.textContent.startsWith("Hit ") && hit &&
            hit.dataset.at === where.dataset.offset;
    }, { timeout: HANG_MS, polling: 20 }, index);
    return page.evaluate(() => {
        const where = document.getElementById("byte-search-where");
        const cells = [...document.querySelectorAll("#bytes-grid .hex.hit")];
        return {
            offset: Number(where.dataset.offset),
            text: where.textContent,
            marked: cells.map((cell) => Number(cell.dataset.at)),
            bytes: cells.map((cell) => cell.textContent).join(" "),
        };
    });
}

async function forgetHit(page) {
    await page.$eval("#byte-search-where", (where) => delete where.dataset.index);
}

// Searches for `typed` as `kind` with the keyboard: the kind chosen, the
// value typed, Enter; waits for the whole count.
async function search(page, kind, typed) {
    await page.select("#byte-search-kind", kind);
    await page.$eval("#byte-search", (input) => (input.value = ""));
    await page.type("#byte-search", typed);
    const before = await page.$eval("#byte-search-status", (status) => Number(status.dataset.search || 0));
    await forgetHit(page);
    await page.focus("#byte-search");
    const started = Date.now();
    await page.keyboard.press("Enter");
    await page.waitForFunction((before) => {
        const status = document.getElementById("byte-search-status");
        return Number(status.dataset.search || 0) > before && status.dataset.state !== "counting";
    }, { timeout: HANG_MS, polling: 50 }, before);
    const seconds = (Date.now() - started) / 1000;
    return { ...(await page.$eval("#byte-search-status", (status) => ({ ...status.dataset, text: status.textContent }))), seconds };
}

// One search: the count against Python's, then the hits one by one.
async function checkSearch(page, file, { kind, typed, pattern, places }, expected, fail) {
    const length = pattern.split(" ").length;
    const what = `${path.basename(file)}: ${kind} ${typed}`;
    const state = await search(page, kind, typed);
    if (state.state !== "whole" || Number(state.count) !== expected.length) {
        fail(`${what}: the page counts ${state.count} (${state.text}), Python ${expected.length}`);
        return state;
    }
    if (expected.length === 0) return state;
    const records = await page.evaluate(async () => askStore({ type: "outline", from: 0, n: 1e6 }));
    const check = async (index, how) => {
        const shown = await shownHit(page, index);
        const offset = expected[index];
        const bytes = [...fileBytes(file, offset, length)].map((byte) => hex(byte, 2)).join(" ");
        const place = places ? places(offset) : placeFromRecords(records, offset);
        if (place !== placeFromRecords(records, offset))
            fail(`${what}, ${how}: the outline places 0x${hex(offset)} ${placeFromRecords(records, offset)}, not ${place}`);
        const words = `Hit ${(index + 1).toLocaleString("en")} of ${expected.length.toLocaleString("en")}: ` +
            `offset 0x${hex(offset)} (${offset}), ${place}.`;
        if (shown.offset !== offset || shown.text !== words)
            fail(`${what}, ${how}: the page says "${shown.text}", not "${words}"`);
        else if (shown.marked.join() !== [...Array(length).keys()].map((i) => offset + i).join() || shown.bytes !== bytes)
            fail(`${what}, ${how}: the pane marks ${shown.marked.length} bytes (${shown.bytes}), not ${bytes} at 0x${hex(offset)}`);
    };
    // The first hit is shown as soon as it is found; Next goes through them.
    await check(0, "the first");
    const steps = Math.min(expected.length, STEPS);
    for (let i = 1; i < steps; i++) {
        await forgetHit(page);
        await page.click("#byte-search-next");
        await check(i, "next");
    }
    if (steps === expected.length) {
        // Round the end forward, then back from the first to the last.
        await forgetHit(page);
        await page.click("#byte-search-next");
        await check(0, "next after the last");
        await forgetHit(page);
        await page.click("#byte-search-previous");
        await check(expected.length - 1, "previous from the first");
        if (expected.length > 1) {
            await forgetHit(page);
            await page.click("#byte-search-previous");
            await check(expected.length - 2, "previous");
        }
        // Enter on the same search is the next hit, Shift+Enter the one before.
        await page.focus("#byte-search");
        await forgetHit(page);
        await page.keyboard.press("Enter");
        await check(expected.length - 1, "Enter");
        await forgetHit(page);
        await page.keyboard.down("Shift");
        await page.keyboard.press("Enter");
        await page.keyboard.up("Shift");
        await check(Math.max(0, expected.length - 2), "Shift+Enter");
    }
    return state;
}

// A sparse object file of 4 GiB and 41 MiB: a chunk whose payload runs to
// 16 bytes before 4 GiB, a second one's header there and its payload of 40
// MiB after, and 7 bytes after the last chunk; the values searched for are
// written where each window of the page's reads ends, past 4 GiB, at the
// second chunk's payload's end and in the bytes after it.
function sparseFile(file) {
    const secondAt = 2 ** 32 - 16;
    const secondSize = 40 * MiB;
    const end = secondAt + 8 + secondSize;
    const size = end + 7;
    const writes = [
        [0, [0x34, 0x12, 0, 0, ...le32(secondAt - 8)]],
        [secondAt, [0x35, 0x12, 0, 0, ...le32(secondSize)]],
        [end, [0x01, 0x35, 0x12, 0x00, 0x00, 0x02, 0x03]],
        // int32 4661, besides the second chunk's id and the bytes after it
        [100, [0x35, 0x12, 0, 0]], [2 ** 32 + WINDOW - 1, [0x35, 0x12, 0, 0]], [2 ** 32 + 20 * MiB + 3, [0x35, 0x12, 0, 0]],
        // DE AD ?? EF
        [WINDOW - 2, [0xde, 0xad, 0x01, 0xef]], [2 ** 32 - 2, [0xde, 0xad, 0x02, 0xef]], [2 ** 32 + 2 * WINDOW + 5, [0xde, 0xad, 0x03, 0xef]],
        // the text
        [2 ** 32 + 2 * WINDOW - 3, [...Buffer.from("needle")]], [3 * GiB + 7, [...Buffer.from("needle")]],
        // float32 1.5
        [2 * GiB + WINDOW - 3, [0, 0, 0xc0, 0x3f]], [2 ** 32 + 8 * MiB, [0, 0, 0xc0, 0x3f]], [end - 4, [0, 0, 0xc0, 0x3f]],
    ];
    const fd = fs.openSync(file, "w");
    try {
        fs.ftruncateSync(fd, size);
        for (const [at, bytes] of writes) fs.writeSync(fd, Buffer.from(bytes), 0, bytes.length, at);
    } finally {
        fs.closeSync(fd);
    }
    // Where each hit is, by this layout.
    const places = (offset) => {
        if (offset < 8) return `in the header of 0x1234 EOBJ_CHUNK_???, at header offset 0x${hex(offset)}`;
        if (offset < secondAt) return `in the payload of 0x1234 EOBJ_CHUNK_???, at payload offset 0x${hex(offset - 8)}`;
        if (offset < secondAt + 8) return `in the header of 0x1235 EOBJ_CHUNK_???, at header offset 0x${hex(offset - secondAt)}`;
        if (offset < end) return `in the payload of 0x1235 EOBJ_CHUNK_???, at payload offset 0x${hex(offset - secondAt - 8)}`;
        return "outside any chunk";
    };
    return places;
}

// An object file whose chunks the dump names only by labels not of four hex
// digits, or elsewhere: a version chunk too short for its label before one
// labelled, a chunk of a five-digit id and one of an eight-digit id, and in a
// member a mesh version chunk labelled before one too short. Each payload
// holds one byte A5, the only one in the file.
function unlabelledFile(file) {
    fs.writeFileSync(file, chunks(
        [0x0900, Buffer.from([0xa5])],
        [0x0900, Buffer.from([0x10, 0x00])],
        [0x12345, Buffer.from([0, 0xa5, 0, 0])],
        [0xffffff00, Buffer.from([0, 0, 0xa5])],
        [0x0910, chunks([0, chunks([0x1000, Buffer.from([0x11, 0xa5])], [0x1000, Buffer.from([0xa5])])])]));
    const member = 9 + 10 + 12 + 11 + 8; // the member's offset, after the mesh list's header
    const places = new Map([
        [8, "in the payload of 0x0900 EOBJ_CHUNK_VERSION, at payload offset 0x0"],
        [9 + 10 + 8 + 1, "in the payload of 0x12345 EOBJ_CHUNK_???, at payload offset 0x1"],
        [9 + 10 + 12 + 8 + 2, "in the payload of 0xFFFFFF00 EOBJ_CHUNK_???, at payload offset 0x2"],
        [member + 8 + 8 + 1, "in the payload of 0x1000 EMESH_CHUNK_VERSION of member 0, at payload offset 0x1"],
        [member + 8 + 10 + 8, "in the payload of 0x1000 EMESH_CHUNK_VERSION of member 0, at payload offset 0x0"],
    ]);
    return (offset) => places.get(offset) || `no hit expected at 0x${hex(offset)}`;
}

function le32(value) {
    return [value & 0xff, (value >>> 8) & 0xff, (value >>> 16) & 0xff, value >>> 24];
}

const SEARCHES = [
    { kind: "hex", typed: "DE AD ?? EF", pattern: "DE AD ?? EF" },
    { kind: "text", typed: "needle", pattern: "6E 65 65 64 6C 65" },
    { kind: "int32", typed: "4661", pattern: "35 12 00 00" },
    { kind: "float32", typed: "1.5", pattern: "00 00 C0 3F" },
];

// The searches on the samples: a hex pattern with a byte left open, a
// string, an int32 and a float each found there.
const SAMPLE_SEARCHES = {
    object: [
        { kind: "hex", typed: "00 ?? 00 00", pattern: "00 ?? 00 00" },
        { kind: "text", typed: "default", pattern: "64 65 66 61 75 6C 74" },
        { kind: "int32", typed: "1", pattern: "01 00 00 00" },
        { kind: "float32", typed: "1", pattern: "00 00 80 3F" },
    ],
    model: [
        { kind: "hex", typed: "0c 00 ?? 00 ?? 00", pattern: "0C 00 ?? 00 ?? 00" },
        { kind: "text", typed: "ww", pattern: "77 77" },
        { kind: "int32", typed: "4", pattern: "04 00 00 00" },
        { kind: "float32", typed: "0.000000", pattern: "00 00 00 00" },
    ],
};

async function checkFile(browser, origin, file, searches, options, fail) {
    const page = await browser.newPage();
    const requests = [];
    page.on("request", (request) => requests.push(request.url()));
    page.on("pageerror", (error) => fail(`page error: ${error.message}`));
    await page.goto(`${origin}/index.html`);
    await pick(page, file, null);
    await page.waitForFunction(() => document.getElementById("outline").dataset.run === document.getElementById("status").dataset.run,
        { timeout: HANG_MS, polling: 50 });
    const counts = [];
    const started = Date.now();
    const found = pythonSearch(file, searches.map((one) => one.pattern));
    counts.push(`Python ${((Date.now() - started) / 1000).toFixed(1)} s`);
    for (const [i, one] of searches.entries()) {
        if (one.keep) await page.evaluate((keep) => (byteSearch.keepHits = keep), one.keep);
        const state = await checkSearch(page, file, one, found[i], fail);
        counts.push(`${one.kind} ${one.typed}: ${found[i].length} hits, counted in ${state.seconds.toFixed(1)} s`);
        if (one.keep) await page.evaluate((keep) => (byteSearch.keepHits = keep), 1 << 16);
    }
    if (options.refusals) {
        // What cannot be searched says so, and finds nothing.
        for (const [kind, typed, words] of [["text", "5 €", /U\+20AC/], ["int8", "300", /not an int8/], ["hex", "4", /not hex bytes/]]) {
            const state = await search(page, kind, typed);
            if (state.state !== "failed" || !words.test(state.text)) fail(`${kind} ${typed}: ${state.text}`);
        }
    }
    if (options.stop) {
        // Stop while the count goes on: the hits so far stay.
        await page.select("#byte-search-kind", "text");
        await page.$eval("#byte-search", (input) => (input.value = "nowhere in the file"));
        await page.click("#byte-search-form button[type=submit]");
        await page.click("#byte-search-stop");
        const state = await page.$eval("#byte-search-status", (status) => ({ ...status.dataset, text: status.textContent }));
        if (state.state !== "stopped" || !/^Stopped after .* 0 hits of/.test(state.text)) fail(`Stop: ${state.state}: ${state.text}`);
        const hidden = await page.$eval("#byte-search-progress", (progress) => progress.hidden);
        if (!hidden) fail("Stop left the search's progress shown");
    }
    const foreign = requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith(`blob:${origin}/`));
    if (foreign.length > 0) fail(`requests beyond the page's own server: ${foreign.join(" ")}`);
    await page.close();
    return counts.join(", ");
}

// axe-core over the page with a hit shown, light and dark.
async function accessible(browser, origin, file, fail) {
    const page = await browser.newPage();
    await page.setBypassCSP(true);
    await page.goto(`${origin}/index.html`);
    await pick(page, file, null);
    await search(page, "hex", "00 ??");
    await shownHit(page, 0);
    await page.addScriptTag({ path: axePath });
    for (const scheme of ["light", "dark"]) {
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
        const violations = await page.evaluate(async () => (await axe.run(document)).violations.map((v) =>
            `${v.id}: ${v.nodes.map((node) => node.target.join(" ")).join(", ")}`));
        for (const violation of violations) fail(`axe, ${scheme}: ${violation}`);
    }
    const live = await page.$eval("#byte-search-status", (status) => `${status.getAttribute("role")} ${status.getAttribute("aria-live")}`);
    if (live !== "status polite") fail(`the search's count is not a live region: ${live}`);
    await page.close();
}

fs.mkdirSync(out, { recursive: true });
const server = await serve(site);
const origin = `http://127.0.0.1:${server.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "file-search-test-profile-"));
const browser = await launch(profile);
const sparse = path.join(out, "sparse.object");
const unlabelled = path.join(out, "unlabelled.object");
let failed = 0;
const run = async (name, body) => {
    const failures = [];
    let said = "";
    try {
        said = await body((words) => failures.push(words));
    } catch (error) {
        failures.push(`threw: ${error.stack || error}`);
    }
    console.log(`${failures.length === 0 ? "ok" : "FAILED"}: ${name}${said ? ` (${said})` : ""}`);
    for (const failure of failures.slice(0, 20)) console.log(`  ${failure}`);
    if (failures.length > 0) failed++;
};
try {
    for (const file of files)
        await run(path.basename(file), (fail) => checkFile(browser, origin, file,
            SAMPLE_SEARCHES[/\.model$/.test(file) ? "model" : "object"], { refusals: true }, fail));
    await run("a sparse file of 4 GiB and 41 MiB", async (fail) => {
        const places = sparseFile(sparse);
        // The int32's hits past the first two are found by looking on from
        // the hit shown, as past the hits the page keeps.
        const searches = SEARCHES.map((one) => ({ ...one, places, keep: one.kind === "int32" ? 2 : 0 }));
        return checkFile(browser, origin, sparse, searches, { stop: true }, fail);
    });
    await run("hits in chunks named by labels of other widths, or elsewhere", (fail) => {
        const places = unlabelledFile(unlabelled);
        return checkFile(browser, origin, unlabelled, [{ kind: "hex", typed: "A5", pattern: "A5", places }], {}, fail);
    });
    await run("axe-core, light and dark, with a hit shown", (fail) => accessible(browser, origin, files[0], fail));
} finally {
    fs.rmSync(sparse, { force: true });
    fs.rmSync(unlabelled, { force: true });
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
    server.close();
}
console.log(`${failed === 0 ? "all passed" : `${failed} failed`}`);
process.exitCode = failed === 0 ? 0 : 1;
