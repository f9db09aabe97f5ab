// The page and the node runner beside the console program, on the bench
// files, and the page's search beside grep: medians of interleaved rounds,
// printed as one table of ratios. Run by bench/page.sh, which makes the
// files; needs the page's build and its tests' packages
// (cmake --workflow --preset web).
//   node bench/page_bench.mjs SITE PAGE_TEST NATIVE FOLDER RUNS FILE...
// PAGE_TEST is the web tests' folder (its browser.mjs and node_modules);
// FILE... are the files in FOLDER to dump. Each round runs, for each file,
// the console program, the node runner and the page once (the page timed in
// the page, from the file input's change to the run's end), and each once on
// its own start-up (the console program and the node runner on a missing
// file, the page on a file of one 4-byte chunk): the ratios are of times
// less the same round's start-up, as bench/run.sh's node row, medians of the
// rounds' ratios, with the raw ratios (start-up included) beside; then the
// search of SEARCH_TERM in the page's text of the first file, once that run
// has settled (its outline kept, its view drawn), timed in the page from
// Enter to the count, beside `LC_ALL=C grep -F -c` on the console program's
// text, the two in turn first. Where the machine's load average went above
// its cores during the rounds, a note under the table says so. With PAGE_BENCH_BEFORE
// set to another build of the site (the page as it was), each round also
// runs that page on each file, the two pages in turn first, and the table
// gives its time beside this one's. The pages are served cross-origin
// isolated, as the site's service worker serves them from their second load
// on, so that the page reads ahead of the program; `read ms` is the time
// the program spent on the picked file's bytes: its own reads, and its waits
// for the readers' where it caught up with them.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { pathToFileURL } from "node:url";

const [site, pageTest, native, folder, runsText, ...names] = process.argv.slice(2);
const runs = Number(runsText);
const SEARCH_TERM = "uv 0.5";
const { launch, pick, serve } = await import(pathToFileURL(path.join(pageTest, "browser.mjs")));

const programFor = (file) => (/\.(model|bin)$/.test(file) ? "model_dump" : "object_dump");
const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// A command's seconds, its standard output to the file `out` (or nowhere).
function seconds(command, args, out = "/dev/null") {
    const fd = fs.openSync(out, "w");
    const started = process.hrtime.bigint();
    spawnSync(command, args, { stdio: ["ignore", fd, "ignore"] });
    const taken = Number(process.hrtime.bigint() - started) / 1e9;
    fs.closeSync(fd);
    return taken;
}

// A browser with a page of `root`, served on a port of its own.
async function openSite(root) {
    const server = await serve(root);
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "page-bench-profile-"));
    const browser = await launch(profile);
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    return { server, profile, browser, page };
}
const opened = await openSite(site);
const { page } = opened;
const before = process.env.PAGE_BENCH_BEFORE ? await openSite(process.env.PAGE_BENCH_BEFORE) : null;

const files = names.map((name) => path.join(folder, name));
const missing = path.join(folder, "missing");
const tiny = path.join(folder, "start-up.model");
fs.writeFileSync(tiny, Buffer.from([1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0]));
const startUp = { console: [], node: [], page: [] };
const loads = [os.loadavg()[0]]; // the load average, at the start and each round
const times = new Map(files.map((file) => [file, { console: [], node: [], page: [], before: [], reads: [], readMs: [] }]));
startUp.before = [];

// A run of `file` in `site`: its status, and its seconds from the file
// input's change to the run's end, timed in the page (the file handed over
// by the browser's protocol, and the polling for the end, took 0.2–1.0 s
// more on a 1 GiB file).
async function timedPick(site, file) {
    await site.evaluate(() => {
        const input = document.getElementById("file");
        const status = document.getElementById("status");
        const run = Number(status.dataset.run || 0);
        window.benchRun = new Promise((resolve) => {
            let picked = 0;
            input.addEventListener("change", () => (picked = performance.now()), { capture: true, once: true });
            const watch = new MutationObserver(() => {
                if (!(picked > 0 && Number(status.dataset.run || 0) > run && status.dataset.state !== "running")) return;
                watch.disconnect();
                resolve((performance.now() - picked) / 1000);
            });
            watch.observe(status, { attributes: true });
        });
    });
    const state = await pick(site, file, null);
    return { state, seconds: await site.evaluate(() => window.benchRun) };
}

// The page before's seconds on `file`.
async function beforeSeconds(file) {
    const { state, seconds } = await timedPick(before.page, file);
    if (state.state !== "done") throw new Error(`${file} (before): ${state.text}`);
    return seconds;
}
const search = { page: [], grep: [], count: null, grepCount: null };
const text = path.join(folder, "search.txt");

// grep's count of SEARCH_TERM's lines in the console program's text, and
// its seconds.
function grepSearch() {
    const started = process.hrtime.bigint();
    const grep = spawnSync("grep", ["-F", "-c", SEARCH_TERM, text], { env: { ...process.env, LC_ALL: "C" } });
    return { seconds: Number(process.hrtime.bigint() - started) / 1e9, count: Number(grep.stdout.toString()) };
}

// The page's search of SEARCH_TERM in the text of the run just ended, and
// its seconds: from Enter to the count said, timed in the page, once the run
// has settled (its outline kept, its view drawn, two frames gone by) and the
// term is in the box, so that neither the run's end nor the typing is timed.
async function pageSearch() {
    await page.waitForFunction(() => document.getElementById("outline").dataset.run === document.getElementById("status").dataset.run &&
        !view.waiting, { timeout: 3600000, polling: 10 });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await page.$eval("#search", (input, term) => {
        input.value = term;
        input.focus();
        // The search before's status stays until this one's first answer.
        const status = document.getElementById("search-status");
        const before = Number(status.dataset.search || 0);
        window.benchSearch = new Promise((resolve) => {
            let entered = 0;
            input.addEventListener("keydown", (event) => {
                if (event.key === "Enter") entered = performance.now();
            }, { capture: true, once: true });
            const watch = new MutationObserver(() => {
                if (!(entered > 0 && Number(status.dataset.search || 0) > before && status.dataset.done === "true")) return;
                watch.disconnect();
                resolve({ seconds: (performance.now() - entered) / 1000, count: Number(status.dataset.count) });
            });
            watch.observe(status, { attributes: true });
        });
    }, SEARCH_TERM);
    await page.keyboard.press("Enter");
    return page.evaluate(() => window.benchSearch);
}
seconds(path.join(native, programFor(files[0])), [files[0]], text);
try {
    // A warm-up round, then RUNS rounds.
    for (let round = 0; round <= runs; round++) {
        for (const file of files) {
            const program = programFor(file);
            const t = times.get(file);
            const consoleSeconds = seconds(path.join(native, program), [file]);
            const nodeSeconds = seconds("node", [path.join(site, "dump.mjs"), program, file]);
            const beforeFirst = before && round % 2 === 1 ? await beforeSeconds(file) : null;
            const { state, seconds: pageSeconds } = await timedPick(page, file);
            if (state.state !== "done") throw new Error(`${file}: ${state.text}`);
            const beforeAfter = before && round % 2 === 0 ? await beforeSeconds(file) : beforeFirst;
            if (round === 0) continue;
            if (before) t.before.push(beforeAfter);
            t.console.push(consoleSeconds);
            t.node.push(nodeSeconds);
            t.page.push(pageSeconds);
            t.reads.push(Number(state.reads));
            t.readMs.push(Number(state.readMs));
        }
        loads.push(os.loadavg()[0]);
        const startUpConsole = seconds(path.join(native, "model_dump"), [missing]);
        const startUpNode = seconds("node", [path.join(site, "dump.mjs"), "model_dump", missing]);
        const startUpPage = (await timedPick(page, tiny)).seconds;
        const startUpBefore = before ? await beforeSeconds(tiny) : null;
        if (round > 0) {
            startUp.console.push(startUpConsole);
            startUp.node.push(startUpNode);
            startUp.page.push(startUpPage);
            if (before) startUp.before.push(startUpBefore);
        }
        // The search: the first file's text in the page, the same text for
        // grep, the two in turn first.
        await pick(page, files[0], null);
        const grepFirst = round % 2 === 1;
        const grep = grepFirst ? grepSearch() : null;
        const searched = await pageSearch();
        const grepAfter = grepFirst ? grep : grepSearch();
        search.count = searched.count;
        search.grepCount = grepAfter.count;
        if (round === 0) continue;
        search.page.push(searched.seconds);
        search.grep.push(grepAfter.seconds);
    }
} finally {
    for (const { browser, server, profile } of [opened, before].filter(Boolean)) {
        await browser.close();
        server.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
}

const row = (cells) => `| ${cells.map((cell, i) => String(cell)[i === 0 ? "padEnd" : "padStart"](i === 0 ? 16 : 9)).join(" | ")} |`;
// Seconds as they were, and their ratios each less the same round's
// start-up, the median of the rounds' ratios ("-" where every round's time
// is within its start-up's noise), with the raw ratios, start-up included,
// beside.
const [c0, n0, p0] = [median(startUp.console), median(startUp.node), median(startUp.page)];
const less = (a, a0, b, b0) => {
    const ratios = a.map((_, r) => [a[r] - a0[r], b[r] - b0[r]]).filter(([x, y]) => x > 0.005 && y > 0.005).map(([x, y]) => x / y);
    return ratios.length ? median(ratios).toFixed(2) : "-";
};
const raw = (a, b) => median(a.map((x, r) => x / b[r])).toFixed(2);
// The page before's columns, where it ran: its seconds and its ratio to the
// node runner's, as the page's.
const b0 = before ? median(startUp.before) : 0;
const beforeCells = (cells) => (before ? cells : []);
console.log(row(["file", "MiB", "console s", "node s", "page s", "node/con", "page/node", "raw n/c", "raw p/n", "reads",
    "read ms", ...beforeCells(["before s", "before/node"])]));
console.log(row(Array(before ? 13 : 11).fill("")).replace(/ /g, "-"));
console.log(row(["(start-up)", "0", c0.toFixed(3), n0.toFixed(3), p0.toFixed(3), "", "", "", "", "", "",
    ...beforeCells([b0.toFixed(3), ""])]));
for (const [file, t] of times) {
    const [c, n, p] = [median(t.console), median(t.node), median(t.page)];
    const b = before ? median(t.before) : 0;
    console.log(row([path.basename(file), (fs.statSync(file).size / 2 ** 20).toFixed(0), c.toFixed(3), n.toFixed(3),
        p.toFixed(3), less(t.node, startUp.node, t.console, startUp.console), less(t.page, startUp.page, t.node, startUp.node),
        raw(t.node, t.console), raw(t.page, t.node), median(t.reads), median(t.readMs).toFixed(0),
        ...beforeCells([b.toFixed(3), less(t.before, startUp.before, t.node, startUp.node)])]));
}
const cores = os.cpus().length;
const loadWords = `load average ${Math.min(...loads).toFixed(1)}–${Math.max(...loads).toFixed(1)} on ${cores} cores`;
if (Math.max(...loads) > cores)
    console.log(`note: the machine's load went above its ${cores} cores (${loadWords}): the times swing with it`);
else console.log(`(${loadWords})`);
const [s, g] = [median(search.page), median(search.grep)];
console.log(`search "${SEARCH_TERM}" in ${path.basename(files[0])}'s text (${(fs.statSync(text).size / 2 ** 20).toFixed(0)} MiB): ` +
    `the page ${s.toFixed(3)} s from Enter, ${search.count} lines; LC_ALL=C grep -F -c ${g.toFixed(3)} s, ${search.grepCount} lines; ` +
    `ratio ${raw(search.page, search.grep)}${search.count === search.grepCount ? "" : " (THE COUNTS DIFFER)"}`);
fs.rmSync(text, { force: true });
