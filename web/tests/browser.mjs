// What the Chromium tests share: the site served from 127.0.0.1 and nothing
// else, the browser launched as the tests run it, a file picked through the
// page's input, the renderers' memory sampled as they run, a download awaited and a file
// of chunks made from its pieces.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import puppeteer from "puppeteer-core";

const chromium = process.env.CHROMIUM || "/usr/bin/chromium";

// How long a wait for the page may take before the test counts it as hung:
// a guard against a hang, never a measure of speed, which a test times for
// itself. DUMPERS_TEST_TIME_SCALE, as the console tests take it, stretches
// it on a slow or loaded machine.
export const HANG_MS = 900000 * Number(process.env.DUMPERS_TEST_TIME_SCALE || 1);

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".css": "text/css",
    ".wasm": "application/wasm",
    ".json": "application/manifest+json",
    ".svg": "image/svg+xml",
};

// The site's own files and nothing else; none at all while the server's
// `down` is set, as if the machine were offline. With `isolated`, each
// answer makes the page cross-origin isolated, as the site's service worker
// makes it from its second load on; without, the page is as on its first
// load from a plain server.
export function serve(site, isolated = true) {
    const server = http.createServer((request, response) => {
        if (server.down) {
            request.socket.destroy();
            return;
        }
        // A room's file by its path in the site; nothing above the site.
        const wanted = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
        const name = wanted.endsWith("/") ? `${wanted}index.html` : wanted;
        const file = path.join(site, path.normalize(name));
        if (name.split("/").includes("..") || !fs.existsSync(file) || !fs.statSync(file).isFile() || !types[path.extname(name)]) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            "Content-Type": types[path.extname(name)],
            ...(isolated ? { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" } : {}),
        });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The browser as the tests run it, its window `height` pixels high, with
// `more` switches of its own.
// Its memory is sampled from its start on (peakMemory).
export async function launch(profile, height = 760, more = []) {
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
            ...more,
        ],
        defaultViewport: { width: 1100, height },
        // A wait for the page is one call into it that lasts until what it
        // waits for is there: as long as any wait may last.
        protocolTimeout: HANG_MS,
    });
    sampleMemory(browser);
    return browser;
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

// The most resident memory of any one process of `pids`, in MiB: the larger
// of what it holds now and the peak the kernel recorded for it, which
// Chromium resets now and then during a run.
function residentMiB(pids) {
    let most = 0;
    for (const pid of pids) {
        try {
            const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
            for (const field of ["VmRSS", "VmHWM"]) {
                const match = new RegExp(`${field}:\\s+(\\d+) kB`).exec(status);
                if (match) most = Math.max(most, Number(match[1]) / 1024);
            }
        } catch {
            // ended meanwhile
        }
    }
    return most;
}

// The memory of a launched browser, sampled every SAMPLE_MS while it runs:
// the renderers' (the most any one holds) and the browser process's own.
const SAMPLE_MS = 50;
const sampled = new WeakMap();

function sampleMemory(browser) {
    const pid = browser.process().pid;
    const seen = { renderer: 0, browser: 0 };
    const sample = () => {
        seen.renderer = Math.max(seen.renderer, residentMiB(renderers(pid)));
        seen.browser = Math.max(seen.browser, residentMiB([pid]));
    };
    const timer = setInterval(sample, SAMPLE_MS);
    timer.unref();
    browser.once("disconnected", () => clearInterval(timer));
    sampled.set(browser, { seen, sample });
}

// The highest memory sampled since the browser was launched, in whole MiB:
// { renderer, browser }.
export function peakMemory(browser) {
    const { seen, sample } = sampled.get(browser);
    sample();
    return { renderer: Math.round(seen.renderer), browser: Math.round(seen.browser) };
}

// Waits until a run after run `run` is in `state`, or has ended when
// `state` is null; returns the status's data and words.
export async function runEnded(page, run, state = null) {
    await page.waitForFunction(
        (run, state) => {
            const status = document.getElementById("status");
            return Number(status.dataset.run || 0) > run &&
                (state ? status.dataset.state === state : status.dataset.state !== "running");
        },
        { timeout: HANG_MS, polling: 50 },
        run,
        state,
    );
    return page.$eval("#status", (status) => ({ ...status.dataset, text: status.textContent }));
}

// Picks `file` through the file input, and waits until its run is in
// `state`, or has ended when `state` is null.
export async function pick(page, file, state) {
    const run = await page.$eval("#status", (status) => Number(status.dataset.run || 0));
    await (await page.$("#file")).uploadFile(file);
    return runEnded(page, run, state);
}

// A download is there once its file is and Chromium's partial file is gone.
export async function waitForFile(file, timeout) {
    const until = Date.now() + timeout;
    while (Date.now() < until) {
        if (fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`)) return true;
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return false;
}

// A file of chunks from [id, payload bytes] pairs, sizes filled in.
export function chunks(...pairs) {
    return Buffer.concat(pairs.map(([id, payload]) => {
        const header = Buffer.alloc(8);
        header.writeUInt32LE(id, 0);
        header.writeUInt32LE(payload.length, 4);
        return Buffer.concat([header, payload]);
    }));
}
