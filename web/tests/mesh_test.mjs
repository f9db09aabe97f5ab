// The mesh pictures in headless Chromium, drawn by its software WebGL:
// - a cube of two materials shows each material's colour where its faces
//   are and the background outside; an arrow key turns it, Home turns it
//   back to the same picture;
// - a click on a face selects its 24 bytes in the bytes pane and its line in
//   the dump; a face line gone to, or a byte of a face chosen, lights it;
// - a damaged cube says how many of each fault were left out and where the
//   first is, and draws only faces of vertices from inside their payload;
// - Shift and an arrow key move the picture, ] and [ step from face to face
//   with the bytes and the line following, and a click on a picture half
//   out of view picks the face under the pointer;
// - each fault the pane notes, one cube each, in its own words and with its
//   offset; a face of coordinates up to 3e38 drawn;
// - the 2,000th of 2,000 meshes opened from the outline, and the list's
//   pages;
// - a mesh of a million faces is drawn whole, the renderer within its
//   memory bound;
// - axe-core finds nothing with the picture open, light and dark.
//   node mesh_test.mjs SITE OUT
// OUT receives the fixtures and mesh.png, the cube's pane.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { launch, peakMemory, pick, serve } from "./browser.mjs";
import * as fixture from "./mesh_fixture.mjs";

const [site, out] = process.argv.slice(2);
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
const RENDERER_LIMIT_MIB = 300;
const MILLION_GRID = 708; // 2 × 708² = 1,002,528 faces
// WebGL without a GPU: Chromium's software renderer.
const SOFTWARE_GL = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];

const failures = [];
const fail = (message) => failures.push(message);

function write(name, bytes) {
    const file = path.join(out, name);
    fs.writeFileSync(file, bytes);
    return file;
}

// The offset of the first chunk header with `id` and `size` in `bytes`.
function chunkAt(bytes, id, size) {
    return bytes.indexOf(fixture.i32(id, size));
}

// Waits for the picture of the run just ended; returns what the pane says.
async function pictured(page) {
    await page.waitForFunction(() => {
        const { dataset } = document.getElementById("mesh-canvas");
        return dataset.drawnMs !== undefined && dataset.mesh !== undefined;
    }, { timeout: 120000, polling: 50 });
    return page.evaluate(() => ({
        summary: document.getElementById("mesh-summary").textContent,
        title: document.getElementById("mesh-title").textContent,
        label: document.getElementById("mesh-canvas").getAttribute("aria-label"),
        notes: [...document.querySelectorAll("#mesh-notes li")].map((item) => ({
            text: item.textContent, offset: item.querySelector("button") && Number(item.querySelector("button").dataset.offset),
        })),
        legend: [...document.querySelectorAll("#mesh-legend li")].map((item) => item.textContent),
        drawnMs: Number(document.getElementById("mesh-canvas").dataset.drawnMs),
        status: document.getElementById("status").textContent,
    }));
}

const centroid = (face) => [0, 1, 2].map((axis) => face.reduce((sum, v) => sum + fixture.CUBE_POINTS[v][axis], 0) / 3);

// Where the centroid of cube face `f` is on the canvas, and on the page.
function placeOf(page, f) {
    return page.evaluate((point) => {
        const at = meshPane.view.project(point);
        const box = document.getElementById("mesh-canvas").getBoundingClientRect();
        const canvas = document.getElementById("mesh-canvas");
        return { x: at.x, y: at.y, pageX: box.left + canvas.clientLeft + at.x, pageY: box.top + canvas.clientTop + at.y };
    }, centroid(fixture.CUBE_FACES[f]));
}

const pixelAt = (page, x, y) => page.evaluate((x, y) => meshPane.view.pixel(x, y), x, y);
const kind = ([r, g, b]) => (r > b + 60 && r > g + 30 ? "red" : b > r + 60 && b > g + 30 ? "blue" : `rgb(${r},${g},${b})`);

async function cubeChecks(page) {
    const cube = fixture.cube();
    const file = write("cube.object", cube);
    await pick(page, file);
    const shown = await pictured(page);
    const expectedSummary = "mesh cube: 12 faces, 8 vertices, 2 materials.";
    if (shown.summary !== expectedSummary) fail(`cube: the text alternative is "${shown.summary}"`);
    if (shown.label !== "Picture of mesh cube") fail(`cube: the picture's name is "${shown.label}"`);
    if (JSON.stringify(shown.legend) !== JSON.stringify(["red: 6 faces", "blue: 6 faces"])) fail(`cube: the legend is ${JSON.stringify(shown.legend)}`);

    // +z (faces 0, 1) and +x (4, 5) are red, +y (8, 9) blue; a corner of the
    // canvas is the background.
    for (const [f, colour] of [[0, "red"], [1, "red"], [4, "red"], [8, "blue"], [9, "blue"]]) {
        const { x, y } = await placeOf(page, f);
        const seen = kind(await pixelAt(page, x, y));
        if (seen !== colour) fail(`cube: face ${f} at (${x.toFixed(0)}, ${y.toFixed(0)}) is ${seen}, not ${colour}`);
    }
    const back = await page.$eval("#mesh-canvas", (canvas) => getComputedStyle(canvas).backgroundColor.match(/\d+/g).map(Number));
    const corner = await pixelAt(page, 3, 3);
    if (JSON.stringify(corner) !== JSON.stringify(back)) fail(`cube: the background is ${corner}, not ${back}`);

    // An arrow key turns it; Home turns it back.
    await page.focus("#mesh-canvas");
    const signature = () => page.evaluate(() => meshPane.view.signature());
    const before = await signature();
    await page.keyboard.press("ArrowLeft");
    const turned = await signature();
    await page.keyboard.press("Home");
    const back2 = await signature();
    if (turned === before || back2 !== before) fail(`cube: the picture's sums before, turned and after Home: ${before}, ${turned}, ${back2}`);

    // The mouse moves it as the keys do: each of these changes the picture,
    // and Home turns each back.
    const middle = await placeOf(page, 0);
    const moves = {
        drag: async () => {
            await page.mouse.move(middle.pageX, middle.pageY);
            await page.mouse.down();
            await page.mouse.move(middle.pageX + 40, middle.pageY + 10, { steps: 4 });
            await page.mouse.up();
        },
        "Shift+drag": async () => {
            await page.keyboard.down("Shift");
            await moves.drag();
            await page.keyboard.up("Shift");
        },
        wheel: async () => {
            await page.mouse.move(middle.pageX, middle.pageY);
            await page.mouse.wheel({ deltaY: 200 });
        },
        "+": () => page.keyboard.press("+"),
        "Shift+ArrowLeft": async () => {
            await page.focus("#mesh-canvas");
            await page.keyboard.down("Shift");
            await page.keyboard.press("ArrowLeft");
            await page.keyboard.up("Shift");
        },
    };
    const movedTo = {};
    for (const [name, move] of Object.entries(moves)) {
        await move();
        const moved = await signature();
        movedTo[name] = moved;
        await page.focus("#mesh-canvas");
        await page.keyboard.press("Home");
        if (moved === before || (await signature()) !== before) fail(`cube: ${name} left the picture as it was, or Home did not bring it back`);
    }
    if (movedTo["Shift+ArrowLeft"] === turned) fail("cube: Shift+ArrowLeft turned the picture as ArrowLeft does");

    // Hovering a face names it.
    const face8 = await placeOf(page, 8);
    await page.mouse.move(face8.pageX, face8.pageY);
    await page.waitForFunction(() => document.getElementById("mesh-hover").textContent.startsWith("Face 8 (material blue)"), { timeout: 10000 })
        .catch(async () => fail(`cube: hovering face 8 says "${await page.$eval("#mesh-hover", (p) => p.textContent)}"`));

    // A click on face 9 selects its record and its line.
    const facesAt = chunkAt(cube, 0x1006, 4 + 12 * 24) + 8 + 4;
    const face9 = await placeOf(page, 9);
    await page.mouse.click(face9.pageX, face9.pageY);
    await page.waitForFunction((at) => document.getElementById("bytes-grid").dataset.selected === String(at), { timeout: 10000 }, facesAt + 9 * 24)
        .catch(() => fail("cube: a click on face 9 did not select its record's first byte"));
    const marked = await page.$$eval("#bytes-grid .hex.payload", (cells) => cells.map((cell) => Number(cell.dataset.at)));
    const record = Array.from({ length: 24 }, (_, i) => facesAt + 9 * 24 + i);
    if (JSON.stringify(marked) !== JSON.stringify(record)) fail(`cube: the bytes marked after the click are ${marked}`);
    const line = await page.$eval("#lines div.current", (div) => div.textContent).catch(() => null);
    if (line !== "00009 f 3/6/2 (103/106/102)") fail(`cube: the dump's current line after the click is ${JSON.stringify(line)}`);
    const chosen = await page.$eval("#mesh-canvas", (canvas) => canvas.dataset.chosen);
    if (chosen !== "9") fail(`cube: face ${chosen} lit after the click on face 9`);

    // A face line gone to lights its face; so does a byte of a face's record.
    const faceLine = await page.$eval("#lines", (lines) => Number(lines.dataset.current)) - 9 + 4;
    await page.$eval("#goto", (input, line) => { input.value = String(line + 1); }, faceLine);
    await page.click("#goto-form button");
    await page.waitForFunction(() => document.getElementById("mesh-canvas").dataset.chosen === "4", { timeout: 10000 })
        .catch(() => fail("cube: going to face 4's line did not light face 4"));
    const lit = await placeOf(page, 4);
    const litColour = await pixelAt(page, lit.x, lit.y);
    if (!(litColour[0] > 200 && litColour[1] > 150 && litColour[2] < 120)) fail(`cube: the lit face 4 is rgb(${litColour})`);
    await page.$eval("#offset", (input, at) => { input.value = `0x${at.toString(16)}`; }, facesAt + 8 * 24 + 5);
    await page.click("#bytes-form button");
    await page.waitForFunction(() => document.getElementById("mesh-canvas").dataset.chosen === "8", { timeout: 10000 })
        .catch(() => fail("cube: a byte of face 8's record did not light face 8"));

    // ] and [ step from the face lit, the bytes and the line following, the
    // picture keeping the keys.
    await page.focus("#mesh-canvas");
    for (const [key, face] of [["]", 9], ["]", 10], ["[", 9], ["[", 8], ["[", 7]]) {
        await page.keyboard.press(key);
        const at = facesAt + face * 24;
        const stepped = await page.waitForFunction((at, face) => document.getElementById("bytes-grid").dataset.selected === String(at) &&
            document.getElementById("mesh-canvas").dataset.chosen === String(face), { timeout: 10000 }, at, face).then(() => true, () => false);
        const line = await page.$eval("#lines div.current", (div) => div.textContent).catch(() => null);
        const hover = await page.$eval("#mesh-hover", (p) => p.textContent);
        const focused = await page.evaluate(() => document.activeElement.id);
        if (!stepped || !line.startsWith(`${String(face).padStart(5, "0")} f `) || !hover.startsWith(`Face ${face} `) || focused !== "mesh-canvas")
            fail(`cube: ${key} to face ${face}: lit and selected ${stepped}, line ${JSON.stringify(line)}, "${hover}", focus on ${focused}`);
    }

    // A click on a picture half out of view picks the face under the
    // pointer, and the page stays where it is; the page is made long enough
    // to scroll the picture half out at the top.
    await page.evaluate(() => {
        const room = document.createElement("div");
        room.id = "test-room";
        room.style.height = "2000px";
        document.body.append(room);
    });
    for (const edge of ["top", "bottom"]) {
        await page.evaluate((edge) => {
            const box = document.getElementById("mesh-canvas").getBoundingClientRect();
            scrollBy(0, edge === "top" ? box.top + box.height / 2 : box.top + box.height / 2 - innerHeight);
        }, edge);
        const { top, bottom, height, scroll } = await page.evaluate(() => {
            const box = document.getElementById("mesh-canvas").getBoundingClientRect();
            return { top: box.top, bottom: box.bottom, height: innerHeight, scroll: scrollY };
        });
        if (top >= 0 && bottom <= height) {
            fail(`cube: the picture cannot be put half out of view at the ${edge} (${top} to ${bottom} of ${height})`);
            continue;
        }
        await page.evaluate(() => document.activeElement.blur());
        const seen = [];
        for (const f of [0, 1, 4, 5, 8, 9]) seen.push({ f, ...(await placeOf(page, f)) });
        const target = seen.find(({ pageY }) => pageY > 10 && pageY < height - 10);
        if (!target) {
            fail(`cube: no face in view with the picture half out of view at the ${edge}`);
            continue;
        }
        await page.mouse.click(target.pageX, target.pageY);
        const chosen = await page.$eval("#mesh-canvas", (canvas) => canvas.dataset.chosen);
        const after = await page.evaluate(() => scrollY);
        if (chosen !== String(target.f) || after !== scroll)
            fail(`cube: a click on face ${target.f} with the picture half out of view at the ${edge} lit face ${chosen}, the page scrolled from ${scroll} to ${after}`);
        await page.evaluate(() => scrollTo(0, 0));
    }
    await page.evaluate(() => document.getElementById("test-room").remove());

    // The outline's mesh node opens the picture.
    await page.$eval("#mesh-canvas", (canvas) => delete canvas.dataset.mesh);
    await page.evaluate(() => { document.getElementById("mesh-pane").open = false; });
    await page.click("#outline [role=treeitem][aria-level='2']");
    const opened = await page.$eval("#mesh-pane", (pane) => pane.open);
    if (!opened) fail("cube: the outline's member node did not open the picture");

    await page.screenshot({ path: path.join(out, "mesh.png"), clip: await page.$eval("#mesh-pane", (pane) => {
        const box = pane.getBoundingClientRect();
        return { x: box.left - 8, y: box.top + scrollY - 8, width: box.width + 16, height: box.height + 16 };
    }), captureBeyondViewport: true });

    // axe-core, light and dark; the picture's background follows.
    await page.addScriptTag({ path: axePath });
    for (const scheme of ["light", "dark"]) {
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
        const violations = await page.evaluate(async () => (await axe.run(document)).violations
            .map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(" ")).join(", ")}`));
        for (const violation of violations) fail(`cube, ${scheme}: ${violation}`);
        const [r, g, b] = await pixelAt(page, 3, 3);
        if ((r + g + b < 3 * 80) !== (scheme === "dark")) fail(`cube, ${scheme}: the picture's background is rgb(${r},${g},${b})`);
        const swatch = await page.$eval("#mesh-legend .swatch", (s) => getComputedStyle(s).backgroundColor);
        const face = await placeOf(page, 0);
        const seen = await pixelAt(page, face.x, face.y);
        const [sr, sg, sb] = swatch.match(/\d+/g).map(Number);
        // The face is its swatch's colour, shaded: each channel the same share of the swatch's.
        const shares = [seen[0] / sr, seen[1] / sg, seen[2] / sb];
        if (Math.max(...shares) - Math.min(...shares) > 0.08)
            fail(`cube, ${scheme}: face 0 is rgb(${seen}), its legend's swatch ${swatch}`);
    }
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
    console.log(`cube: drawn ${shown.drawnMs} ms after the run's end`);
}

async function damagedChecks(page) {
    const damaged = fixture.damagedCube();
    await pick(page, write("damaged.object", damaged));
    const shown = await pictured(page);
    const vertsAt = chunkAt(damaged, 0x1005, 4 + 8 * 12) + 8 + 4;
    const facesAt = chunkAt(damaged, 0x1006, 4 + 12 * 24) + 8 + 4;
    const expected = [
        ["1 corner points past the vertex list", facesAt + 8],
        ["the vertex list is cut short: 2 vertices missing", vertsAt + 8 * 12],
        ["1 vertex is not a finite number", vertsAt + 7 * 12],
        ["1 vertex lies outside the bounding box", vertsAt + 5 * 12],
    ];
    const summary = `mesh damaged: 12 faces, 10 vertices, 1 material; ${expected.map(([words]) => words).join("; ")}; 8 faces not drawn.`;
    if (shown.summary !== summary) fail(`damaged: the text alternative is "${shown.summary}"`);
    const notes = shown.notes.map(({ offset }) => offset);
    if (JSON.stringify(notes) !== JSON.stringify(expected.map(([, offset]) => offset))) fail(`damaged: the notes' offsets are ${notes}`);
    // Drawn: faces 2, 3, 4 and 9, whose corners are the cube's own.
    const drawn = await page.evaluate(() => ({ faces: [...meshPane.read.faceNumbers], positions: [...meshPane.read.positions] }));
    const expectedPositions = [2, 3, 4, 9].flatMap((f) => fixture.CUBE_FACES[f].flatMap((v) => fixture.CUBE_POINTS[v]));
    if (JSON.stringify(drawn.faces) !== "[2,3,4,9]" || JSON.stringify(drawn.positions) !== JSON.stringify(expectedPositions))
        fail(`damaged: drew faces ${drawn.faces} at ${drawn.positions}`);
    await page.click("#mesh-notes li:nth-child(3) button");
    await page.waitForFunction((at) => document.getElementById("bytes-grid").dataset.selected === String(at), { timeout: 10000 }, vertsAt + 7 * 12)
        .catch(() => fail("damaged: the not-finite vertex's \"show bytes\" did not show its bytes"));
}

// The notes' words for each faulty cube, with the offsets they show; the
// legend's lines.
function faultsExpected(bytes) {
    const memberAt = (label) => bytes.indexOf(fixture.name(fixture.FAULTS[label][0].subarray(8, -1).toString("latin1")));
    const at = (label, id, size) => bytes.indexOf(fixture.i32(id, size), memberAt(label));
    const hexAt = (offset) => `0x${offset.toString(16).toUpperCase()}`;
    const sizeOf = (label, index) => fixture.FAULTS[label][index].readUInt32LE(4);
    const pastAt = at("past the face list", 0x1009, sizeOf("past the face list", 4)) + 8 + 2 + 4 + 4 + 6 * 4;
    const fewer = at("group holds fewer", 0x1009, sizeOf("group holds fewer", 4));
    const fewerEnd = fewer + 8 + sizeOf("group holds fewer", 4);
    const cutAt = at("group cut", 0x1009, sizeOf("group cut", 4)) + 8 + 2 + 4 + 4 + 6 * 4;
    const twice = ["name", "bounding box", "vertex list", "face list", "surface face"].map((words, i) => {
        const chunk = fixture.FAULTS.twice[5 + i];
        return [`The member holds 2 ${words} chunks: the first is drawn, the others are not read; the second at offset %.`, bytes.indexOf(chunk, memberAt("twice"))];
    });
    const negative = (id, size, extra = 0) => at("negative", id, size) + 8 + extra;
    const unboxed = at("box not finite", 0x1004, 24) + 8 + 12;
    const shortBox = at("box short", 0x1004, 8);
    const fill = (notes) => notes.map(([words, offset]) => [`${words.replace("%", hexAt(offset))} show bytes`, offset]);
    return {
        "past the face list": [fill([[`In no colour: 2 group entries name a face past the face list; the first at offset %.`, pastAt]]),
            ["red: 7 faces declared, 6 drawn", "blue: 7 faces declared, 6 drawn"]],
        "group holds fewer": [fill([[`The surface face chunk ends inside group “red”: it declares 6,582,017 faces and holds 3, up to offset %.`, fewerEnd]]),
            ["red: 6,582,017 faces declared, 3 drawn", "in no material's group: 9 faces drawn"]],
        "group cut": [fill([[`The surface face chunk ends inside group 1 of the 3 it declares, before the group's face count: that group and those after it are not read; it starts at offset %.`, cutAt]]),
            ["red: 6 faces", "in no material's group: 6 faces drawn"]],
        "twice": [fill(twice), ["red: 6 faces", "blue: 6 faces"]],
        "negative": [fill([
            ["Read as none: the vertex list declares -5 vertices, at offset %.", negative(0x1005, 4)],
            ["Read as none: the face list declares -1 faces, at offset %.", negative(0x1006, 4)],
            ["Read as none: group “red” declares -3 faces, at offset %.", negative(0x1009, 10, 2 + 4)],
        ]), ["red: 0 faces"]],
        "box not finite": [fill([["Not checked against the box: a corner of the bounding box is not a finite number, at offset %; no vertex is left out for lying outside it.", unboxed]]),
            ["in no material's group: 12 faces drawn"]],
        "box short": [fill([["Not checked against the box: the bounding box chunk holds 8 bytes of its 24, at offset %; no vertex is left out for lying outside it.", shortBox]]),
            ["in no material's group: 12 faces drawn"]],
    };
}

async function faultChecks(page) {
    const bytes = fixture.faulty();
    await pick(page, write("faulty.object", bytes));
    await pictured(page);
    const expected = faultsExpected(bytes);
    const labels = Object.keys(fixture.FAULTS);
    for (const [i, label] of labels.entries()) {
        await page.$eval("#mesh-choice", (select, i) => {
            select.value = String(i);
            select.dispatchEvent(new Event("change"));
        }, i);
        await page.waitForFunction((i) => document.getElementById("mesh-canvas").dataset.mesh === String(i), { timeout: 10000 }, i);
        const shown = await pictured(page);
        const [notes, legend] = expected[label];
        const got = shown.notes.map(({ text, offset }) => [text, offset]);
        if (JSON.stringify(got) !== JSON.stringify(notes)) fail(`${label}: the notes are ${JSON.stringify(got)}, not ${JSON.stringify(notes)}`);
        if (JSON.stringify(shown.legend) !== JSON.stringify(legend)) fail(`${label}: the legend is ${JSON.stringify(shown.legend)}`);
    }
    // A note's "show bytes" shows the bytes it names.
    await page.$eval("#mesh-choice", (select) => {
        select.value = "0";
        select.dispatchEvent(new Event("change"));
    });
    await page.waitForFunction(() => document.getElementById("mesh-canvas").dataset.mesh === "0", { timeout: 10000 });
    const [[, offset]] = expected["past the face list"][0];
    await page.click("#mesh-notes li:nth-child(1) button");
    await page.waitForFunction((at) => document.getElementById("bytes-grid").dataset.selected === String(at), { timeout: 10000 }, offset)
        .catch(() => fail("faults: the group entry past the face list's \"show bytes\" did not show its bytes"));
}

// A face whose corners reach 3e38 is drawn in its colour, inside its box.
async function hugeChecks(page) {
    await pick(page, write("huge.object", fixture.huge()));
    const shown = await pictured(page);
    if (shown.notes.length !== 0) fail(`huge: the notes say ${JSON.stringify(shown.notes)}`);
    const seen = await page.evaluate(() => {
        const at = meshPane.view.project([0, -1e38, 0]);
        return { colour: meshPane.view.pixel(at.x, at.y), box: meshPane.view.boxCount };
    });
    if (kind(seen.colour) !== "red" || seen.box !== 24) fail(`huge: the face's middle is ${kind(seen.colour)}, the box ${seen.box} points`);
}

// The last of 2,000 meshes opened from the outline's last node, then the
// list's pages turned.
async function manyChecks(page) {
    await pick(page, write("many.object", fixture.many(2000)));
    await pictured(page);
    await page.waitForFunction(() => document.getElementById("outline").dataset.run === document.getElementById("status").dataset.run,
        { timeout: 60000, polling: 50 });
    await page.focus("#outline");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    const opened = (i) => page.waitForFunction((i) => document.getElementById("mesh-canvas").dataset.mesh === String(i), { timeout: 20000 }, i)
        .then(() => true, () => false);
    const state = () => page.evaluate(() => ({
        title: document.getElementById("mesh-title").textContent,
        choice: document.getElementById("mesh-choice").selectedOptions[0].textContent,
        more: document.getElementById("mesh-more").textContent,
    }));
    if (!(await opened(1999))) fail(`many: the outline's last node did not open mesh 1,999: ${JSON.stringify(await state())}`);
    const last = await state();
    if (last.title !== "Mesh m1999" || !last.choice.startsWith("member 1999 ") || !last.more.startsWith("Meshes 1,001 to 2,000 of 2,000 are listed."))
        fail(`many: after the outline's last node, ${JSON.stringify(last)}`);
    for (const [button, first] of [["Earlier meshes", 0], ["Later meshes", 1000]]) {
        await page.evaluate((words) => [...document.querySelectorAll("#mesh-more button")].find((b) => b.textContent === words).click(), button);
        if (!(await opened(first))) fail(`many: ${button} did not open mesh ${first}: ${JSON.stringify(await state())}`);
    }
    await page.$eval("#mesh-choice", (select) => {
        select.value = "999";
        select.dispatchEvent(new Event("change"));
    });
    if (!(await opened(1999)) || (await state()).title !== "Mesh m1999") fail(`many: the list's last did not open mesh 1,999: ${JSON.stringify(await state())}`);
}

async function millionChecks(page, browser) {
    const file = write("million.object", fixture.grid(MILLION_GRID));
    const run = await pick(page, file);
    const shown = await pictured(page);
    const faces = 2 * MILLION_GRID * MILLION_GRID;
    // Drawn whole: every face, no note, and the grid's far corner lit in
    // its colour as its near one is.
    const drawn = await page.evaluate(() => meshPane.read.drawn);
    if (drawn !== faces || shown.notes.length !== 0) fail(`million: ${drawn} faces drawn, the notes say ${JSON.stringify(shown.notes)}`);
    const spots = [];
    for (const x of [-0.4, -0.2, 0, 0.2, 0.4]) for (const y of [-0.4, -0.2, 0, 0.2, 0.4]) spots.push([x + 0.0007, y + 0.0003, 0]);
    const seen = await page.evaluate((spots) => spots.map((point) => {
        const at = meshPane.view.project(point);
        return meshPane.view.pixel(at.x, at.y);
    }), spots);
    const unlit = seen.map(kind).filter((colour) => colour !== "red");
    if (unlit.length) fail(`million: of 25 spots inside the grid, ${unlit.length} are not its colour: ${unlit.join(" ")}`);
    const memory = peakMemory(browser);
    for (const [process, peak] of Object.entries(memory))
        if (peak > RENDERER_LIMIT_MIB) fail(`million: the ${process}'s peak memory is ${peak} MiB`);
    const runSeconds = /in ([\d.]+) s\./.exec(run.text);
    console.log(`million (${faces} faces): run ${runSeconds ? runSeconds[1] : "?"} s, drawn ${shown.drawnMs} ms after the run's end; renderer peak ${memory.renderer} MiB, browser ${memory.browser} MiB`);
    fs.rmSync(file);
}

fs.mkdirSync(out, { recursive: true });
const server = await serve(site);
const origin = `http://127.0.0.1:${server.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "mesh-test-"));
let browser = await launch(profile, 900, SOFTWARE_GL);
try {
    const page = await browser.newPage();
    await page.setBypassCSP(true);
    page.on("pageerror", (error) => fail(`page error: ${error.message}`));
    await page.goto(`${origin}/index.html`);
    const webgl = await page.evaluate(() => Boolean(document.createElement("canvas").getContext("webgl2")));
    if (!webgl) fail("the browser gives no WebGL2");
    else {
        for (const checks of [cubeChecks, damagedChecks, faultChecks, hugeChecks, manyChecks]) {
            try {
                await checks(page);
            } catch (error) {
                fail(`${checks.name}: ${error.stack}`);
            }
        }
        // The million faces in a browser of their own, whose peak memory is theirs.
        await browser.close();
        browser = await launch(profile, 900, SOFTWARE_GL);
        const fresh = await browser.newPage();
        fresh.on("pageerror", (error) => fail(`page error: ${error.message}`));
        await fresh.goto(`${origin}/index.html`);
        await millionChecks(fresh, browser).catch((error) => fail(`millionChecks: ${error.stack}`));
    }
} finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
}
for (const failure of failures) console.log(`  ${failure}`);
console.log(failures.length === 0 ? "ok: mesh pictures" : `FAILED: mesh pictures, ${failures.length} problems`);
process.exitCode = failures.length === 0 ? 0 : 1;
