// The page in headless Chromium: search counts as `LC_ALL=C grep -F -c` and
// `-F -i -c` on the console program's dump; the program a file without an
// extension gets, with the reason shown, and the other one chosen in the
// Program list; the line numbers and the top line's place; the offset box's
// large numbers; the first Next problem after a run; singular counts and
// sizes in their unit; axe-core, and no request beyond the page's server.
//   node search_and_choice_test.mjs SITE NATIVE OUT SAMPLE_OBJECT SAMPLE_MODEL
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import { chunks, HANG_MS, launch, pick, runEnded, serve } from "./browser.mjs";

const [site, native, out, sampleObject, sampleModel] = process.argv.slice(2);
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

const u16 = (value) => Buffer.from([value & 0xff, value >> 8]);
const u32 = (value) => { const bytes = Buffer.alloc(4); bytes.writeUInt32LE(value); return bytes; };
const text = (words) => Buffer.from(`${words}\0`, "latin1");

fs.mkdirSync(path.join(out, "fixtures"), { recursive: true });
function fixture(name, bytes) {
    const file = path.join(out, "fixtures", name);
    fs.writeFileSync(file, bytes);
    return file;
}

function nativeDump(program, file) {
    const result = spawnSync(path.join(native, program), [file], { maxBuffer: 1 << 30 });
    const lines = result.stdout.toString("latin1").split("\n");
    if (lines[lines.length - 1] === "") lines.pop();
    return { stdout: result.stdout, status: result.status, lines };
}

// grep's count of the lines holding `term`, given to it as the bytes the
// page searches for (one a character), from a file: an argument is UTF-8.
function grepCount(dump, term, fold) {
    const pattern = path.join(out, "fixtures", "term");
    fs.writeFileSync(pattern, Buffer.from(`${term}\n`, "latin1"));
    const result = spawnSync("grep", ["-F", "-c", ...(fold ? ["-i"] : []), "-f", pattern, dump], { env: { LC_ALL: "C" } });
    return Number(result.stdout.toString().trim());
}

async function shownText(page) {
    const lines = [];
    const total = await page.evaluate(() => view.total);
    const rows = await page.evaluate(() => view.rows());
    for (let top = 0; top < total; top += rows) {
        await page.evaluate((top) => view.moveTo(top), top);
        await settled(page);
        Object.assign(lines, await page.evaluate(() => {
            const first = Number(document.getElementById("lines").dataset.firstLine);
            return Object.fromEntries([...document.getElementById("lines").children].map((line, i) => [first + i, line.textContent]));
        }));
    }
    return lines;
}

function settled(page) {
    return page.waitForFunction(() => !view.waiting && Number(document.getElementById("lines").dataset.firstLine) === view.top,
        { timeout: HANG_MS, polling: 10 });
}

// Types `term` in the search box and presses Enter; gives the search's
// status once it is done.
async function searchFor(page, term, matchCase) {
    // The box emptied first: a change of case searches again for what it holds.
    await page.evaluate((matchCase) => {
        document.getElementById("search").value = "";
        const box = document.getElementById("match-case");
        if (box.checked !== matchCase) box.click();
    }, matchCase);
    const before = await page.$eval("#search-status", (status) => Number(status.dataset.search || 0));
    if (term) await page.type("#search", term);
    await page.focus("#search");
    await page.keyboard.press("Enter");
    await page.waitForFunction((before) => {
        const status = document.getElementById("search-status");
        return Number(status.dataset.search || 0) > before && status.dataset.done === "true";
    }, { timeout: HANG_MS, polling: 20 }, before);
    return page.$eval("#search-status", (status) => ({ count: Number(status.dataset.count), words: status.textContent }));
}

const results = [];
function report(name, problems) {
    console.log(`${problems.length === 0 ? "ok" : "FAILED"}: ${name}`);
    for (const problem of problems) console.log(`  ${problem}`);
    results.push(problems.length === 0);
}

const server = await serve(site);
const origin = `http://127.0.0.1:${server.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "search-choice-profile-"));
const browser = await launch(profile);
const pageErrors = [];
try {
    const page = await browser.newPage();
    const requests = [];
    page.on("request", (request) => requests.push(request.url()));
    page.on("pageerror", (error) => pageErrors.push(`page error: ${error.message}`));
    await page.goto(`${origin}/index.html`);
    const row = async (name, body) => {
        const problems = [];
        try {
            await body(problems);
        } catch (error) {
            problems.push(String(error.stack || error));
        }
        report(name, problems);
    };

    await row("search: counts as grep -F -c and -F -i -c; a character above U+00FF matches nothing and says so", async (problems) => {
        // User data lines with bytes above 0x7F, both cases and regex
        // metacharacters, between the dump's own lines.
        const strings = ["Tmap tmap TMAP", "caf\xe9 CAF\xc9 \xfe\xde", "a.b a*b [x] \\d (y|z) $^", "6 \xb6 \xe6", "plain words"];
        const file = fixture("strings.object", Buffer.concat([
            chunks([0x7777, Buffer.alloc(0)]),
            ...strings.map((words) => chunks([0x0912, text(words)])),
            chunks([0x0900, u16(16)]),
        ]));
        await pick(page, file);
        const dump = fixture("strings.object.txt", nativeDump("object_dump", file).stdout);
        const terms = ["tmap", "TMAP", "Chunk", "caf\xe9", "CAF\xc9", "\xfe", "\xde", "a.b", "a*b", "[x]", "\\d", "(y|z)", "$^", ".", "0x", "6", "absent"];
        for (const term of terms) {
            for (const matchCase of [true, false]) {
                const wanted = grepCount(dump, term, !matchCase);
                const found = await searchFor(page, term, matchCase);
                if (found.count !== wanted) problems.push(`"${term}" (match case ${matchCase}): ${found.count} lines, grep ${wanted}`);
            }
        }
        for (const term of ["ж", "š", "caf\xe9€"]) {
            const found = await searchFor(page, term, false);
            if (found.count !== 0 || !/Nothing matches: the dump's text is bytes/.test(found.words))
                problems.push(`"${term}": ${found.count} lines, said ${JSON.stringify(found.words)}`);
        }
        const empty = await searchFor(page, "", true);
        if (empty.words !== "Type a term to search for.") problems.push(`an empty search said ${JSON.stringify(empty.words)}`);
        const note = await page.$eval("#search-case", (note) => note.textContent);
        if (!/A–Z and a–z match either case/.test(note)) problems.push(`beside the box: ${JSON.stringify(note)}`);
    });

    await row("a search during a run follows the text, and Escape stops it there", async (problems) => {
        // Two million problem lines (an empty version chunk each): a run
        // long enough to search while it goes, on a loaded machine too, where
        // half a million were seen kept and searched whole before Escape.
        const file = fixture("many.object", Buffer.concat(Array(2000000).fill(chunks([0x0900, Buffer.alloc(0)]))));
        await pick(page, file, "running");
        const before = await page.$eval("#search-status", (status) => Number(status.dataset.search || 0));
        await page.evaluate(() => { document.getElementById("search").value = ""; });
        await page.type("#search", "parser");
        await page.focus("#search");
        await page.keyboard.press("Enter");
        const shown = await page.$eval("#search-stop", (button) => !button.hidden);
        await page.keyboard.press("Escape");
        await page.waitForFunction((before) => {
            const status = document.getElementById("search-status");
            return Number(status.dataset.search || 0) > before && status.dataset.done === "true";
        }, { timeout: HANG_MS, polling: 20 }, before);
        const said = await page.$eval("#search-status", (status) => status.textContent);
        const hidden = await page.$eval("#search-stop", (button) => button.hidden);
        if (!shown || !hidden || !/\(search stopped\)\.$/.test(said))
            problems.push(`Stop search shown ${shown}, then hidden ${hidden}; said ${JSON.stringify(said)}`);
        await runEnded(page, Number(await page.$eval("#status", (status) => status.dataset.run)) - 1);
    });

    await row("files without an extension: the program by the first chunk, the reason shown; the other from the Program list", async (problems) => {
        const member = chunks([0x1001, text("mesh")]);
        const files = [
            ["wrapper", chunks([0x7777, chunks([0x0900, u16(16)])]), "object_dump", "0x7777"],
            ["version", chunks([0x0900, u16(16)], [0x0903, u32(3)]), "object_dump", "0x0900"],
            ["flags", chunks([0x0903, u32(3)]), "object_dump", "0x0903"],
            ["meshes", chunks([0x0910, chunks([0, member])]), "object_dump", "0x0910"],
            ["userdata", chunks([0x0912, text("hello")]), "object_dump", "0x0912"],
            ["model", fs.readFileSync(sampleModel), "model_dump", "0x0001"],
            ["children", chunks([9, chunks([0, chunks([1, u32(7)])])]), "model_dump", "0x0009"],
        ];
        for (const [name, bytes, program, id] of files) {
            const file = fixture(name, bytes);
            const state = await pick(page, file);
            const said = `${program} was chosen by its first chunk, ${id}`;
            if (!state.text.startsWith(`${program} ${name}:`) || !state.text.includes(said)) problems.push(`${name}: ${JSON.stringify(state.text)}`);
            const shown = await shownText(page);
            if (shown.join("\n") !== nativeDump(program, file).lines.join("\n")) problems.push(`${name}: the text is not ${program}'s`);
        }
        // One choice in the Program list runs the other program.
        const run = await page.$eval("#status", (status) => Number(status.dataset.run));
        await page.select("#program", "model_dump");
        const other = await runEnded(page, run);
        if (!other.text.startsWith("model_dump children:") || !other.text.includes("model_dump was chosen in the Program list"))
            problems.push(`the Program list: ${JSON.stringify(other.text)}`);
        if ((await shownText(page)).join("\n") !== nativeDump("model_dump", path.join(out, "fixtures", "children")).lines.join("\n"))
            problems.push("the Program list: the text is not model_dump's");
        await page.select("#program", "auto");
        await runEnded(page, run + 1);
        const named = await pick(page, sampleObject);
        if (!named.text.includes("object_dump was chosen by its extension")) problems.push(`by extension: ${JSON.stringify(named.text)}`);
    });

    await row("line numbers beside the text, the top line's place, and the first Next problem after a run", async (problems) => {
        // 300 problems (an empty version chunk each), more than a screen.
        const file = fixture("problems.object", chunks(...Array.from({ length: 300 }, () => [0x0900, Buffer.alloc(0)])));
        const expected = nativeDump("object_dump", file);
        const state = await pick(page, file);
        const firstProblem = expected.lines.findIndex((line) => line.startsWith("OBJ parser: "));
        await page.click("#problem-next");
        await page.waitForFunction((line) => view.current === line, { timeout: HANG_MS }, firstProblem)
            .catch(async () => problems.push(`the first Next went to line ${(await page.evaluate(() => view.current)) + 1}, not ${firstProblem + 1}`));
        const said = await page.$eval("#problem-status", (status) => status.textContent);
        if (!said.startsWith("Problem 1 of 300")) problems.push(`after the first Next: ${JSON.stringify(said)} (${state.text})`);
        for (const top of [0, 49, expected.lines.length - 5]) {
            await page.evaluate((top) => view.moveTo(top), top);
            await settled(page);
            const at = await page.evaluate(() => ({
                top: view.top,
                gutter: document.getElementById("gutter").textContent.split("\n"),
                shown: document.getElementById("lines").children.length,
                place: document.getElementById("view-place").textContent,
            }));
            const numbers = Array.from({ length: at.shown }, (_, i) => String(at.top + i + 1));
            if (at.gutter.join(" ") !== numbers.join(" ")) problems.push(`at line ${at.top + 1} the gutter holds ${at.gutter.slice(0, 3).join(" ")}…`);
            if (at.place !== `line ${at.top + 1} of ${expected.lines.length}`) problems.push(`at line ${at.top + 1}: ${JSON.stringify(at.place)}`);
        }
    });

    await row("the offset box: a number too large to hold is past the file's last byte; a word is no offset", async (problems) => {
        await pick(page, sampleObject);
        const size = fs.statSync(sampleObject).size;
        const cases = [
            ["9007199254740992", `Offset 9007199254740992 is past the file's last byte (${size} bytes).`],
            ["0x20000000000000", `Offset 0x20000000000000 is past the file's last byte (${size} bytes).`],
            ["99999999999999999999999", `Offset 99999999999999999999999 is past the file's last byte (${size} bytes).`],
            [String(size), `Offset ${size} is past the file's last byte (${size} bytes).`],
            ["12z", `"12z" is not an offset: type 0x and hex digits, or decimal digits.`],
        ];
        for (const [typed, words] of cases) {
            await page.$eval("#offset", (input) => { input.value = ""; });
            await page.type("#offset", typed);
            await page.keyboard.press("Enter");
            await page.waitForFunction((words) => document.getElementById("bytes-where").textContent === words, { timeout: HANG_MS }, words)
                .catch(async () => problems.push(`${typed}: ${JSON.stringify(await page.$eval("#bytes-where", (where) => where.textContent))}`));
        }
    });

    await row("one line, one byte; sizes in their unit", async (problems) => {
        const folder = fs.mkdtempSync(path.join(out, "folder-"));
        const one = fixture("one", Buffer.from([1]));
        const made = (file) => nativeDump("object_dump", file).stdout.length;
        const cases = [
            // the file, and what the status and the progress say
            [one, new RegExp(`exit status 0, 2 lines, .* ${made(one)} bytes of text`), new RegExp(`^1 byte of 1 byte read; ${made(one)} bytes of text, 2 lines kept$`)],
            [folder, new RegExp(`exit status 1, 1 line, .* ${made(folder)} bytes of text`), new RegExp(`read; ${made(folder)} bytes of text, 1 line kept$`)],
            [sampleObject, /exit status 0, 99 lines, .* 3\.5 KiB of text/, /^791 bytes of 791 bytes read; 3\.5 KiB of text, 99 lines kept$/],
        ];
        for (const [file, status, progress] of cases) {
            const state = await pick(page, file);
            const words = await page.$eval("#progress-text", (text) => text.textContent);
            if (!status.test(state.text)) problems.push(`${path.basename(file)}: ${JSON.stringify(state.text)}`);
            if (!progress.test(words)) problems.push(`${path.basename(file)}: ${JSON.stringify(words)}`);
        }
        fs.rmSync(folder, { recursive: true, force: true });
    });

    await row("accessible: axe-core finds nothing with the search said, the gutter and the place shown", async (problems) => {
        const audited = await browser.newPage();
        await audited.setBypassCSP(true);
        await audited.goto(`${origin}/index.html`);
        await pick(audited, fixture("problems.object", fs.readFileSync(path.join(out, "fixtures", "problems.object"))));
        await searchFor(audited, "ж", false);
        await audited.addScriptTag({ path: axePath });
        const found = await audited.evaluate(async () => (await axe.run(document)).violations.map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(" ")).join(", ")}`));
        problems.push(...found);
        await audited.close();
    });

    const foreign = requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith(`blob:${origin}/`));
    report("the page, throughout: no error, no request beyond its server", [...pageErrors, ...foreign.map((url) => `request: ${url}`)]);
} finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
}
const failed = results.filter((passed) => !passed).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;
