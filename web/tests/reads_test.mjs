// How the page reads a picked file, and what it says of a run, in headless
// Chromium:
// - files of a million small chunks (a model file and an object file): the
//   saved text byte for byte the console program's, the renderer and the
//   browser's process within 300 MiB, and the page's, the node runner's and
//   the console program's times printed side by side;
// - the reads of the picked file, counted by the page, on those files and on
//   a skip-heavy one: the bytes read no more than a quarter over the bytes
//   the program asked for (its stream buffer's fills included), and one
//   window, so that no large window is read to be thrown away; on the
//   skip-heavy one, no more than a quarter over the bytes the program asked
//   for itself (the fills left out) and a first window at each place it
//   went to, so that no fill after a skip is read for bytes the walk passes
//   over;
// - a vertex-map table of tens of millions of entries: its reads as above,
//   from its two places; the progress bar never goes back, and stands no
//   further than the text kept; Stop at half gives one count of the lines
//   kept, in the status and in the progress; the text saved after it is the
//   dump's start, those lines, with the renderer and the browser's process
//   within 300 MiB;
// - a file changed, and one removed, while it is read: the run says so and
//   keeps its text so far.
// The reads and the changed files are tried twice: in a page that is
// cross-origin isolated, whose readers read ahead of the program
// (run/file_reader.js), and in one that is not, whose program reads each window
// when it needs it; a page served plainly is isolated by its service worker
// from its next load on; and a page whose readers start but never take the
// file reads for itself.
//   node reads_test.mjs SITE NATIVE OUT TABLE SKIP FILE...
// NATIVE holds the console programs; OUT receives the downloads and the
// files changed here.
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { HANG_MS, launch, peakMemory, pick, runEnded, serve, waitForFile } from "./browser.mjs";

const [site, native, out, table, skipHeavy, ...files] = process.argv.slice(2);
const LIMIT_MIB = 300;
// The largest window a read of the picked file gets, and the first at a
// place (run/program.pre.js).
const MOST_WINDOW = 4 << 20;
const FIRST_WINDOW = 4 << 10;

function programFor(file) {
    return /\.model$/i.test(file) ? "model_dump" : "object_dump";
}

function sha256(bytes) {
    return crypto.createHash("sha256").update(bytes).digest("hex");
}

// A command's standard output and its seconds.
function timed(command, args) {
    const started = process.hrtime.bigint();
    const result = spawnSync(command, args, { maxBuffer: 2 ** 31 });
    return { ...result, seconds: Number(process.hrtime.bigint() - started) / 1e9 };
}

// The site served cross-origin isolated, as its service worker serves it,
// and served plainly, as on a first load from a plain server.
const ISOLATED = "isolated";

// A browser and a page of the site, downloads into a folder of their own.
async function withPage(origin, problems, body) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "reads-test-profile-"));
    const downloads = fs.mkdtempSync(path.join(out, "downloads-"));
    const browser = await launch(profile);
    try {
        const page = await browser.newPage();
        const session = await page.createCDPSession();
        await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
        page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
        await page.goto(`${origin.url}/index.html`);
        if ((await page.evaluate(() => self.crossOriginIsolated)) !== (origin.kind === ISOLATED))
            problems.push(`the page is ${origin.kind === ISOLATED ? "not " : ""}cross-origin isolated`);
        return await body(page, browser, downloads);
    } finally {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
        fs.rmSync(downloads, { recursive: true, force: true });
    }
}

function report(name, problems, words) {
    console.log(`${problems.length === 0 ? "ok" : "FAILED"}: ${name}${words ? `: ${words}` : ""}`);
    for (const problem of problems) console.log(`  ${problem}`);
    return problems.length === 0;
}

// The reads the page counted for its last run, held against the bytes the
// program asked for.
function checkReads(state, problems) {
    const reads = {
        count: Number(state.reads), bytes: Number(state.readBytes), asked: Number(state.askedBytes), used: Number(state.usedBytes),
        places: Number(state.places), ms: Number(state.readMs),
    };
    if (!(reads.count > 0)) problems.push(`the page counted no reads (${JSON.stringify(state)})`);
    else if (reads.bytes > 1.25 * reads.asked + MOST_WINDOW)
        problems.push(`${reads.bytes} bytes read from the file where the program asked for ${reads.asked}`);
    return reads;
}

function readWords(reads) {
    return `${reads.count} reads of ${(reads.bytes / 1e6).toFixed(1)} MB for ${(reads.asked / 1e6).toFixed(1)} MB asked ` +
        `(${(reads.used / 1e6).toFixed(1)} MB without the stream buffer's fills) at ${reads.places} places, ` +
        `${reads.ms.toFixed(0)} ms in them (${(reads.ms / Math.max(1, reads.count)).toFixed(2)} ms a read)`;
}

// A whole run: the saved text against the console's, the reads, the
// memory, the times.
async function checkRun(origin, file) {
    const problems = [];
    const program = programFor(file);
    const console_ = timed(path.join(native, program), [file]);
    const node = timed("node", [path.join(site, "dump.mjs"), program, file]);
    const expected = sha256(console_.stdout);
    if (sha256(node.stdout) !== expected || node.status !== console_.status) problems.push("the node runner's text differs");
    const words = await withPage(origin, problems, async (page, browser, downloads) => {
        const started = Date.now();
        const state = await pick(page, file, null);
        const seconds = (Date.now() - started) / 1000;
        if (state.state !== "done" || Number(state.exit) !== console_.status) problems.push(`the run: ${state.text}`);
        const reads = checkReads(state, problems);
        await page.click("#save");
        const saved = path.join(downloads, `${path.basename(file)}.txt`);
        if (!(await waitForFile(saved, HANG_MS))) problems.push("Save text gave no file");
        else if (sha256(fs.readFileSync(saved)) !== expected) problems.push("the saved text differs from the console's");
        const memory = peakMemory(browser);
        if (memory.renderer > LIMIT_MIB) problems.push(`the renderer's peak memory is ${memory.renderer} MiB`);
        if (memory.browser > LIMIT_MIB) problems.push(`the browser's peak memory is ${memory.browser} MiB`);
        return `the page ${seconds.toFixed(2)} s, the node runner ${node.seconds.toFixed(2)} s, the console ` +
            `${console_.seconds.toFixed(2)} s; ${readWords(reads)}; peak memory renderer ${memory.renderer} MiB, ` +
            `browser ${memory.browser} MiB`;
    });
    return report(`${path.basename(file)} (text, reads, memory, times)`, problems, words);
}

// The progress as the page shows it, sampled in the page every few
// milliseconds from now on.
function watchProgress(page) {
    return page.evaluate(() => {
        window.progressSeen = [];
        const bar = document.getElementById("progress");
        window.progressWatch = setInterval(() => window.progressSeen.push(bar.value / bar.max), 5);
    });
}

// Where the progress went back, if it did.
async function progressFell(page) {
    const seen = await page.evaluate(() => {
        clearInterval(window.progressWatch);
        return window.progressSeen;
    });
    for (let i = 1; i < seen.length; i++) if (seen[i] < seen[i - 1]) return `from ${seen[i - 1]} to ${seen[i]}`;
    return seen.length < 10 ? `only ${seen.length} samples` : null;
}

// A long table: the progress through a whole run, then Stop part of the way.
async function checkProgress(origin, file) {
    const problems = [];
    const dump = `'${path.join(native, "object_dump")}' '${file}'`;
    const lines = Number(spawnSync("sh", ["-c", `${dump} | wc -l`]).stdout.toString());
    const words = await withPage(origin, problems, async (page, browser, downloads) => {
        await watchProgress(page);
        const state = await pick(page, file, null);
        if (state.state !== "done") problems.push(`the run: ${state.text}`);
        // A table is read from two places in turn, each through windows of
        // its own.
        const reads = checkReads(state, problems);
        const fell = await progressFell(page);
        if (fell) problems.push(`during the whole run the progress went back ${fell}`);

        // Stopped at half: the status and the progress give the same count,
        // the lines kept, and the bar stood no further than they.
        const run = Number(state.run);
        await (await page.$("#file")).uploadFile(file);
        await page.waitForFunction((run) => Number(document.getElementById("status").dataset.run) > run, {}, run);
        await watchProgress(page);
        await page.waitForFunction(() => {
            const bar = document.getElementById("progress");
            return bar.value / bar.max > 0.5;
        }, { timeout: HANG_MS, polling: 20 });
        await page.click("#stop");
        const stopped = await runEnded(page, run);
        await page.waitForFunction(() => document.getElementById("status").dataset.kept !== undefined, { timeout: HANG_MS });
        const fellBeforeStop = await progressFell(page);
        if (fellBeforeStop) problems.push(`before Stop the progress went back ${fellBeforeStop}`);
        const shown = await page.evaluate(() => ({
            status: document.getElementById("status").textContent,
            kept: Number(document.getElementById("status").dataset.kept),
            progress: document.getElementById("progress-text").textContent,
            share: document.getElementById("progress").value / document.getElementById("progress").max,
        }));
        const counts = [shown.status, shown.progress].map((words) => ((/([\d,]+) lines?\b/.exec(words) || [])[1] || "").replace(/,/g, ""));
        if (stopped.state !== "stopped") problems.push(`Stop left the run ${stopped.state}`);
        if (counts[0] !== String(shown.kept) || counts[1] !== String(shown.kept))
            problems.push(`after Stop the status says "${shown.status}", the progress "${shown.progress}": not one count, ${shown.kept}`);
        if (shown.share > shown.kept / lines + 0.05)
            problems.push(`the bar stood at ${shown.share.toFixed(3)} with ${shown.kept} of ${lines} lines kept`);

        // The text so far, saved: the dump's first lines, as many as kept.
        await page.click("#save");
        const saved = path.join(downloads, `${path.basename(file)}.partial.txt`);
        let savedWords = "gave no file";
        if (!(await waitForFile(saved, HANG_MS))) {
            problems.push("Save text after Stop gave no file");
        } else {
            const size = fs.statSync(saved).size;
            const first = (command) => spawnSync("sh", ["-c", command]).stdout.toString().split(" ")[0];
            const start = first(`${dump} | head -c ${size} | sha256sum`);
            const savedLines = Number(first(`awk 'END { print NR }' '${saved}'`)); // a last line without its end too
            if (first(`sha256sum '${saved}'`) !== start || savedLines !== shown.kept)
                problems.push(`the text saved after Stop (${savedLines} lines) is not the dump's first ${shown.kept} lines`);
            savedWords = `${(size / 1e6).toFixed(0)} MB saved`;
        }
        const memory = peakMemory(browser);
        if (memory.renderer > LIMIT_MIB) problems.push(`the renderer's peak memory is ${memory.renderer} MiB`);
        if (memory.browser > LIMIT_MIB) problems.push(`the browser's peak memory is ${memory.browser} MiB`);
        return `the whole run ${readWords(reads)}; stopped at ${shown.share.toFixed(3)} of the file with ${shown.kept} ` +
            `of ${lines} lines kept, ${savedWords} after; peak memory renderer ${memory.renderer} MiB, browser ${memory.browser} MiB`;
    });
    return report(`${path.basename(file)} (progress, Stop, Save)`, problems, words);
}

// The file changed, or removed, part of the way through its run.
async function checkChanged(origin, source) {
    const results = [];
    const cases = [
        ["changed", (file) => fs.writeFileSync(file, fs.readFileSync(source).subarray(0, 1000))],
        ["removed", (file) => fs.rmSync(file)],
    ];
    for (const [what, change] of cases) {
        const problems = [];
        const name = `${what}.object`;
        const file = path.join(out, name);
        // Long enough that its reads go on while it is changed: the small
        // chunks several times over.
        const bytes = fs.readFileSync(source);
        fs.writeFileSync(file, Buffer.concat([bytes, ...Array(5).fill(bytes.subarray(8))]));
        const words = await withPage(origin, problems, async (page) => {
            const run = await page.$eval("#status", (status) => Number(status.dataset.run || 0));
            await (await page.$("#file")).uploadFile(file);
            await page.waitForFunction(() => /[1-9][\d,]* lines? kept/.test(document.getElementById("progress-text").textContent),
                { timeout: HANG_MS, polling: 10 });
            change(file);
            const state = await runEnded(page, run);
            const expected = `${name} changed or can no longer be read; the text so far is kept.`;
            if (state.state !== "failed" || state.text !== expected) problems.push(`the run ended ${state.state}: "${state.text}"`);
            const shown = await page.waitForFunction(() => document.getElementById("lines").children.length > 0, { timeout: HANG_MS })
                .then(() => true, () => false);
            if (!shown) problems.push("no text is shown");
            return state.text;
        });
        fs.rmSync(file, { force: true });
        results.push(report(`a file ${what} during its run (${origin.kind})`, problems, words));
    }
    return results;
}

// A page served without isolation, loaded again once its service worker is
// there: isolated, and its run reads ahead.
async function checkServiceWorkerIsolates(origin, file) {
    const problems = [];
    const words = await withPage(origin, problems, async (page) => {
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.reload();
        if (!(await page.evaluate(() => self.crossOriginIsolated))) problems.push("the page loaded again is not isolated");
        const state = await pick(page, file, null);
        if (state.state !== "done") problems.push(`the run: ${state.text}`);
        return readWords(checkReads(state, problems));
    });
    return report("a plain server's page, loaded again through its service worker, is isolated", problems, words);
}

// The site with readers that start and say so, but never take the file: the
// run reads for itself once it has waited for them.
async function checkReadersSilent(file) {
    const problems = [];
    const silentSite = path.join(out, "silent-readers-site");
    fs.rmSync(silentSite, { recursive: true, force: true });
    fs.cpSync(site, silentSite, { recursive: true });
    fs.writeFileSync(path.join(silentSite, "run", "file_reader.js"), 'postMessage("there");\n');
    const server = await serve(silentSite, true);
    try {
        const origin = { url: `http://127.0.0.1:${server.address().port}`, kind: ISOLATED };
        const words = await withPage(origin, problems, async (page) => {
            const state = await pick(page, file, null);
            if (state.state !== "done") problems.push(`the run: ${state.text}`);
            return readWords(checkReads(state, problems));
        });
        return report("readers that never take the file: the run reads for itself", problems, words);
    } finally {
        server.close();
        fs.rmSync(silentSite, { recursive: true, force: true });
    }
}

// The reads of a file read mostly by skipping.
async function checkSkipReads(origin, file) {
    const problems = [];
    const words = await withPage(origin, problems, async (page) => {
        const started = Date.now();
        const state = await pick(page, file, null);
        const seconds = (Date.now() - started) / 1000;
        if (state.state !== "done") problems.push(`the run: ${state.text}`);
        const reads = checkReads(state, problems);
        // Nothing read past what the walk asked for but a small window at
        // each place.
        const most = 1.25 * (reads.used + FIRST_WINDOW * reads.places);
        if (!(reads.places > 0) || reads.bytes > most)
            problems.push(`${reads.bytes} bytes read where the program itself asked for ${reads.used} at ${reads.places} places`);
        return `the page ${seconds.toFixed(2)} s; ${readWords(reads)}`;
    });
    return report(`${path.basename(file)} (reads, ${origin.kind})`, problems, words);
}

fs.mkdirSync(out, { recursive: true });
const servers = [await serve(site, true), await serve(site, false)];
const [isolated, plain] = servers.map((server, i) => ({
    url: `http://127.0.0.1:${server.address().port}`,
    kind: i === 0 ? ISOLATED : "not isolated",
}));
const only = process.env.READS_TEST_ONLY || "runs,skip,changed,progress,isolation";
const results = [];
try {
    if (only.includes("runs")) for (const file of files) results.push(await checkRun(isolated, file));
    for (const origin of [isolated, plain]) {
        if (only.includes("skip")) results.push(await checkSkipReads(origin, skipHeavy));
        if (only.includes("changed")) results.push(...(await checkChanged(origin, files.find((file) => file.endsWith(".object")))));
    }
    if (only.includes("progress")) results.push(await checkProgress(isolated, table));
    if (only.includes("isolation")) {
        results.push(await checkServiceWorkerIsolates(plain, files[0]));
        results.push(await checkReadersSilent(files[0]));
    }
} finally {
    for (const server of servers) server.close();
}
const failed = results.filter((passed) => !passed).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;
