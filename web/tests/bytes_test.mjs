// The outline and the bytes pane in headless Chromium, against the console
// program's dump of each file:
// - the outline's nodes, paged through with the keyboard, are the dump's
//   header lines in order, each with its id, size, name and line;
// - the bytes pane at each header's offset, typed in the offset box, shows in
//   its first 8 bytes the id and size the header line prints, marked as that
//   chunk's header, and its payload after them; a click on a node and on a
//   header line open there too;
// - each problem line's "show bytes" opens at the offset the line names;
// - the values under the cursor are those of this test's own decoder.
// Then a file with a member passed over, and a file of a million chunks: its outline's last node, and the peak
// memory of the renderer and of the browser's process within page_test.mjs's
// bounds.
//   node bytes_test.mjs SITE NATIVE OUT FILE...
// OUT receives the million-chunk file and bytes.png, taken at the first
// problem's bytes.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { HANG_MS, launch, peakMemory, pick, serve } from "./browser.mjs";

const [site, native, out, ...files] = process.argv.slice(2);
const HEADER = /^(Chunk #|--> SubChunk #|----> SubChunk #):0x([0-9A-F]{8}), size is 0x([0-9A-F]{8}) \((\d+)\)$/;
const LABEL = /^ [*+] 0x[0-9A-F]{4} ([A-Z0-9_?]+)/;
const PROBLEM = /^(OBJ|OGF) parser: /;
const PLACE = / at offset 0x([0-9A-F]{8})/;
// The browser's process and the renderer (the page and its workers) within
// 300 MiB, as in page_test.mjs, a million chunks included: the store's
// worker keeps their marks in the buffers they came in, not in an array
// grown mark by mark.
const BROWSER_LIMIT_MIB = 300;
const RENDERER_LIMIT_MIB = 300;

// What the dump says of its header and problem lines. Whether a member is
// passed over follows the walk's rule: a member is walked when its number is
// the count of members walked before it.
function expectedOf(lines) {
    const headers = [];
    const problems = [];
    let walked = 0;
    lines.forEach((line, number) => {
        const header = HEADER.exec(line);
        if (header) {
            const depth = ["Chunk #", "--> SubChunk #", "----> SubChunk #"].indexOf(header[1]);
            const id = parseInt(header[2], 16);
            const skipped = depth === 1 && id !== walked;
            if (depth === 1 && !skipped) walked++;
            const name = LABEL.exec(lines[number + 1] || "");
            const text = `${depth === 1 ? "Member" : "Chunk"} 0x${header[2]}${name ? ` ${name[1]}` : ""}, ` +
                `${header[4]} bytes${skipped ? ", skipped" : ""}`;
            headers.push({ line: number, id, size: parseInt(header[3], 16), text });
        } else if (PROBLEM.test(line)) {
            const place = PLACE.exec(line);
            problems.push({ line: number, offset: place ? parseInt(place[1], 16) : null });
        }
    });
    return { headers, problems };
}

// "%f" of a float widened to double, worked out apart from the page's code:
// toFixed is exact but rounds a tie up, where printf rounds it to even; a tie
// shows in the exact decimals as a 5 with nothing after it, which 20 decimals
// show for every float of 5e-7 and more (below, nothing rounds to a tie).
function printedFloat(bits) {
    const view = new DataView(new ArrayBuffer(4));
    view.setUint32(0, bits);
    const x = view.getFloat32(0);
    const sign = bits >>> 31 ? "-" : "";
    if (Number.isNaN(x)) return `${sign}nan`;
    if (!Number.isFinite(x)) return `${sign}inf`;
    const magnitude = Math.abs(x);
    if (magnitude >= 1e21) return `${sign}${BigInt(magnitude)}.000000`;
    const exact = magnitude.toFixed(20);
    const point = exact.indexOf(".");
    const truncated = exact.slice(0, point + 7);
    const tie = /^50*$/.test(exact.slice(point + 7));
    if (tie && Number(truncated.slice(-1)) % 2 === 0) return sign + truncated;
    return sign + magnitude.toFixed(6);
}

// The values at `at` of the file's bytes, as the page names them.
function expectedValues(bytes, at) {
    const after = bytes.subarray(at, at + 257);
    const view = new DataView(after.buffer, after.byteOffset, after.byteLength);
    const past = "past the end of the file";
    const zero = after.indexOf(0);
    const text = JSON.stringify(Buffer.from(after.subarray(0, zero >= 0 ? zero : Math.min(256, after.length))).toString("latin1"));
    const end = zero >= 0 ? "" : after.length > 256 ? " … (the first 256 bytes: no zero byte among them)"
        : " (the file ends before a zero byte)";
    return {
        int8: after.length >= 1 ? String(view.getInt8(0)) : past,
        uint8: after.length >= 1 ? String(view.getUint8(0)) : past,
        int16: after.length >= 2 ? String(view.getInt16(0, true)) : past,
        uint16: after.length >= 2 ? String(view.getUint16(0, true)) : past,
        int32: after.length >= 4 ? String(view.getInt32(0, true)) : past,
        uint32: after.length >= 4 ? String(view.getUint32(0, true)) : past,
        float32: after.length >= 4 ? printedFloat(view.getUint32(0, true)) : past,
        string: text + end,
    };
}

// The page, once the outline of its run has every node.
async function waitForOutline(page) {
    await page.waitForFunction(() => {
        const outline = document.getElementById("outline");
        return outline.dataset.run === document.getElementById("status").dataset.run;
    }, { timeout: HANG_MS, polling: 50 });
}

// The tree's nodes, from Home, a screen at a time with PageDown, as their
// data and text: `limit` nodes at most.
async function outlineNodes(page, limit) {
    await page.focus("#outline");
    await page.keyboard.press("Home");
    const nodes = new Map();
    for (;;) {
        await page.waitForFunction(() => !document.querySelector("#outline [role=treeitem]:not([hidden])") ||
            document.querySelector("#outline [role=treeitem][aria-selected=true]"), { timeout: HANG_MS, polling: 20 });
        const shown = await page.$$eval("#outline [role=treeitem]:not([hidden])", (items) =>
            items.map((item) => ({ index: Number(item.dataset.index), line: Number(item.dataset.line),
                offset: Number(item.dataset.offset), id: Number(item.dataset.id), size: Number(item.dataset.size),
                level: Number(item.getAttribute("aria-level")), text: item.textContent.replace(/^[▸▾]/, "") })));
        for (const node of shown) nodes.set(node.index, node);
        const { top, count } = await page.$eval("#outline", (tree) => ({ top: tree.dataset.top, count: Number(tree.dataset.count) }));
        if (nodes.size >= Math.min(limit, count) || shown.length === 0 || shown[shown.length - 1].index === count - 1) break;
        await page.keyboard.press("PageDown");
        await page.waitForFunction((top) => document.getElementById("outline").dataset.top !== top, { timeout: HANG_MS, polling: 20 }, top);
    }
    return [...nodes.values()].sort((a, b) => a.index - b.index);
}

// The bytes pane once it shows `selected`: the first 8 bytes from there as
// hex, their titles, the class of the byte after them, and the values.
async function paneAt(page, selected) {
    await page.waitForFunction((selected) => document.getElementById("bytes-grid").dataset.selected === String(selected),
        { timeout: HANG_MS, polling: 20 }, selected);
    return page.evaluate((selected) => {
        const cell = (at) => document.querySelector(`#bytes-grid .hex[data-at="${at}"]`);
        const header = [];
        for (let at = selected; at < selected + 8 && cell(at); at++) header.push(cell(at));
        const values = {};
        for (const value of document.querySelectorAll("#cursor-values dd")) values[value.dataset.value] = value.textContent;
        return {
            hex: header.map((c) => c.textContent).join(""),
            titles: header.map((c) => c.title),
            after: cell(selected + 8) ? cell(selected + 8).className : null,
            opened: Number(document.getElementById("bytes-grid").dataset.opened),
            values,
        };
    }, selected);
}

function little(hex, from) {
    return Buffer.from(hex.slice(from, from + 8), "hex").readUInt32LE(0);
}

// Forgets what the pane shows, so that paneAt waits for what comes next.
async function forgetSelection(page) {
    await page.$eval("#bytes-grid", (grid) => (grid.dataset.selected = ""));
}

async function typeOffset(page, text) {
    await forgetSelection(page);
    await page.$eval("#offset", (input) => (input.value = ""));
    await page.type("#offset", text);
    await page.click("#bytes-form button");
}

async function check(origin, file, options) {
    const name = path.basename(file);
    const program = /\.model$/i.test(name) ? "model_dump" : "object_dump";
    const dump = spawnSync(path.join(native, program), [file], { maxBuffer: 2 ** 31 }).stdout.toString("latin1");
    const lines = dump.split("\n");
    const { headers, problems } = expectedOf(lines);
    const bytes = fs.readFileSync(file);
    const failures = [];
    const fail = (words) => failures.push(words);

    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "bytes-test-profile-"));
    const browser = await launch(profile);
    try {
        const page = await browser.newPage();
        page.on("pageerror", (error) => fail(`page error: ${error.message}`));
        await page.goto(`${origin}/index.html`);
        const started = Date.now();
        await pick(page, file, null);
        await waitForOutline(page);
        const seconds = (Date.now() - started) / 1000;

        // The nodes, in order.
        const count = await page.$eval("#outline", (tree) => Number(tree.dataset.count));
        if (count !== headers.length) fail(`the outline has ${count} nodes, the dump ${headers.length} header lines`);
        const nodes = await outlineNodes(page, options.nodes);
        nodes.forEach((node) => {
            const header = headers[node.index];
            const got = `line ${node.line + 1}: ${node.text}`;
            const expected = header && `line ${header.line + 1}: ${header.text}`;
            if (got !== expected && failures.length < 5) fail(`node ${node.index} is ${got}, not ${expected}`);
        });

        if (nodes.length < count) {
            await page.keyboard.press("End");
            await page.waitForFunction((last) => document.querySelector(`#outline [data-index="${last}"][aria-selected=true]`),
                { timeout: HANG_MS, polling: 20 }, count - 1);
            const last = await page.$eval(`#outline [data-index="${count - 1}"]`, (item) =>
                `line ${Number(item.dataset.line) + 1}: ${item.textContent.replace(/^[▸▾]/, "")}`);
            const header = headers[headers.length - 1];
            if (last !== `line ${header.line + 1}: ${header.text}`) fail(`the last node is ${last}, not ${header.text}`);
        }

        // Each header's bytes, at its offset typed in the box.
        const checked = headers.length <= options.headers ? headers.map((h, i) => i)
            : [0, 1, 2, headers.length - 2, headers.length - 1];
        for (const i of checked) {
            const node = nodes.find((n) => n.index === i) || (await page.evaluate((i) => askStore({ type: "outline", from: i, n: 1 }), i))[0];
            const header = headers[i];
            await typeOffset(page, `0x${node.offset.toString(16)}`);
            const shown = await paneAt(page, node.offset);
            const label = `${header.text.startsWith("Member") ? "member" : "chunk"} 0x${header.id.toString(16).toUpperCase().padStart(8, "0")} (line ${header.line + 1})`;
            if (shown.hex.length !== 16 || little(shown.hex, 0) !== header.id || little(shown.hex, 8) !== header.size)
                fail(`at 0x${node.offset.toString(16)} the pane shows ${shown.hex}, not line ${header.line + 1}'s id and size`);
            else if (!shown.titles.every((title) => title.endsWith(`header of ${label}`)))
                fail(`the header bytes at 0x${node.offset.toString(16)} say ${shown.titles[0]}, not ${label}'s`);
            else if (header.size > 0 && node.offset + 8 < bytes.length && shown.after !== "hex payload")
                fail(`the byte after the header at 0x${node.offset.toString(16)} is ${shown.after}, not its payload`);
            for (const at of [node.offset, node.offset + 4, node.offset + 8]) {
                if (at >= bytes.length) continue;
                await page.evaluate((at) => bytesPane.select(at), at);
                const values = (await paneAt(page, at)).values;
                const expected = expectedValues(bytes, at);
                if (JSON.stringify(values) !== JSON.stringify(expected))
                    fail(`values at 0x${at.toString(16)}: ${JSON.stringify(values)}, not ${JSON.stringify(expected)}`);
            }
            if (failures.length > 5) break;
        }

        // A click on a node and on a header line: the pane at its offset, the
        // text at its line.
        if (nodes.length > 2) {
            const node = nodes[nodes.length > 5 ? 5 : 1];
            await page.focus("#outline");
            await page.keyboard.press("Home");
            await page.waitForSelector(`#outline [data-index="${node.index}"]:not([hidden])`);
            await forgetSelection(page);
            await page.click(`#outline [data-index="${node.index}"]`);
            if ((await paneAt(page, node.offset)).opened !== node.offset) fail(`a click on node ${node.index} opened elsewhere`);
            const onScreen = await page.waitForFunction((line) => {
                const lines = document.getElementById("lines");
                const first = Number(lines.dataset.firstLine);
                return line >= first && line < first + lines.children.length;
            }, { timeout: HANG_MS, polling: 20 }, node.line).then(() => true, () => false);
            if (!onScreen) fail(`a click on node ${node.index} did not show line ${node.line + 1}`);
            const first = await page.$eval("#lines", (lines) => Number(lines.dataset.firstLine));
            await forgetSelection(page);
            await page.click(`#lines > div:nth-child(${node.line - first + 1})`);
            if ((await paneAt(page, node.offset)).opened !== node.offset) fail("a click on a header line opened elsewhere");
            // The keyboard moves the selection, and the values follow.
            await page.focus("#bytes-grid");
            for (const key of ["ArrowRight", "ArrowRight", "ArrowDown"]) await page.keyboard.press(key);
            const moved = Math.min(node.offset + 18, bytes.length - 1);
            const values = (await paneAt(page, moved)).values;
            if (JSON.stringify(values) !== JSON.stringify(expectedValues(bytes, moved)))
                fail(`values after the arrow keys at 0x${moved.toString(16)} are not the decoder's`);
        }

        // Each problem's bytes.
        const listed = await page.$$eval("#problem-list button", (buttons) => buttons.map((b) => Number(b.dataset.offset)));
        const placed = problems.filter((p) => p.offset !== null).map((p) => p.offset);
        if (JSON.stringify(listed) !== JSON.stringify(placed.slice(0, listed.length)) || (placed.length > 0) !== (listed.length > 0))
            fail(`the problems' "show bytes" go to ${listed}, the lines name ${placed}`);
        for (let i = 0; i < Math.min(listed.length, 20); i++) {
            await forgetSelection(page);
            await page.click(`#problem-list li:nth-child(${i + 1}) button`);
            const at = Math.min(listed[i], bytes.length - 1);
            const shown = await paneAt(page, at);
            if (shown.opened !== listed[i]) fail(`"show bytes" of problem ${i + 1} opened at ${shown.opened}, not ${listed[i]}`);
            if (JSON.stringify(shown.values) !== JSON.stringify(expectedValues(bytes, at)))
                fail(`values at problem ${i + 1}'s offset are not the decoder's`);
        }
        if (listed.length > 0 && options.screenshot) {
            await page.click("#problem-list li:first-child button");
            await paneAt(page, Math.min(listed[0], bytes.length - 1));
            // From the problems to the values under the cursor.
            const top = await page.$eval("#problems", (element) => element.getBoundingClientRect().top + scrollY);
            const bottom = await page.$eval("#bytes-panes", (element) => element.getBoundingClientRect().bottom + scrollY);
            await page.screenshot({ path: path.join(out, "bytes.png"), clip: { x: 0, y: top - 8, width: 1100, height: bottom - top + 16 }, captureBeyondViewport: true });
            options.screenshot = false;
        }

        const { renderer: memory, browser: browserMemory } = peakMemory(browser);
        if (options.memoryTarget && memory > RENDERER_LIMIT_MIB) fail(`the renderer's peak memory is ${memory} MiB`);
        if (options.memoryTarget && browserMemory > BROWSER_LIMIT_MIB) fail(`the browser's peak memory is ${browserMemory} MiB`);
        console.log(`${failures.length === 0 ? "ok" : "FAILED"}: ${name} (${headers.length} header lines, ${problems.length} ` +
            `problem lines, ${nodes.length} nodes paged through): ${seconds.toFixed(2)} s to the whole outline, ` +
            `peak memory renderer ${memory} MiB, browser ${browserMemory} MiB`);
        for (const failure of failures) console.log(`  ${failure}`);
    } finally {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
    return failures.length === 0;
}

// An object file of a million chunks: one mesh list whose member holds them.
function millionChunks(file) {
    const inner = 999998;
    const bytes = Buffer.alloc(16 + 8 + inner * 16 + 12);
    let at = 0;
    const put = (...words) => words.forEach((word) => (at = bytes.writeUInt32LE(word, at)));
    put(0x0910, 8 + inner * 16, 0, inner * 16);
    for (let i = 0; i < inner; i++) put(0x1010, 8, i, 0);
    put(0x0925, 4, 1);
    fs.writeFileSync(file, bytes.subarray(0, at));
    return file;
}

// An object file whose mesh list holds a member passed over (its number is
// not the one the walk expects) before one walked.
function skippedMember(file) {
    const words = (...values) => Buffer.from(new Uint32Array(values).buffer);
    const passedOver = Buffer.concat([words(3, 12), words(0x1000, 4), words(7)]);
    const walked = Buffer.concat([words(0, 10), words(0x1000, 2), Buffer.from([17, 0])]);
    fs.writeFileSync(file, Buffer.concat([words(0x0910, passedOver.length + walked.length), passedOver, walked,
        words(0x0925, 1), Buffer.from([1])]));
    return file;
}

fs.mkdirSync(out, { recursive: true });
const server = await serve(site);
const origin = `http://127.0.0.1:${server.address().port}`;
let failed = 0;
const options = { nodes: 5000, headers: 400, screenshot: true };
try {
    const skipped = skippedMember(path.join(out, "skipped.object"));
    for (const file of [...files, skipped]) if (!(await check(origin, file, options))) failed++;
    const million = millionChunks(path.join(out, "million.object"));
    if (!(await check(origin, million, { ...options, nodes: 200, headers: 0, memoryTarget: true }))) failed++;
    fs.rmSync(million);
} finally {
    server.close();
}
console.log(`${files.length + 2 - failed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;
