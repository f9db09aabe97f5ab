// The page in headless Chromium, as a person uses it: the site is served
// from 127.0.0.1 and files are picked through the file input (or dropped).
// Every request the page makes must go to the page's own server.
//   node page_test.mjs SITE NATIVE OUT BIG SKIP FILE...
// NATIVE holds the console programs and make_bench_files; OUT receives the
// downloads, the fixtures made here and screenshot.png.
//
// For each FILE: Stop early (the text so far is the dump's start, saved as
// partial), then a whole run: the lines on screen at places through the text
// and the saved text equal the console program's dump byte for byte, the
// exit status its status. Then, each in a browser of its own:
//   - the rows of the page's own checks (checkPage): file:, a folder, three
//     files dropped, the Program list, files without an extension, a user
//     string that looks like a problem line, 1,500 problem lines, search,
//     copy, the stored text removed, the dark scheme, offline, axe-core;
//   - BIG, a dump of over 1.5 GB and 35 M lines: the arrow keys around line
//     0 and line 30,000,000, Save, the saved file's hash, and the renderer's
//     and the browser's peak memory within their bounds;
//   - SKIP, a 2 GiB file read mostly by skipping: the page's time beside the
//     node runner's (printed), and the renderer's peak memory.
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawn, spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import { chunks, HANG_MS, launch as launchBrowser, peakMemory, runEnded, serve, waitForFile } from "./browser.mjs";

const [site, native, out, big, skipHeavy, ...files] = process.argv.slice(2);
// The browser's process and the renderer each stay within 300 MiB whatever
// the dump's size. The renderer holds the page, the run's worker and the
// store's worker: it measured 200 to 230 MiB at its peak for the largest
// inputs here (280 to 285 MiB for a million chunks in bytes_test.mjs), 170
// to 210 MiB with the others, where the whole text once made it 3 GiB and
// more, and the windows of the picked file left to the collector 310 to
// 370 MiB.
const BROWSER_LIMIT_MIB = 300;
const RENDERER_LIMIT_MIB = 300;
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

// The most resident memory sampled of the renderers and of the browser's
// own process.
function memory(browser) {
    return peakMemory(browser);
}

async function launch() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "page-test-profile-"));
    const downloads = fs.mkdtempSync(path.join(out, "downloads-"));
    const browser = await launchBrowser(profile, 860);
    const close = async () => {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
        fs.rmSync(downloads, { recursive: true, force: true });
    };
    return { browser, downloads, close };
}

// A page of the site, its requests watched.
async function open(browser, downloads, origin, problems) {
    const page = await browser.newPage();
    const session = await page.createCDPSession();
    await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    page.requests = [];
    page.on("request", (request) => page.requests.push(request.url()));
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    await page.goto(`${origin}/index.html`);
    return page;
}

function foreignRequests(page, origin, problems) {
    const foreign = page.requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith(`blob:${origin}/`));
    if (foreign.length > 0) problems.push(`requests beyond the page's own server: ${foreign.join(" ")}`);
}

function runNumber(page) {
    return page.$eval("#status", (status) => Number(status.dataset.run || 0));
}

// Picks `file` through the file input and waits for its run to end.
async function pick(page, file) {
    const run = await runNumber(page);
    await (await page.$("#file")).uploadFile(file);
    return runEnded(page, run);
}

// Puts the view's top at line `top` and returns the lines it then shows,
// keyed by their numbers.
async function linesAt(page, top) {
    await page.evaluate((top) => view.moveTo(top), top);
    return settledLines(page);
}

async function settledLines(page) {
    await page.waitForFunction(
        () => !view.waiting && Number(document.getElementById("lines").dataset.firstLine) === view.top,
        { timeout: HANG_MS, polling: 10 },
    );
    return page.evaluate(() => {
        const lines = document.getElementById("lines");
        const first = Number(lines.dataset.firstLine);
        return Object.fromEntries([...lines.children].map((line, i) => [first + i, line.textContent]));
    });
}

// The console program's dump of `file`, as lines.
function nativeDump(program, file) {
    const result = spawnSync(path.join(native, program), [file], { maxBuffer: 2 ** 31 });
    const lines = result.stdout.toString("latin1").split("\n");
    if (lines[lines.length - 1] === "") lines.pop();
    return { stdout: result.stdout, status: result.status, lines };
}

function compareShown(shown, expectedLines, problems) {
    for (const [number, text] of Object.entries(shown)) {
        const expected = expectedLines[number];
        if (text !== expected && !(expected && expected.length > 4096 && text.startsWith(expected.slice(0, 4096)))) {
            problems.push(`line ${Number(number) + 1} shows ${JSON.stringify(text.slice(0, 200))}, not ${JSON.stringify(String(expected).slice(0, 200))}`);
            return;
        }
    }
}

function report(name, problems, words) {
    console.log(`${problems.length === 0 ? "ok" : "FAILED"}: ${name}${words ? `: ${words}` : ""}`);
    for (const problem of problems) console.log(`  ${problem}`);
    return problems.length === 0;
}

async function checkFile(origin, file, shot) {
    const name = path.basename(file);
    const program = /\.model$/i.test(name) ? "model_dump" : "object_dump";
    const expected = nativeDump(program, file);
    const problems = [];
    const { browser, downloads, close } = await launch();
    let lineCount = 0;
    let seconds = 0;
    let peak = {};
    try {
        const page = await open(browser, downloads, origin, problems);

        // Stop, on a file long enough to stop: the run ends as stopped, and
        // Save gives the text so far as partial: the start of the dump. Stop
        // is clicked in the page as soon as the first lines are shown.
        if (expected.stdout.length > 1 << 20) {
            const clicked = page.evaluate(
                () =>
                    new Promise((resolve) => {
                        const lines = document.getElementById("lines");
                        const observer = new MutationObserver(() => {
                            if (lines.children.length === 0) return;
                            observer.disconnect();
                            document.getElementById("save").click();
                            document.getElementById("stop").click();
                            resolve();
                        });
                        observer.observe(lines, { childList: true });
                    }),
            );
            const stopped = await pick(page, file);
            await clicked;
            // Saved during the run (clicked with Stop), and after Stop: both
            // partial, and each the start of the dump.
            const partial = path.join(downloads, `${name}.partial.txt`);
            for (const when of ["during the run", "after Stop"]) {
                if (when === "after Stop") await page.click("#save");
                if (!(await waitForFile(partial, HANG_MS))) {
                    problems.push(`Save text ${when} gave no partial file`);
                    continue;
                }
                if (!expected.stdout.subarray(0, fs.statSync(partial).size).equals(fs.readFileSync(partial)))
                    problems.push(`the text saved ${when} is not the start of the dump`);
                else if (fs.statSync(partial).size === expected.stdout.length) problems.push("Stop came after the end");
                fs.rmSync(partial, { force: true });
            }
            if (stopped.state !== "stopped") problems.push(`Stop left the run ${stopped.state}`);
        }

        const started = Date.now();
        const state = await pick(page, file);
        seconds = (Date.now() - started) / 1000;
        if (state.state !== "done") problems.push(`the run ended as ${state.state}: ${state.text}`);
        if (Number(state.exit) !== expected.status)
            problems.push(`exit status ${state.exit}, the console program's ${expected.status}`);

        // Every screen where the text is short; else the first and last
        // screens and places between.
        const total = expected.lines.length;
        const rows = await page.evaluate(() => view.rows());
        const tops = [];
        if (total <= 2000) for (let top = 0; top < total; top += rows) tops.push(top);
        else for (const share of [0, 0.13, 0.5, 0.77, 1]) tops.push(Math.floor(share * total));
        const seen = new Set();
        for (const top of tops) {
            const shown = await linesAt(page, top);
            for (const number of Object.keys(shown)) seen.add(number);
            compareShown(shown, expected.lines, problems);
        }
        lineCount = seen.size;
        if (total <= 2000 && lineCount !== total) problems.push(`${lineCount} lines shown of ${total}`);

        // The problem lines listed are those the console program printed as
        // problems, here every line that starts so.
        const listed = await page.$$eval("#problem-list a", (links) => links.map((link) => link.textContent));
        const wanted = expected.lines
            .map((line, i) => [line, i])
            .filter(([line]) => /^(OBJ|OGF) parser: /.test(line))
            .map(([line, i]) => `line ${i + 1}: ${line}`);
        if (JSON.stringify(listed) !== JSON.stringify(wanted.slice(0, 100)))
            problems.push(`problems listed: ${JSON.stringify(listed.slice(0, 3))}, not ${JSON.stringify(wanted.slice(0, 3))}`);
        if (shot && wanted.length > 0) {
            await page.click("#problem-list a");
            await settledLines(page);
            await page.screenshot({ path: path.join(out, "screenshot.png"), fullPage: true });
            shot = false;
        }

        await page.click("#save");
        const saved = path.join(downloads, `${name}.txt`);
        if (!(await waitForFile(saved, HANG_MS))) problems.push("Save text gave no file");
        else if (!fs.readFileSync(saved).equals(expected.stdout)) problems.push("the saved text differs");
        foreignRequests(page, origin, problems);
        peak = memory(browser);
    } finally {
        await close();
    }
    const size = fs.statSync(file).size;
    const passed = report(name, problems,
        `${(size / 1048576).toFixed(1)} MiB, ${(expected.stdout.length / 1048576).toFixed(1)} MiB of text, ` +
        `${lineCount} lines compared on screen, ${seconds.toFixed(2)} s, ` +
        `peak memory renderer ${peak.renderer} MiB, browser ${peak.browser} MiB`);
    return { passed, shot };
}

function fixture(name, bytes) {
    const file = path.join(out, "fixtures", name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, bytes);
    return file;
}

async function shownText(page) {
    const total = await page.evaluate(() => view.total);
    const rows = await page.evaluate(() => view.rows());
    const lines = [];
    for (let top = 0; top < total; top += rows) Object.assign(lines, await linesAt(page, top));
    return lines;
}

// The page's own rows: each a name and what it found wrong.
async function checkPage(server, origin, samples) {
    const results = [];
    const row = async (name, body) => {
        if (process.env.PAGE_TEST_ROWS && !name.includes(process.env.PAGE_TEST_ROWS)) return;
        const problems = [];
        try {
            await body(problems);
        } catch (error) {
            problems.push(String(error.stack || error));
        }
        results.push(report(name, problems));
    };
    const [sampleObject, sampleModel, damaged, decodeHeavy] = samples;
    const { browser, downloads, close } = await launch();
    const pageProblems = [];
    try {
        await row("from file:, the page says why it cannot run and how to serve it", async (problems) => {
            const page = await browser.newPage();
            await page.goto(`file://${path.resolve(site, "index.html")}`);
            const words = await page.$eval("#status", (status) => status.textContent);
            if (!words.includes("python3 -m http.server --bind 127.0.0.1 --directory build/web 8000"))
                problems.push(`from file: the page says ${JSON.stringify(words)}`);
            await page.close();
        });

        const page = await open(browser, downloads, origin, pageProblems);

        await row("a folder: cannot open, status 1, as the console program", async (problems) => {
            const folder = fs.mkdtempSync(path.join(out, "folder-"));
            const state = await pick(page, folder);
            const expected = nativeDump("object_dump", folder);
            const shown = await shownText(page);
            if (Number(state.exit) !== expected.status || shown.join("\n") !== expected.lines.join("\n"))
                problems.push(`a folder gave status ${state.exit} and ${JSON.stringify(shown)}`);
            fs.rmSync(folder, { recursive: true, force: true });
        });

        // Two are compared (compare_test.mjs); of three, the first is dumped.
        await row("three files dropped: the others are said to be ignored", async (problems) => {
            const run = await runNumber(page);
            await page.evaluate((bytes) => {
                const transfer = new DataTransfer();
                transfer.items.add(new File([new Uint8Array(bytes)], "first.object"));
                transfer.items.add(new File([new Uint8Array(bytes)], "second.object"));
                transfer.items.add(new File([new Uint8Array(bytes)], "third.object"));
                document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
            }, [...fs.readFileSync(sampleObject)]);
            const state = await runEnded(page, run);
            const said = await page.$eval("#notice", (notice) => notice.textContent);
            if (!/The other 2 files are ignored/.test(said))
                problems.push(`three files: the page said ${JSON.stringify(said)}`);
            if (state.state !== "done" || !state.text.startsWith("object_dump first.object"))
                problems.push(`three files: the first was not dumped: ${state.text}`);
        });

        await row("the Program list: arrow keys choose, Enter runs", async (problems) => {
            await pick(page, sampleObject);
            const run = await runNumber(page);
            await page.focus("#program");
            await page.keyboard.press("ArrowDown");
            await page.keyboard.press("ArrowDown");
            await new Promise((resolve) => setTimeout(resolve, 500));
            if ((await runNumber(page)) !== run) problems.push("arrowing through the Program list started a run");
            const chosen = await page.$eval("#program", (select) => select.value);
            await page.keyboard.press("Enter");
            const state = await runEnded(page, run);
            if (!state.text.startsWith(`${chosen} sample.object`)) problems.push(`Enter ran ${state.text}`);
            if ((await runNumber(page)) !== run + 1) problems.push("Enter started more than one run");
            await page.select("#program", "auto");
            await runEnded(page, run + 1);
        });

        await row("files without an extension: the program from the first chunk id", async (problems) => {
            for (const [sample, program] of [[sampleObject, "object_dump"], [sampleModel, "model_dump"]]) {
                const file = fixture(path.basename(sample).replace(/\..*$/, ""), fs.readFileSync(sample));
                const state = await pick(page, file);
                const expected = nativeDump(program, file);
                if (!state.text.startsWith(`${program} `)) problems.push(`${path.basename(file)}: ${state.text}`);
                const shown = await shownText(page);
                if (shown.join("\n") !== expected.lines.join("\n")) problems.push(`${path.basename(file)}: the text differs`);
            }
        });

        await row("a user string that looks like a problem line is not listed", async (problems) => {
            const text = Buffer.from("hello\nOBJ parser: not a problem at offset 0x00000000.\n\0", "latin1");
            const file = fixture("spoof.object", chunks([0x0912, text]));
            const state = await pick(page, file);
            const expected = nativeDump("object_dump", file);
            if (!expected.lines.includes("OBJ parser: not a problem at offset 0x00000000."))
                problems.push("the fixture does not print the line");
            const listed = await page.$$eval("#problem-list li", (items) => items.length);
            const marked = await page.$$eval("#lines div.problem", (lines) => lines.length);
            if (listed !== 0 || marked !== 0 || !state.text.includes(" 0 naming a problem"))
                problems.push(`${listed} listed, ${marked} marked: ${state.text}`);
        });

        await row("1,500 problem lines: all reachable, in pages and by next/previous", async (problems) => {
            const file = fixture("problems.object", chunks(...Array.from({ length: 1500 }, () => [0x0900, Buffer.alloc(0)])));
            const state = await pick(page, file);
            const expected = nativeDump("object_dump", file);
            const wanted = expected.lines.map((line, i) => [line, i]).filter(([line]) => line.startsWith("OBJ parser: "));
            if (wanted.length !== 1500) problems.push(`the fixture prints ${wanted.length} problems`);
            if (!state.text.includes(" 1500 naming a problem")) problems.push(state.text);
            const title = await page.$eval("#problems-title", (title) => title.textContent);
            if (title !== "1500 problem lines") problems.push(`titled ${title}`);
            let listed = await page.$$eval("#problem-list a", (links) => links.map((link) => link.textContent));
            const all = [...listed];
            for (let pages = 0; pages < 20 && !(await page.$eval("#problems-later", (button) => button.disabled)); pages++) {
                const before = listed[0];
                await page.click("#problems-later");
                await page.waitForFunction((before) => document.querySelector("#problem-list a").textContent !== before,
                    { timeout: HANG_MS }, before);
                listed = await page.$$eval("#problem-list a", (links) => links.map((link) => link.textContent));
                all.push(...listed);
            }
            const wantedText = wanted.map(([line, i]) => `line ${i + 1}: ${line}`);
            if (JSON.stringify(all) !== JSON.stringify(wantedText))
                problems.push(`the pages list ${all.length} problems, ${JSON.stringify(all.slice(-1))} last`);
            // Next from the top: the first; previous from there: round to the last.
            await page.evaluate(() => view.moveTo(0));
            await page.evaluate(() => { view.current = -1; });
            for (const [button, index] of [["#problem-next", 0], ["#problem-next", 1], ["#problem-previous", 0], ["#problem-previous", 1499]]) {
                await page.click(button);
                await page.waitForFunction((line) => view.current === line, { timeout: HANG_MS }, wanted[index][1])
                    .catch(() => problems.push(`${button} did not land on line ${wanted[index][1] + 1}`));
            }
        });

        await row("search: counts as grep -c, next and previous land on the matching lines", async (problems) => {
            await pick(page, decodeHeavy);
            const expected = nativeDump("object_dump", decodeHeavy);
            for (const [term, matchCase] of [["Tmap 1", false], ["tmap 1", true], ["material_7", true]]) {
                const grep = spawnSync("grep", [matchCase ? "-c" : "-ic", "-F", "--", term], {
                    input: expected.stdout, env: { LC_ALL: "C" }, maxBuffer: 1 << 20,
                });
                const count = Number(grep.stdout.toString().trim());
                const folded = matchCase ? term : term.toLowerCase();
                const lines = [];
                expected.lines.forEach((line, i) => {
                    if ((matchCase ? line : line.toLowerCase()).includes(folded)) lines.push(i);
                });
                if (lines.length !== count) problems.push(`the test's own count of ${term} is ${lines.length}, grep's ${count}`);
                await page.evaluate((matchCase) => {
                    const box = document.getElementById("match-case");
                    if (box.checked !== matchCase) box.click();
                }, matchCase);
                await page.evaluate(() => { document.getElementById("search").value = ""; view.current = -1; view.moveTo(0); });
                await page.type("#search", term);
                await page.focus("#search");
                const before = await page.$eval("#search-status", (status) => Number(status.dataset.search || 0));
                await page.keyboard.press("Enter");
                await page.waitForFunction((before) => {
                    const status = document.getElementById("search-status");
                    return Number(status.dataset.search || 0) > before && status.dataset.done === "true";
                }, { timeout: HANG_MS, polling: 50 }, before);
                const found = Number(await page.$eval("#search-status", (status) => status.dataset.count));
                if (found !== count) problems.push(`"${term}" (match case ${matchCase}): ${found} lines, grep -c ${count}`);
                if (count === 0) continue;
                await page.waitForFunction((line) => view.current === line, { timeout: HANG_MS }, lines[0])
                    .catch(() => problems.push(`"${term}": the search did not land on line ${lines[0] + 1}`));
                for (const [key, index] of [["Enter", 1], ["Enter", 2], ["Shift+Enter", 1], ["Shift+Enter", 0], ["Shift+Enter", lines.length - 1]]) {
                    if (index >= lines.length) continue;
                    if (key === "Shift+Enter") {
                        await page.keyboard.down("Shift");
                        await page.keyboard.press("Enter");
                        await page.keyboard.up("Shift");
                    } else await page.keyboard.press("Enter");
                    await page.waitForFunction((line) => view.current === line, { timeout: HANG_MS }, lines[index])
                        .catch(() => problems.push(`"${term}": ${key} did not land on line ${lines[index] + 1}`));
                }
                const shown = await settledLines(page);
                const current = await page.evaluate(() => view.current);
                if (shown[current] !== expected.lines[current]) problems.push(`"${term}": the line landed on is not shown`);
            }
        });

        await row("go to line, and Ctrl+A then copy takes the dump, capped and said so", async (problems) => {
            const expected = nativeDump("object_dump", decodeHeavy);
            await page.$eval("#goto", (input) => { input.value = ""; });
            await page.type("#goto", "1000000");
            await page.keyboard.press("Enter");
            await page.waitForFunction(() => view.current === 999999, { timeout: HANG_MS });
            const shown = await settledLines(page);
            if (shown[999999] !== expected.lines[999999]) problems.push("go to line 1000000 does not show it");
            await page.focus("#view");
            await page.keyboard.down("Control");
            await page.keyboard.press("a");
            await page.keyboard.up("Control");
            await page.waitForFunction(() => /Ctrl\+C copies/.test(document.getElementById("notice").textContent), { timeout: HANG_MS });
            const copied = await page.evaluate(() => {
                const transfer = new DataTransfer();
                document.getElementById("view").dispatchEvent(new ClipboardEvent("copy", { clipboardData: transfer, bubbles: true, cancelable: true }));
                return { text: transfer.getData("text/plain"), notice: document.getElementById("notice").textContent };
            });
            const limit = 8 << 20;
            if (copied.text !== expected.stdout.subarray(0, limit).toString("latin1"))
                problems.push(`the copy holds ${copied.text.length} characters, not the dump's first ${limit}`);
            if (!/first 8\.0 MiB of the dump's 57\.1 MiB/.test(copied.notice)) problems.push(`the cap is said as ${JSON.stringify(copied.notice)}`);
        });

        await row("the stored text: one run's at a time, none once the page is closed", async (problems) => {
            await pick(page, sampleObject);
            const stored = () => page.evaluate(async () => {
                const names = [];
                const root = await navigator.storage.getDirectory();
                for await (const [name, handle] of root.entries()) {
                    if (handle.kind === "directory") for await (const inner of handle.keys()) names.push(`${name}/${inner}`);
                }
                return names;
            });
            await new Promise((resolve) => setTimeout(resolve, 300));
            const names = await stored();
            const runs = new Set(names.map((name) => name.replace(/\.[^/]*$/, "")));
            if (runs.size !== 1 || !names.some((name) => name.endsWith(".txt")))
                problems.push(`stored after several runs: ${JSON.stringify(names)}`);
            await page.reload();
            await page.waitForFunction(() => document.getElementById("status").dataset.state === "idle");
            await new Promise((resolve) => setTimeout(resolve, 500));
            const left = await stored();
            if (left.length !== 0) problems.push(`left after the page closed: ${JSON.stringify(left)}`);
        });

        await row("accessible: axe-core finds nothing, light and dark; the dark scheme is followed", async (problems) => {
            const audited = await browser.newPage();
            await audited.setBypassCSP(true);
            await audited.goto(`${origin}/index.html`);
            const file = fixture("damaged-copy.object", fs.readFileSync(damaged));
            await pick(audited, file);
            await audited.addScriptTag({ path: axePath });
            for (const scheme of ["light", "dark"]) {
                await audited.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
                const result = await audited.evaluate(async () => {
                    const found = await axe.run(document);
                    return found.violations.map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(" ")).join(", ")}`);
                });
                for (const violation of result) problems.push(`${scheme}: ${violation}`);
                const back = await audited.$eval("body", (body) => getComputedStyle(body).backgroundColor);
                const [r, g, b] = back.match(/\d+/g).map(Number);
                const dark = r + g + b < 3 * 80;
                if (dark !== (scheme === "dark")) problems.push(`${scheme} scheme: the page's background is ${back}`);
            }
            const live = await audited.$eval("#status", (status) => status.getAttribute("role") + " " + status.getAttribute("aria-live"));
            if (live !== "status polite") problems.push(`the run's state is not a live region: ${live}`);
            await audited.close();
        });

        await row("offline: once loaded, the page and the programs come from the service worker", async (problems) => {
            await page.evaluate(() => navigator.serviceWorker.ready);
            await page.reload();
            await page.evaluate(() => navigator.serviceWorker.ready);
            server.down = true;
            await page.reload();
            const state = await pick(page, sampleObject);
            const expected = nativeDump("object_dump", sampleObject);
            if (state.state !== "done" || (await shownText(page)).join("\n") !== expected.lines.join("\n"))
                problems.push(`offline: ${state.text}`);
            const manifest = await page.$eval("link[rel=manifest]", (link) => link.href);
            if (!manifest.endsWith("/manifest.json")) problems.push("no manifest");
            server.down = false;
        });
        foreignRequests(page, origin, pageProblems);
    } finally {
        await close();
    }
    results.push(report("the page, throughout", pageProblems));
    return results;
}

// The hash of the console program's dump, and the lines at `wanted` (a
// set of line numbers), read as it streams.
function nativeStream(program, file, wanted) {
    return new Promise((resolve) => {
        const hash = crypto.createHash("sha256");
        const lines = {};
        let number = 0;
        let rest = "";
        let bytes = 0;
        const child = spawn(path.join(native, program), [file]);
        child.stdout.on("data", (chunk) => {
            hash.update(chunk);
            bytes += chunk.length;
            const parts = (rest + chunk.toString("latin1")).split("\n");
            rest = parts.pop();
            for (const line of parts) {
                if (wanted.has(number)) lines[number] = line;
                number++;
            }
        });
        child.on("close", (status) => resolve({ sha256: hash.digest("hex"), lines, count: number + (rest ? 1 : 0), bytes, status }));
    });
}

function fileHash(file) {
    return new Promise((resolve) => {
        const hash = crypto.createHash("sha256");
        fs.createReadStream(file).on("data", (chunk) => hash.update(chunk)).on("end", () => resolve(hash.digest("hex")));
    });
}

async function pressAndCheck(page, key, expectedTop, expected, problems) {
    await page.keyboard.press(key);
    await page.waitForFunction((top) => view.top === top, { timeout: HANG_MS, polling: 5 }, expectedTop)
        .catch(() => problems.push(`${key} did not move to line ${expectedTop + 1}`));
    const shown = await settledLines(page);
    if (shown[expectedTop] !== expected.lines[expectedTop])
        problems.push(`after ${key}, line ${expectedTop + 1} shows ${JSON.stringify(shown[expectedTop])}`);
}

async function checkBig(origin, file) {
    const problems = [];
    const around = 30000000;
    const wanted = new Set();
    for (let i = 0; i < 120; i++) wanted.add(i);
    for (let i = around - 60; i < around + 120; i++) wanted.add(i);
    const expected = await nativeStream("object_dump", file, wanted);
    const { browser, downloads, close } = await launch();
    let words = "";
    try {
        const page = await open(browser, downloads, origin, problems);
        const started = Date.now();
        const state = await pick(page, file);
        const seconds = (Date.now() - started) / 1000;
        const afterRun = memory(browser);
        if (state.state !== "done" || Number(state.exit) !== expected.status) problems.push(`the run: ${state.text}`);
        if (expected.count < 35000000 || expected.bytes < 1.5e9) problems.push(`the dump is only ${expected.count} lines, ${expected.bytes} bytes`);

        // The arrow keys: one line a press, at the start and around line
        // 30,000,000; Page Down one screen.
        await page.evaluate(() => view.moveTo(0));
        await settledLines(page);
        await page.focus("#view");
        for (let top = 1; top <= 50; top++) await pressAndCheck(page, "ArrowDown", top, expected, problems);
        for (let top = 49; top >= 40; top--) await pressAndCheck(page, "ArrowUp", top, expected, problems);
        await page.$eval("#goto", (input) => { input.value = ""; });
        await page.type("#goto", String(around + 1));
        await page.keyboard.press("Enter");
        await page.waitForFunction((line) => view.current === line, { timeout: HANG_MS }, around);
        await page.focus("#view");
        const from = await page.evaluate(() => view.top);
        for (let i = 1; i <= 30; i++) await pressAndCheck(page, "ArrowDown", from + i, expected, problems);
        for (let i = 29; i >= 0; i--) await pressAndCheck(page, "ArrowUp", from + i, expected, problems);
        const rows = await page.evaluate(() => view.rows());
        await pressAndCheck(page, "PageDown", from + rows, expected, problems);
        await pressAndCheck(page, "PageUp", from, expected, problems);

        const afterKeys = memory(browser);
        // Save: the disk-backed text, whole.
        const saveStarted = Date.now();
        await page.click("#save");
        const saved = path.join(downloads, `${path.basename(file)}.txt`);
        if (!(await waitForFile(saved, HANG_MS))) problems.push("Save text gave no file");
        else {
            const hash = await fileHash(saved);
            if (hash !== expected.sha256) problems.push(`the saved text's sha256 is ${hash}, the console dump's ${expected.sha256}`);
        }
        const saveSeconds = (Date.now() - saveStarted) / 1000;
        const peak = memory(browser);
        if (peak.browser > BROWSER_LIMIT_MIB) problems.push(`the browser's peak memory is ${peak.browser} MiB`);
        if (peak.renderer > RENDERER_LIMIT_MIB) problems.push(`the renderer's peak memory is ${peak.renderer} MiB`);
        foreignRequests(page, origin, problems);
        words = `${(expected.bytes / 1e9).toFixed(2)} GB of text, ${expected.count} lines: the run ${seconds.toFixed(1)} s, ` +
            `Save ${saveSeconds.toFixed(1)} s; peak memory after the run renderer ${afterRun.renderer} MiB, browser ` +
            `${afterRun.browser} MiB; after the keys renderer ${afterKeys.renderer} MiB; after Save renderer ${peak.renderer} MiB, browser ${peak.browser} MiB`;
    } finally {
        await close();
    }
    return report(`${path.basename(file)} (arrow keys, Save, memory)`, problems, words);
}

async function checkSkipHeavy(origin, file) {
    const problems = [];
    const expected = await nativeStream("object_dump", file, new Set());
    const nodeStarted = Date.now();
    const node = spawnSync("node", [path.join(site, "dump.mjs"), "object_dump", file], { maxBuffer: 1 << 30 });
    const nodeSeconds = (Date.now() - nodeStarted) / 1000;
    const nodeHash = crypto.createHash("sha256").update(node.stdout).digest("hex");
    if (nodeHash !== expected.sha256) problems.push("the node runner's text differs");
    const { browser, downloads, close } = await launch();
    let words = "";
    try {
        const page = await open(browser, downloads, origin, problems);
        const started = Date.now();
        const state = await pick(page, file);
        const seconds = (Date.now() - started) / 1000;
        if (state.state !== "done" || Number(state.exit) !== expected.status) problems.push(`the run: ${state.text}`);
        await page.click("#save");
        const saved = path.join(downloads, `${path.basename(file)}.txt`);
        if (!(await waitForFile(saved, HANG_MS))) problems.push("Save text gave no file");
        else if ((await fileHash(saved)) !== expected.sha256) problems.push("the saved text differs");
        const peak = memory(browser);
        if (peak.renderer > RENDERER_LIMIT_MIB) problems.push(`the renderer's peak memory is ${peak.renderer} MiB`);
        words = `${(fs.statSync(file).size / 2 ** 30).toFixed(1)} GiB: the page ${seconds.toFixed(2)} s, ` +
            `the node runner ${nodeSeconds.toFixed(2)} s (${(seconds / nodeSeconds).toFixed(1)} ×); ` +
            `peak memory renderer ${peak.renderer} MiB, browser ${peak.browser} MiB`;
    } finally {
        await close();
    }
    return report(`${path.basename(file)} (skip-heavy: time beside node, memory)`, problems, words);
}

fs.mkdirSync(out, { recursive: true });
const server = await serve(site);
const origin = `http://127.0.0.1:${server.address().port}`;
const only = process.env.PAGE_TEST_ONLY || "files,page,big,skip";
const results = [];
try {
    let shot = true;
    if (only.includes("files")) {
        for (const file of files) {
            const result = await checkFile(origin, file, shot);
            shot = result.shot;
            results.push(result.passed);
        }
    }
    if (only.includes("page")) results.push(...(await checkPage(server, origin, files)));
    if (only.includes("big")) results.push(await checkBig(origin, big));
    if (only.includes("skip")) results.push(await checkSkipHeavy(origin, skipHeavy));
} finally {
    server.close();
}
const failed = results.filter((passed) => !passed).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;
