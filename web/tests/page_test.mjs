// The page in headless Chromium, as a person uses it: the site is served
// from 127.0.0.1, each file is picked through the file input, and once the
// run has ended the text shown on screen and the text saved by "Save text"
// are compared with the console program's dump, byte for byte, and the exit
// status with its status. Every request the page makes must go to the
// page's own server. For each file it prints the time the page took and the
// tab's peak memory (the renderer's peak resident set).
//   node page_test.mjs SITE NATIVE OUT FILE...
// NATIVE holds the console programs; OUT receives the downloads and
// screenshot.png, taken of the first file that has a problem line.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import puppeteer from "puppeteer-core";

const [site, native, out, ...files] = process.argv.slice(2);
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".css": "text/css",
    ".wasm": "application/wasm",
};

// The site's own files and nothing else.
function serve() {
    const server = http.createServer((request, response) => {
        const name = path.basename(new URL(request.url, "http://127.0.0.1").pathname) || "index.html";
        const file = path.join(site, name);
        if (!fs.existsSync(file) || !types[path.extname(name)]) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { "Content-Type": types[path.extname(name)] });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The renderers among the browser's descendants, by their process ids.
function renderers(browserPid) {
    const parents = new Map();
    for (const entry of fs.readdirSync("/proc")) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
            parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
        } catch {
            // ended meanwhile
        }
    }
    const found = [];
    for (const pid of parents.keys()) {
        let ancestor = parents.get(pid);
        while (ancestor && ancestor !== browserPid) ancestor = parents.get(ancestor);
        if (!ancestor) continue;
        try {
            if (fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) found.push(pid);
        } catch {
            // ended meanwhile
        }
    }
    return found;
}

function peakMemoryMiB(pids) {
    let peak = 0;
    for (const pid of pids) {
        try {
            const match = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
            if (match) peak = Math.max(peak, Number(match[1]) / 1024);
        } catch {
            // ended meanwhile
        }
    }
    return Math.round(peak);
}

// The lines the view shows at every scroll position in `positions` (all of
// them when null), keyed by their line numbers.
async function shownLines(page, positions) {
    return page.evaluate((positions) => {
        const view = document.getElementById("view");
        const lines = document.getElementById("lines");
        const shown = {};
        const look = (top) => {
            view.scrollTop = top;
            view.dispatchEvent(new Event("scroll"));
            const first = Number(lines.dataset.firstLine);
            [...lines.children].forEach((line, i) => {
                shown[first + i] = line.textContent;
            });
        };
        if (positions) {
            for (const fraction of positions) look(fraction * (view.scrollHeight - view.clientHeight));
        } else {
            for (let top = 0; ; top += view.clientHeight - 16) {
                look(top);
                if (top >= view.scrollHeight - view.clientHeight) break;
            }
        }
        return shown;
    }, positions);
}

async function waitForFile(file, timeout) {
    const until = Date.now() + timeout;
    while (Date.now() < until) {
        if (fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`)) return true;
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return false;
}

// Picks `file` through the file input, and waits until its run is in
// `state`, or has ended when `state` is null.
async function pick(page, file, state) {
    const run = await page.$eval("#status", (status) => Number(status.dataset.run || 0));
    await (await page.$("#file")).uploadFile(file);
    await page.waitForFunction(
        (run, state) => {
            const status = document.getElementById("status");
            return Number(status.dataset.run || 0) > run &&
                (state ? status.dataset.state === state : status.dataset.state !== "running");
        },
        { timeout: 600000, polling: 50 },
        run,
        state,
    );
}

async function check(origin, file, screenshot) {
    const name = path.basename(file);
    const program = /\.model$/i.test(name) ? "model_dump" : "object_dump";
    const expected = spawnSync(path.join(native, program), [file], { maxBuffer: 2 ** 31 });
    const expectedLines = expected.stdout.toString("latin1").split("\n");
    if (expectedLines[expectedLines.length - 1] === "") expectedLines.pop();
    const problems = [];

    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "page-test-profile-"));
    const downloads = fs.mkdtempSync(path.join(out, "downloads-"));
    const browser = await puppeteer.launch({
        executablePath: chromium,
        userDataDir: profile,
        headless: true,
        args: [
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-dev-shm-usage",
        ],
        defaultViewport: { width: 1100, height: 760 },
    });
    try {
        const page = await browser.newPage();
        const session = await page.createCDPSession();
        await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
        const requests = [];
        page.on("request", (request) => requests.push(request.url()));
        page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
        await page.goto(`${origin}/index.html`);

        // Stop, on a file long enough to stop: the run ends as stopped, and
        // the text so far is the start of the dump. Stop is clicked in the
        // page as soon as the first lines are shown: from here, the click
        // could come after the end.
        if (expected.stdout.length > 1 << 20) {
            const clicked = page.evaluate(
                () =>
                    new Promise((resolve) => {
                        const lines = document.getElementById("lines");
                        const observer = new MutationObserver(() => {
                            if (lines.children.length === 0) return;
                            observer.disconnect();
                            document.getElementById("stop").click();
                            resolve();
                        });
                        observer.observe(lines, { childList: true });
                    }),
            );
            await pick(page, file, null);
            await clicked;
            const stopped = await page.$eval("#status", (status) => status.dataset.state);
            await page.click("#save");
            const partial = path.join(downloads, `${name}.txt`);
            if (stopped !== "stopped") problems.push(`Stop left the run ${stopped}`);
            else if (!(await waitForFile(partial, 120000))) problems.push("Save text gave no file after Stop");
            else if (!expected.stdout.subarray(0, fs.statSync(partial).size).equals(fs.readFileSync(partial)))
                problems.push("the text saved after Stop is not the start of the dump");
            else if (fs.statSync(partial).size === expected.stdout.length)
                problems.push("Stop came after the end");
            fs.rmSync(partial, { force: true });
        }

        const started = Date.now();
        await pick(page, file, null);
        const seconds = (Date.now() - started) / 1000;
        const state = await page.$eval("#status", (status) => ({ ...status.dataset, text: status.textContent }));
        const memory = peakMemoryMiB(renderers(browser.process().pid));
        if (state.state !== "done") problems.push(`the run ended as ${state.state}: ${state.text}`);
        if (Number(state.exit) !== expected.status)
            problems.push(`exit status ${state.exit}, the console program's ${expected.status}`);

        // The whole text where it is short; else its first and last screens
        // and places between.
        const whole = expectedLines.length <= 20000;
        const shown = await shownLines(page, whole ? null : [0, 0.13, 0.5, 0.77, 0.999, 1]);
        const numbers = Object.keys(shown).map(Number);
        if (whole && numbers.length !== expectedLines.length)
            problems.push(`${numbers.length} lines shown of ${expectedLines.length}`);
        for (const number of numbers) {
            if (shown[number] !== expectedLines[number]) {
                problems.push(`line ${number + 1} shows ${JSON.stringify(shown[number])}, not ${JSON.stringify(expectedLines[number])}`);
                break;
            }
        }
        if (screenshot && (await page.$(".problem"))) {
            await page.evaluate(() => {
                const view = document.getElementById("view");
                view.scrollTop = view.scrollHeight;
                view.dispatchEvent(new Event("scroll"));
            });
            await page.screenshot({ path: path.join(out, "screenshot.png") });
            screenshot = false;
        }

        await page.click("#save");
        const saved = path.join(downloads, `${name}.txt`);
        if (!(await waitForFile(saved, 120000))) problems.push("Save text gave no file");
        else if (!fs.readFileSync(saved).equals(expected.stdout)) problems.push("the saved text differs");

        const foreign = requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith(`blob:${origin}/`));
        if (foreign.length > 0) problems.push(`requests beyond the page's own server: ${foreign.join(" ")}`);

        const size = fs.statSync(file).size;
        console.log(
            `${problems.length === 0 ? "ok" : "FAILED"}: ${name} (${(size / 1048576).toFixed(1)} MiB, ` +
            `${(expected.stdout.length / 1048576).toFixed(1)} MiB of text, ${numbers.length} lines compared on screen): ` +
            `${seconds.toFixed(2)} s, ${(size / 1e6 / seconds).toFixed(0)} MB/s, tab peak memory ${memory} MiB`,
        );
        for (const problem of problems) console.log(`  ${problem}`);
    } finally {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
        fs.rmSync(downloads, { recursive: true, force: true });
    }
    return { passed: problems.length === 0, screenshot };
}

fs.mkdirSync(out, { recursive: true });
const server = await serve();
const origin = `http://127.0.0.1:${server.address().port}`;
let passed = 0;
let failed = 0;
let screenshot = true;
try {
    for (const file of files) {
        const result = await check(origin, file, screenshot);
        screenshot = result.screenshot;
        if (result.passed) passed++;
        else failed++;
    }
} finally {
    server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;
