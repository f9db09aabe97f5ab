// Two files compared chunk by chunk. Two files picked or dropped together,
// or a second picked with "Compare with…", are both dumped: the first by the
// page's own run (its text, outline and bytes stay on the page as for any
// file), the second by a run of this file's own, a worker and a store like
// the page's. Once both have ended, each store sends its outline's records
// to the comparison's worker (compare_worker.js) over a port of its own,
// never through this page, and the worker lines the trees up and compares
// the paired payloads; this file shows its rows as a tree, each
// node's mark in its name, steps through the differences, and shows a node's
// payload bytes and its lines of both dumps side by side, the differing ones
// marked. What it takes of the page (its run of the first file, that run's
// store and the questions to it, the Program list) comes through
// connectComparison.

import { countedNumber, sizeWords, hex, handle } from "../base/index.js";
import { programFor, firstId, startRunWorker, pageToRun } from "../run/index.js";
import { tabFolder, startStoreWorker, discardStore, pageToStore } from "../store/index.js";
import { byteCharacter } from "../views/index.js";
import { MARK, FROM_COMPARE, compareMessage, rowsQuestion, stepQuestion } from "./compare_messages.js";

/** @typedef {import("./compare_messages.js").FromCompare} FromCompare */

const COMPARE_ROWS_SHOWN = 16; // rows of the comparison's tree on screen
const SIDE_BYTES_ROWS = 16; // rows of 16 bytes in each bytes pane
const SIDE_LINES = 20; // lines of each dump shown beside the other's
const DIFFERING_LINES_AT_ONCE = 8192; // lines of each dump compared at a time
const MARK_WORDS = ["same", "changed", "only in the first file", "only in the second file", "holds differences", "being compared"];
const MARK_CLASSES = ["same", "changed", "only-first", "only-second", "inside", "pending"];

/**
 * What the comparison takes of the page.
 * @typedef {object} PageSide
 * @property {(file: File, extra?: string) => Promise<void>} start the page's run of a file
 * @property {(question: object) => Promise<any>} askStore a question to the page's run's store
 * @property {() => Worker | null} store the page's run's store
 * @property {() => string} chosenProgram the Program list's value
 * @property {() => number} linesKept lines of the page's run's text kept so far
 * @property {() => File | null} shownFile the file the page's run is of
 */
/** @type {PageSide} */
let page;

/** @param {PageSide} side */
export function connectComparison(side) {
    page = side;
}

let comparisons = 0;
let comparison = null;

// The comparison under way, or null: for the page's tests.
export function currentComparison() {
    return comparison;
}
// The node whose payload bytes and lines of both dumps are shown side by
// side: the bytes from `bytesFrom` of its payload, the lines from
// `linesFrom` of its lines.
let sides = null;
// One of the comparison's elements, which index.html always has.
const $c = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
const compareSection = $c("compare");
const compareStatus = $c("compare-status");
const compareSummary = $c("compare-summary");
const differenceStatus = $c("difference-status");
const compareFileInput = /** @type {HTMLInputElement} */ ($c("compare-file"));

function hexId(id) {
    return `0x${hex(id, 4)}`;
}

// Where a node is, in a summary's words: "0x1012 of member 0", "member 2",
// "0x0900".
function placeWords(info) {
    const record = info.a || info.b;
    if (record.depth === 1) return `member ${record.id}`;
    if (info.parent && info.parent.depth === 1) return `${hexId(record.id)} of member ${info.parent.id}`;
    return hexId(record.id);
}

// What a row of the tree says, its mark included.
function compareNodeWords(info) {
    const record = info.a || info.b;
    const kind = record.depth === 1 ? "Member" : "Chunk";
    const name = record.name ? ` ${record.name}` : "";
    const size = info.a && info.b && info.a.size !== info.b.size
        ? `${info.a.size} bytes in the first, ${info.b.size} in the second`
        : `${record.size} bytes`;
    let mark = MARK_WORDS[info.mark];
    if (info.mark === MARK.changed && info.differ === 0) {
        mark = "changed: only its size differs";
    } else if (info.mark === MARK.changed) {
        mark = `changed: ${countedNumber(info.differ, "byte")} ${info.differ === 1 ? "differs" : "differ"} from payload offset 0x${info.first.toString(16).toUpperCase()}`;
    }
    // Where a file ends is not a difference: two copies of a file cut short
    // are the same.
    if (info.truncatedA && info.truncatedB) mark += "; both files end inside it";
    else if (info.truncatedA) mark += "; the first file ends inside it";
    else if (info.truncatedB) mark += "; the second file ends inside it";
    return `${kind} 0x${record.id.toString(16).toUpperCase().padStart(8, "0")}${name}, ${size}: ${mark}`;
}

function summaryWords(summary) {
    const counts = `${countedNumber(summary.changed, "chunk")} changed, ${summary.added.toLocaleString("en-US")} added, ${summary.removed.toLocaleString("en-US")} removed`;
    if (summary.changed === 0 && summary.added === 0 && summary.removed === 0) return `Identical, chunk by chunk: ${counts}; no payload byte differs.`;
    if (summary.bytes === 0) return `${counts}; no payload byte differs${summary.changed > 0 ? `, only ${summary.changed === 1 ? "a size" : "sizes"}` : ""}.`;
    const bytes = countedNumber(summary.bytes, "byte");
    const verb = summary.bytes === 1 ? "differs" : "differ";
    if (summary.changed === 1) return `${counts}; ${bytes} ${verb} in ${placeWords(summary.most)}.`;
    return `${counts}; ${bytes} ${verb}, ${summary.most.differ.toLocaleString("en-US")} of them in ${placeWords(summary.most)}.`;
}

// A question to a worker that answers { type: "answer", request, result }.
function asker(worker, pending) {
    let number = 0;
    return (question) => new Promise((resolve) => {
        const request = ++number;
        pending.set(request, resolve);
        worker.postMessage({ ...question, request });
    });
}

function answered(pending, message) {
    const resolve = pending.get(message.request);
    pending.delete(message.request);
    if (resolve) resolve(message.result);
}

// The rows of the comparison as a tree, a screen at a time, fetched from
// the comparison's worker as they come into view.
class CompareTree {
    constructor(tree, { fetchRows, choose }) {
        this.tree = tree;
        this.fetchRows = fetchRows;
        this.choose = choose;
        this.count = 0;
        this.top = 0;
        this.active = 0;
        this.shown = [];
        this.drawing = 0;
        tree.setAttribute("role", "tree");
        tree.tabIndex = 0;
        tree.addEventListener("keydown", (event) => this.key(event));
        tree.addEventListener("wheel", (event) => this.wheel(event), { passive: false });
        tree.addEventListener("click", (event) => {
            const item = event.target.closest("[role=treeitem]");
            if (!item || item.hidden) return;
            this.activate(Number(item.dataset.row)).then(() => this.chooseActive());
        });
        this.items = [];
        for (let i = 0; i < COMPARE_ROWS_SHOWN; i++) {
            const item = document.createElement("div");
            item.setAttribute("role", "treeitem");
            item.id = `compare-row-${i}`;
            item.hidden = true;
            tree.appendChild(item);
            this.items.push(item);
        }
    }

    reset(count) {
        this.count = count;
        this.top = 0;
        this.active = 0;
        return this.draw();
    }

    async draw() {
        const drawing = ++this.drawing;
        this.top = Math.max(0, Math.min(this.top, this.count - COMPARE_ROWS_SHOWN));
        const rows = this.count > 0 ? await this.fetchRows(this.top, COMPARE_ROWS_SHOWN) : [];
        if (drawing !== this.drawing) return;
        this.shown = rows;
        this.tree.dataset.count = String(this.count);
        this.tree.dataset.top = String(this.top);
        this.items.forEach((item, i) => {
            const info = rows[i];
            item.hidden = !info;
            if (!info) return;
            item.setAttribute("aria-level", String(info.level + 1));
            item.setAttribute("aria-selected", String(info.row === this.active));
            item.className = `mark-${MARK_CLASSES[info.mark]}`;
            item.dataset.row = String(info.row);
            item.dataset.mark = MARK_CLASSES[info.mark];
            item.style.paddingLeft = `${info.level * 1.2 + 0.2}rem`;
            item.textContent = compareNodeWords(info);
            item.title = item.textContent;
        });
        const active = this.active - this.top;
        if (active >= 0 && active < rows.length) this.tree.setAttribute("aria-activedescendant", this.items[active].id);
        else this.tree.removeAttribute("aria-activedescendant");
    }

    activate(row) {
        this.active = Math.max(0, Math.min(row, this.count - 1));
        if (this.active < this.top) this.top = this.active;
        else if (this.active >= this.top + COMPARE_ROWS_SHOWN) this.top = this.active - COMPARE_ROWS_SHOWN + 1;
        return this.draw();
    }

    chooseActive() {
        const info = this.shown.find((shown) => shown.row === this.active);
        if (info) this.choose(info);
    }

    key(event) {
        const moves = {
            ArrowUp: this.active - 1,
            ArrowDown: this.active + 1,
            Home: 0,
            End: this.count - 1,
            PageUp: this.active - COMPARE_ROWS_SHOWN,
            PageDown: this.active + COMPARE_ROWS_SHOWN,
        };
        if (event.key in moves) {
            event.preventDefault();
            this.activate(moves[event.key]);
        } else if (event.key === "Enter" || event.key === " ") {
            event.preventDefault();
            this.chooseActive();
        }
    }

    wheel(event) {
        event.preventDefault();
        this.top = Math.max(0, this.top + Math.sign(event.deltaY) * Math.max(1, Math.round(Math.abs(event.deltaY) / 40)));
        this.draw();
    }
}

// Rows from the comparison's worker, with their records' lines and names
// from the dumps' stores, which the worker does not keep.
async function rowsFrom(current, from, n) {
    const rows = await current.ask(rowsQuestion(from, n));
    const asks = [];
    for (const info of rows) {
        for (const [record, ask] of [[info.a, page.askStore], [info.b, current.askB]]) {
            if (!record) continue;
            asks.push(ask(pageToStore.outline(record.index, 2)).then((found) => {
                record.line = found && found[0] ? found[0].line : 0;
                record.nextLine = found && found[1] ? found[1].line : -1;
                record.name = found && found[0] ? found[0].name : "";
            }));
        }
    }
    await Promise.all(asks);
    return rows;
}

const compareTree = new CompareTree($c("compare-tree"), {
    fetchRows: (from, n) => (comparison && comparison.ask ? rowsFrom(comparison, from, n) : Promise.resolve([])),
    choose: (info) => showSides(info),
});

// Starts comparing `first` with `second`.
export async function compareFiles(first, second) {
    endComparison();
    const current = { number: ++comparisons, first, second, runA: null, doneA: false, doneB: false, pendingB: new Map(), pendingC: new Map() };
    comparison = current;
    compareSection.hidden = false;
    compareSection.dataset.state = "dumping";
    compareSection.dataset.comparison = String(current.number);
    compareStatus.textContent = `Dumping ${first.name} and ${second.name}…`;
    compareSummary.textContent = "";
    differenceStatus.textContent = "";
    $c("compare-sides").hidden = true;
    sides = null;
    $c("compare-title").textContent = `${first.name} compared with ${second.name}`;
    compareTree.reset(0);
    current.expectA = true;
    await page.start(first, `Comparing ${first.name} with ${second.name}: the text, outline and bytes below are ${first.name}'s.`);
    if (comparison !== current) return;
    startSecond(current);
}

// The second file's run: a worker and a store of its own, as page.js makes
// them.
async function startSecond(current) {
    const first = await firstId(current.second);
    const canRead = first.readable;
    const { program } = programFor(current.second.name, first.id, canRead, page.chosenProgram());
    if (comparison !== current) return;
    const store = startStoreWorker();
    const worker = startRunWorker();
    const channel = new MessageChannel();
    current.store = store;
    current.worker = worker;
    current.askB = asker(store, current.pendingB);
    // Of the second run's store, the comparison needs its records and the
    // end of its text; of the run, how far it is and how it ended.
    /**
     * @typedef {Extract<import("../store/index.js").StoreToPage, { type: "answer" | "stored" | "opened" | "progress" | "trouble" }>}
     *     SecondStoreSays what a store says unasked, and its answers to the records asked of it
     */
    const unheeded = () => {};
    /** @param {MessageEvent<SecondStoreSays>} event */
    store.onmessage = (event) => handle("the second file's store to the comparison", {
        answer: (message) => answered(current.pendingB, message),
        stored: (message) => {
            current.linesB = message.lines;
            current.storedB = true;
            secondEnded(current);
        },
        opened: unheeded,
        progress: unheeded,
        trouble: unheeded,
    }, event.data);
    /** @param {MessageEvent<import("../run/index.js").RunToPage>} event */
    worker.onmessage = (event) => handle("the second file's run to the comparison", {
        progress: (message) => {
            compareStatus.textContent = `Dumping ${current.first.name} and ${current.second.name}: ` +
                `${sizeWords(message.read)} of ${sizeWords(current.second.size)} of ${current.second.name} read…`;
        },
        exit: (message) => {
            current.exitB = message.status;
            secondEnded(current);
        },
        unreadable: () => failComparison(current, `${current.second.name} changed or can no longer be read; the comparison ends.`),
        failed: (message) => failComparison(current, `${program} could not run on ${current.second.name}: ${message.message}`),
        stderr: unheeded,
    }, event.data);
    current.programB = program;
    store.postMessage(pageToStore.open(tabFolder, `compare-${current.number}`, channel.port2), [channel.port2]);
    worker.postMessage(pageToRun.run(program, canRead ? current.second : null, !canRead, channel.port1), [channel.port1]);
}

function secondEnded(current) {
    if (comparison !== current || !current.storedB || current.exitB === undefined || current.doneB) return;
    current.doneB = true;
    current.worker.terminate();
    bothEnded(current);
}

function failComparison(current, words) {
    if (comparison !== current) return;
    compareSection.dataset.state = "failed";
    compareStatus.textContent = words;
}

// The comparison goes: its second run, its stored text and its worker.
function endComparison() {
    const current = comparison;
    comparison = null;
    if (!current) return;
    if (current.worker) current.worker.terminate();
    if (current.compareWorker) current.compareWorker.terminate();
    if (current.store) discardStore(current.store);
    compareSection.hidden = true;
    delete compareSection.dataset.state;
}

async function bothEnded(current) {
    if (!current.doneA || !current.doneB || comparison !== current) return;
    compareSection.dataset.state = "aligning";
    compareStatus.textContent = "Lining up the chunks…";
    const storeA = page.store();
    if (!storeA) return;
    const worker = new Worker(new URL("./compare_worker.js", import.meta.url), { type: "module" });
    current.compareWorker = worker;
    current.comparing = performance.now();
    current.ask = asker(worker, current.pendingC);
    const dumps = `${current.programB} ${current.second.name}: exit status ${current.exitB}, ${countedNumber(current.linesB, "line")}.`;
    worker.onmessage = (event) => {
        /** @type {FromCompare} */
        const message = event.data;
        if (comparison !== current) return;
        handle(FROM_COMPARE, {
            answer: (message) => answered(current.pendingC, message),
            aligned: (message) => {
                compareSection.dataset.state = "comparing";
                compareTree.reset(message.rows);
            },
            progress: (message) => {
                const seconds = ((performance.now() - current.comparing) / 1000).toFixed(1);
                compareStatus.textContent = message.done < message.total
                    ? `Compared ${sizeWords(message.done)} of ${sizeWords(message.total)} of paired payloads… ${dumps}`
                    : `Compared ${sizeWords(message.total)} of paired payloads in ${seconds} s. ${dumps}`;
                const now = performance.now();
                if (!current.drawn || now - current.drawn > 500) {
                    current.drawn = now;
                    compareTree.draw();
                }
            },
            failed: (message) => failComparison(current, `The comparison could not read the files: ${message.message}`),
            compared: (message) => {
                current.summary = message.summary;
                compareSummary.textContent = summaryWords(message.summary);
                compareSection.dataset.state = "done";
                compareTree.draw();
            },
        }, message);
    };
    worker.onerror = (event) => failComparison(current, `The comparison failed: ${event.message}`);
    // Each store sends its records to the worker itself.
    const [a, b] = [new MessageChannel(), new MessageChannel()];
    storeA.postMessage(pageToStore.recordsTo(a.port1), [a.port1]);
    current.store.postMessage(pageToStore.recordsTo(b.port1), [b.port1]);
    worker.postMessage(compareMessage(current.first, current.second, a.port2, b.port2), [a.port2, b.port2]);
}

// The next or previous difference from the tree's active row.
async function stepDifference(direction) {
    const current = comparison;
    if (!current || !current.summary) return;
    // From the node shown, or from just before the active row where none is.
    const active = compareTree.active;
    const from = sides && sides.info.row === active ? active : direction > 0 ? active - 1 : active;
    const found = await current.ask(stepQuestion(from, direction));
    if (comparison !== current) return;
    if (!found) {
        differenceStatus.textContent = "No differences: the files are the same, chunk by chunk.";
        return;
    }
    await compareTree.activate(found.row);
    const [info] = await rowsFrom(current, found.row, 1);
    differenceStatus.textContent = `Difference ${found.place} of ${found.of}: ${compareNodeWords(info)}.`;
    differenceStatus.dataset.row = String(found.row);
    showSides(info);
}

// Shows a node's payload bytes and its lines of both dumps side by side,
// the bytes from a couple of rows before its first difference.
function showSides(info) {
    const current = comparison;
    if (!current) return;
    const first = info.mark === MARK.changed ? Math.max(0, info.first) : 0;
    sides = { info, current, bytesFrom: Math.max(0, Math.floor(first / 16) * 16 - 32), linesFrom: 0 };
    const section = $c("compare-sides");
    section.hidden = false;
    section.dataset.row = String(info.row);
    $c("compare-sides-title").textContent = compareNodeWords(info);
    drawBytes();
    drawLines();
}

function payloadLength(info) {
    return Math.max(info.a ? info.a.held : 0, info.b ? info.b.held : 0);
}

async function sideBytes(file, record, from, n) {
    if (!record) return null;
    const start = record.offset + 8 + from;
    const end = record.offset + 8 + Math.min(record.held, from + n);
    if (end <= start) return new Uint8Array(0);
    return new Uint8Array(await file.slice(start, end).arrayBuffer());
}

async function drawBytes() {
    const shown = sides;
    const { info, current, bytesFrom } = shown;
    const n = SIDE_BYTES_ROWS * 16;
    const [x, y] = await Promise.all([sideBytes(current.first, info.a, bytesFrom, n), sideBytes(current.second, info.b, bytesFrom, n)]);
    if (sides !== shown) return;
    fillBytes($c("compare-bytes-a"), info.a, x, y, bytesFrom);
    fillBytes($c("compare-bytes-b"), info.b, y, x, bytesFrom);
    $c("compare-bytes").dataset.from = String(bytesFrom);
}

// One side's rows: its file offset, 16 bytes as hex, the same as
// characters; a byte unlike the other side's at the same payload offset (or
// with none there) marked.
function fillBytes(table, record, bytes, other, from) {
    const body = table.tBodies[0];
    body.replaceChildren();
    if (!record) {
        const row = body.insertRow();
        const cell = row.insertCell();
        cell.colSpan = 18;
        cell.textContent = "Not in this file.";
        return;
    }
    for (let r = 0; r < SIDE_BYTES_ROWS; r++) {
        const at = r * 16;
        if (at >= bytes.length && r > 0) break;
        const row = body.insertRow();
        const heading = document.createElement("th");
        heading.scope = "row";
        heading.textContent = (record.offset + 8 + from + at).toString(16).toUpperCase().padStart(8, "0");
        row.appendChild(heading);
        const characters = document.createElement("td");
        characters.className = "characters";
        for (let i = 0; i < 16; i++) {
            const cell = row.insertCell();
            const k = at + i;
            if (k >= bytes.length) continue;
            const hex = bytes[k].toString(16).toUpperCase().padStart(2, "0");
            const differs = other !== null && (k >= other.length || other[k] !== bytes[k]);
            const character = byteCharacter(bytes[k]);
            if (differs) {
                const mark = document.createElement("mark");
                mark.textContent = hex;
                cell.appendChild(mark);
                cell.dataset.differs = "";
                const markedCharacter = document.createElement("mark");
                markedCharacter.textContent = character;
                characters.appendChild(markedCharacter);
            } else {
                cell.textContent = hex;
                characters.append(character);
            }
            cell.dataset.at = String(from + k);
        }
        row.appendChild(characters);
    }
}

async function drawLines() {
    const shown = sides;
    const { info, current, linesFrom } = shown;
    const span = (record, total) => {
        if (!record) return 0;
        const end = record.nextLine >= 0 ? record.nextLine : total;
        return Math.max(1, end - record.line);
    };
    const totalA = page.linesKept();
    const spanA = span(info.a, totalA);
    const spanB = span(info.b, current.linesB);
    const read = async (ask, record, spanOf) => {
        if (!record || linesFrom >= spanOf) return [];
        const answer = await ask({ type: "textLines", first: record.line + linesFrom, count: Math.min(SIDE_LINES, spanOf - linesFrom) });
        return answer ? answer.lines : [];
    };
    const [x, y] = await Promise.all([read(page.askStore, info.a, spanA), read(current.askB, info.b, spanB)]);
    if (sides !== shown) return;
    const body = /** @type {HTMLTableElement} */ ($c("compare-lines")).tBodies[0];
    body.replaceChildren();
    for (let k = 0; k < Math.max(x.length, y.length); k++) {
        const row = body.insertRow();
        const differs = info.a && info.b && x[k] !== y[k];
        row.dataset.differs = String(Boolean(differs));
        for (const [lines, record] of [[x, info.a], [y, info.b]]) {
            const number = row.insertCell();
            number.className = "number";
            const text = row.insertCell();
            text.className = "text";
            if (k >= lines.length) continue;
            number.textContent = String(record.line + linesFrom + k + 1);
            if (differs) {
                const mark = document.createElement("mark");
                mark.textContent = lines[k];
                text.appendChild(mark);
            } else {
                text.textContent = lines[k];
            }
        }
    }
    const most = Math.max(spanA, spanB);
    $c("compare-lines-where").textContent = `Lines ${linesFrom + 1}–${Math.min(most, linesFrom + SIDE_LINES)} of the node's ${countedNumber(most, "line")}.`;
    /** @type {HTMLButtonElement} */ ($c("compare-lines-earlier")).disabled = linesFrom === 0;
    /** @type {HTMLButtonElement} */ ($c("compare-lines-later")).disabled = linesFrom + SIDE_LINES >= most;
    /** @type {HTMLButtonElement} */ ($c("compare-lines-first")).disabled = !(info.a && info.b);
    shown.spans = [spanA, spanB];
}

// Both bytes panes scroll together: a key or the wheel over either moves both.
function scrollBytes(rows) {
    if (!sides) return;
    const last = Math.max(0, Math.ceil(payloadLength(sides.info) / 16) - SIDE_BYTES_ROWS) * 16;
    const from = Math.max(0, Math.min(last, sides.bytesFrom + rows * 16));
    if (from === sides.bytesFrom) return;
    sides.bytesFrom = from;
    drawBytes();
}

for (const pane of [$c("compare-bytes-a-pane"), $c("compare-bytes-b-pane")]) {
    pane.addEventListener("keydown", (event) => {
        const rows = { ArrowUp: -1, ArrowDown: 1, PageUp: -SIDE_BYTES_ROWS, PageDown: SIDE_BYTES_ROWS, Home: -Infinity, End: Infinity }[event.key];
        if (rows === undefined) return;
        event.preventDefault();
        scrollBytes(Number.isFinite(rows) ? rows : rows > 0 ? 1e15 : -1e15);
    });
    pane.addEventListener("wheel", (event) => {
        event.preventDefault();
        scrollBytes(Math.sign(event.deltaY) * Math.max(1, Math.round(Math.abs(event.deltaY) / 48)));
    }, { passive: false });
}

function pageLines(step) {
    if (!sides) return;
    sides.linesFrom = Math.max(0, sides.linesFrom + step * SIDE_LINES);
    drawLines();
}

// The first of the node's lines that differs between the dumps, from the
// lines shown on, looked for a batch of lines of each dump at a time.
async function findDifferingLine() {
    const shown = sides;
    if (!shown || !shown.spans || !shown.info.a || !shown.info.b) return;
    const { info, current } = shown;
    const [spanA, spanB] = shown.spans;
    const where = $c("compare-lines-where");
    for (let from = shown.linesFrom; ; from += DIFFERING_LINES_AT_ONCE) {
        if (from >= Math.min(spanA, spanB)) {
            if (spanA === spanB) {
                where.textContent = "No line of the node differs from there on.";
                return;
            }
            shown.linesFrom = Math.max(0, Math.min(spanA, spanB) - 1);
            break;
        }
        where.textContent = `Looking for the first line that differs: line ${(from + 1).toLocaleString("en-US")} of ${countedNumber(Math.max(spanA, spanB), "line")}…`;
        const count = Math.min(DIFFERING_LINES_AT_ONCE, Math.min(spanA, spanB) - from);
        const [x, y] = await Promise.all([
            page.askStore({ type: "textLines", first: info.a.line + from, count }),
            current.askB({ type: "textLines", first: info.b.line + from, count }),
        ]);
        if (sides !== shown || !x || !y) return;
        const k = x.lines.findIndex((line, i) => line !== y.lines[i]);
        if (k >= 0) {
            shown.linesFrom = from + k;
            break;
        }
    }
    await drawLines();
    $c("compare-lines").dataset.first = String(shown.linesFrom);
}

$c("compare-lines-first").addEventListener("click", () => findDifferingLine());
$c("compare-lines-earlier").addEventListener("click", () => pageLines(-1));
$c("compare-lines-later").addEventListener("click", () => pageLines(1));
$c("difference-next").addEventListener("click", () => stepDifference(1));
$c("difference-previous").addEventListener("click", () => stepDifference(-1));
$c("compare-end").addEventListener("click", () => endComparison());
compareFileInput.addEventListener("change", () => {
    const shown = page.shownFile();
    const files = /** @type {FileList} */ (compareFileInput.files); // a file input's, never null
    if (files.length > 0 && shown) compareFiles(shown, files[0]);
    compareFileInput.value = "";
});

document.addEventListener("dumpstarted", (event) => {
    compareFileInput.disabled = false;
    if (!comparison) return;
    if (comparison.expectA && event.detail.file === comparison.first) {
        comparison.runA = event.detail.number;
        comparison.expectA = false;
    } else {
        // Another file dumped: the comparison goes.
        endComparison();
    }
});

document.addEventListener("dumpended", (event) => {
    const current = comparison;
    if (!current || event.detail.number !== current.runA) return;
    if (event.detail.state !== "done") {
        failComparison(current, `The dump of ${current.first.name} did not end (${event.detail.state}): nothing to compare.`);
        return;
    }
    current.doneA = true;
    bothEnded(current);
});

addEventListener("pagehide", () => endComparison());
