// The page: a file picked or dropped is dumped by a worker running the
// program for its extension, or for its first chunk id where the extension
// does not say (or the program chosen), from the run room. The text goes
// from that worker to a second one that keeps it on disk (the store room);
// the page shows the lines on screen, the problem lines the program marked,
// how far the run is, and the exit status at the end; it searches, goes to a
// line, steps through the problems, copies and saves, all by asking the
// store. Beside the text, the outline of its header lines; under it, the
// file's bytes at a header's, a problem's or a typed offset, with the values
// at the selected byte (the views room); once an object file's run ends, a
// picture of each of its meshes (the mesh room). Two files picked or dropped
// together are compared (the compare room).

import { counted, sizeWords, hex, handle } from "./base/index.js";
import { programFor, otherProgram, firstId, startRunWorker, pageToRun } from "./run/index.js";
import { tabFolder, holdTabFolder, startStoreWorker, discardStore, pageToStore } from "./store/index.js";
import { DumpView, OutlineView, BytesPane, parseOffset } from "./views/index.js";
import { MeshPane } from "./mesh/index.js";
import { ByteSearch } from "./byte_search/index.js";
import { connectComparison, compareFiles, currentComparison } from "./compare/index.js";

/**
 * @typedef {import("./run/index.js").RunToPage} RunToPage
 * @typedef {import("./store/index.js").StoreToPage} StoreToPage
 * @typedef {import("./store/index.js").Question} Question
 * @typedef {import("./store/index.js").Results} Results
 */

// The page's elements, each there from the start (index.html).
/** @param {string} id */
const $ = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
const fileInput = /** @type {HTMLInputElement} */ ($("file"));
const drop = $("drop");
const programChoice = /** @type {HTMLSelectElement} */ ($("program"));
const stopButton = /** @type {HTMLButtonElement} */ ($("stop"));
const saveButton = /** @type {HTMLButtonElement} */ ($("save"));
const progress = /** @type {HTMLProgressElement} */ ($("progress"));
const progressText = $("progress-text");
const status = $("status");
const notice = $("notice");
const problems = $("problems");
const problemsTitle = $("problems-title");
const problemList = /** @type {HTMLOListElement} */ ($("problem-list"));
const searchInput = /** @type {HTMLInputElement} */ ($("search"));
const matchCase = /** @type {HTMLInputElement} */ ($("match-case"));
const searchStatus = $("search-status");
const gotoInput = /** @type {HTMLInputElement} */ ($("goto"));
const dumpView = $("view");

const PROBLEMS_PER_PAGE = 100;
// Bytes of text Ctrl+A then Ctrl+C copies at most; Save text has them all.
const COPY_LIMIT = 8 << 20;

let runs = 0;
let run = null;
let file = null;
let search = { id: 0, count: 0, done: true };
let problemsFrom = 0;
let copied = null; // the text Ctrl+A took, for the copy that follows
// The view asks for the lines on screen as it moves.
const view = new DumpView(dumpView, $("lines"), $("scrollbar"), $("scroll-spacer"), ({ first, count, request }) => {
    if (run) run.store.postMessage(pageToStore.lines(first, count, request));
}, $("view-place"));
const outline = new OutlineView($("outline"), {
    empty: $("outline-empty"),
    fetchRecords: (from, n) => askStore(pageToStore.outline(from, n)).then((records) => records || []),
    choose: (record) => {
        view.showLine(record.line);
        showBytes(record.offset, record);
        meshPane.openFor(record);
    },
});
const bytesPane = new BytesPane({
    grid: $("bytes-grid"), values: $("cursor-values"), where: $("bytes-where"),
    chosen: (offset) => meshPane.byteChosen(offset),
});
const meshPane = new MeshPane({
    pane: $("mesh-pane"), choice: $("mesh-choice"), reset: $("mesh-reset"), title: $("mesh-title"), canvas: $("mesh-canvas"),
    summary: $("mesh-summary"), legend: $("mesh-legend"), notes: $("mesh-notes"), hover: $("mesh-hover"), more: $("mesh-more"),
}, {
    find: (limit) => askStore(pageToStore.meshes(limit)),
    showFace: ({ offset, line, label }) => {
        view.showLine(line);
        if (file && !$("bytes").hidden) {
            offsetInput.value = `0x${hex(offset)}`;
            bytesPane.open(file, offset, { offset, size: 24, header: 0, label });
        }
    },
    showOffset: (offset) => showPlace(offset),
});
const offsetInput = /** @type {HTMLInputElement} */ ($("offset"));
const byteSearch = new ByteSearch({
    form: $("byte-search-form"), kind: $("byte-search-kind"), input: $("byte-search"), previous: $("byte-search-previous"),
    next: $("byte-search-next"), stop: $("byte-search-stop"), progress: $("byte-search-progress"),
    status: $("byte-search-status"), where: $("byte-search-where"),
}, {
    show: (offset, length) => showPlace(offset, { offset, length }),
    holding: (offset) => askStore(pageToStore.holding(offset)),
    record: (index) => askStore(pageToStore.outline(index, 1)).then((records) => (records && records[0]) || null),
    outlineWhole: () => Boolean(run && run.stored),
});
let questions = 0;
/** @type {Map<number, (result: Results[keyof Results] | null) => void>} */
const asked = new Map(); // question number -> its promise's resolve

// Bytes shown as characters one for one (ISO-8859-1).
function bytesToText(bytes) {
    let text = "";
    for (let at = 0; at < bytes.length; at += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    return text;
}

function setStatus(state, words) {
    status.dataset.state = state;
    status.textContent = words;
}

function say(element, words) {
    element.textContent = words;
    element.hidden = !words;
}

// The workers of the next run, started ahead: a worker's start and the
// programs' load and compile are most of what a small file's run costs.
let spare = null;

function spareWorkers() {
    const workers = spare || { store: startStoreWorker(), worker: startRunWorker() };
    spare = null;
    return workers;
}

// None while two files are compared: the comparison holds both files'
// outlines meanwhile, and the tab has no room for a run that may not come.
function startSpare() {
    if (!spare && !currentComparison()) spare = { store: startStoreWorker(), worker: startRunWorker() };
}

async function start(chosen, extra = "") {
    end("stopped");
    const first = await firstId(chosen);
    const canRead = first.readable;
    const { program, reason } = programFor(chosen.name, first.id, canRead, programChoice.value);
    discardRun();
    file = chosen;
    const number = ++runs;
    const { store, worker } = spareWorkers();
    const channel = new MessageChannel();
    run = {
        worker, store, file: chosen, program, reason, number, started: performance.now(), errors: [],
        read: 0, made: 0, lines: 0, bytes: 0, problems: 0, exit: null, stored: false, ended: false, spareWhenStored: false,
    };
    const current = run;
    store.onmessage = (event) => fromStore(current, event.data);
    store.onerror = (event) => finished(current, "failed", `The text could not be kept: ${event.message}`);
    worker.onmessage = (event) => fromRun(current, event.data);
    worker.onerror = (event) => finished(current, "failed", `The worker failed: ${event.message}`);
    store.postMessage(pageToStore.open(tabFolder, `run-${number}`, channel.port2), [channel.port2]);
    worker.postMessage(pageToRun.run(program, canRead ? chosen : null, !canRead, channel.port1), [channel.port1]);
    view.reset();
    outline.reset();
    meshPane.clear();
    for (const resolve of asked.values()) resolve(null);
    asked.clear();
    $("bytes").hidden = !canRead;
    if (canRead) showBytes(0, null);
    byteSearch.reset(canRead ? chosen : null);
    problemList.replaceChildren();
    problems.hidden = true;
    problemsFrom = 0;
    search = { id: search.id + 1, count: 0, done: true };
    searchStatus.textContent = "";
    $("search-stop").hidden = true;
    copied = null;
    progress.max = Math.max(1, chosen.size);
    progress.value = 0;
    progress.setAttribute("aria-valuetext", "starting");
    progressText.textContent = "";
    stopButton.disabled = false;
    saveButton.disabled = false;
    saveButton.textContent = "Save text so far";
    say(notice, extra);
    setStatus("running", `${program} (${reason}) is reading ${chosen.name} (${sizeWords(chosen.size)})…`);
    status.dataset.run = String(Number(status.dataset.run || 0) + 1);
    for (const key of ["exit", "kept", "reads", "readBytes", "askedBytes", "usedBytes", "places", "readMs"]) delete status.dataset[key];
    document.dispatchEvent(new CustomEvent("dumpstarted", { detail: { file: chosen, number } }));
}

// The stored text of the run before goes, once its store has let go of it.
function discardRun() {
    if (!run) return;
    run.worker.terminate();
    discardStore(run.store);
    run = null;
}

/** @param {RunToPage} message */
function fromRun(current, message) {
    if (current !== run || current.ended) return;
    handle("the run to the page", {
        progress: (message) => {
            current.read = message.read;
            current.made = message.made;
            showProgress(current);
        },
        stderr: (message) => {
            current.errors.push(bytesToText(new Uint8Array(message.bytes)));
        },
        exit: (message) => {
            current.exit = message.status;
            current.read = current.file.size;
            noteReads(message.reads);
            showProgress(current);
            if (current.stored) done(current);
        },
        unreadable: (message) => {
            // The picked file changed or went while it was read: what was
            // made of it so far stays, said as such.
            noteReads(message.reads);
            current.store.postMessage(pageToStore.stop());
            current.unreadable = true;
            finished(current, "failed", `${current.file.name} changed or can no longer be read; the text so far is kept.`);
        },
        failed: (message) => {
            current.store.postMessage(pageToStore.stop());
            finished(current, "failed", `${current.program} could not run: ${message.message}`);
        },
    }, message);
}

// What the store says of the run: all but that its files are gone, which
// it says only of a run discarded (discardStore).
/** @param {Exclude<StoreToPage, { type: "discarded" }>} message */
function fromStore(current, message) {
    if (current !== run) return;
    /** @param {Extract<StoreToPage, { type: "progress" | "stored" }>} message */
    const kept = (message) => {
        current.lines = message.lines;
        current.bytes = message.bytes;
        if (message.problems !== current.problems) {
            current.problems = message.problems;
            showProblems();
        }
        view.setTotal(message.lines);
        outline.grown(message.headers, message.type === "stored");
        if (message.type === "stored") $("outline").dataset.run = status.dataset.run;
        showProgress(current);
        if (message.type === "stored") {
            current.stored = true;
            if (current.spareWhenStored) setTimeout(startSpare, 0);
            if (current.exit !== null) done(current);
            else if (current.stopped) sayStopped(current);
        }
    };
    handle("the store to the page", {
        opened: (message) => {
            if (message.inMemory)
                say(notice, "This browser gives the page no private file system here: the text is kept in this tab's memory, which a dump of gigabytes may run out of.");
        },
        progress: kept,
        stored: kept,
        lines: (message) => {
            view.received(message);
            markTextLine();
        },
        answer: (message) => {
            const resolve = asked.get(message.request);
            asked.delete(message.request);
            if (resolve) resolve(message.result);
        },
        problems: (message) => listProblems(message),
        near: (message) => landed(message),
        searched: (message) => searched(message),
        copy: (message) => {
            copied = message;
            const size = sizeWords(message.size);
            say(notice, message.whole
                ? `The whole dump (${size}) is selected: Ctrl+C copies it.`
                : `Ctrl+C copies the first ${sizeWords(message.text.length)} of the dump's ${size}; Save text has it all.`);
        },
        saved: (message) => saved(current, message),
        trouble: (message) => console.warn(`The store: ${message.message}`),
    }, message);
}

// The reads of the picked file, for the tests and the benchmark: how many,
// the bytes they took, the bytes the program asked for (its stream buffer's
// fills included, and without them), the reads where no window ends, their
// milliseconds.
function noteReads(reads) {
    if (!reads) return;
    status.dataset.reads = String(reads.reads);
    status.dataset.readBytes = String(reads.bytes);
    status.dataset.askedBytes = String(reads.asked);
    status.dataset.usedBytes = String(reads.used);
    status.dataset.places = String(reads.places);
    status.dataset.readMs = reads.ms.toFixed(1);
}

// The run is as far as the slower of the two: the walk through the file, and
// the text made and kept. The bar never goes back: the share kept may dip
// while the text comes faster than it is kept.
function showProgress(current) {
    const size = current.file.size;
    const keptShare = current.made > 0 ? current.bytes / current.made : 1;
    const at = Math.min(current.read, size * keptShare);
    progress.value = Math.max(progress.value, Math.min(at, progress.max));
    const words = `${sizeWords(current.read)} of ${sizeWords(size)} read; ` +
        `${sizeWords(current.bytes)} of text, ${counted(current.lines, "line")} kept`;
    progressText.textContent = words;
    progress.setAttribute("aria-valuetext", words);
}

function done(current) {
    const seconds = ((performance.now() - current.started) / 1000).toFixed(1);
    progress.value = progress.max;
    finished(current, "done",
        `${current.program} ${current.file.name}: exit status ${current.exit}, ` +
        `${counted(current.lines, "line")}, ${current.problems} naming a problem, ` +
        `${sizeWords(current.bytes)} of text in ${seconds} s. ${chosenWords(current)}`);
    status.dataset.exit = String(current.exit);
    if (current.program === "object_dump") meshPane.found(current.file);
}

// Why this program ran, and how to run the other.
function chosenWords(current) {
    if (current.reason === "as chosen in the Program list") return `${current.program} was chosen in the Program list.`;
    return `${current.program} was chosen ${current.reason}; choose ${otherProgram(current.program)} in the Program list to run that instead.`;
}

function finished(current, state, words) {
    if (current.ended) return;
    current.ended = true;
    current.worker.terminate();
    // The next run's workers, once this run's store has kept what it was
    // sent: a run stopped halfway leaves its store with text to keep, and
    // compiling both programs meanwhile took the tab past its bound.
    if (current.stored) setTimeout(startSpare, 0);
    else current.spareWhenStored = true;
    stopButton.disabled = true;
    saveButton.textContent = state === "done" ? "Save text" : "Save text so far";
    setStatus(state, words + current.errors.map((line) => ` Standard error: ${line.trim()}`).join(""));
    document.dispatchEvent(new CustomEvent("dumpended", { detail: { number: current.number, state, lines: current.lines } }));
}

// Stops the run under way, if any: the text so far stays.
function end(state) {
    if (!run || run.ended) return;
    run.store.postMessage(pageToStore.stop());
    run.stopped = true;
    finished(run, state, stoppedWords(run));
}

function stoppedWords(current) {
    return `Stopped after ${sizeWords(current.read)} of ${sizeWords(current.file.size)}: ` +
        `the text so far is shown, ${counted(current.lines, "line")}.`;
}

// Once the store has kept what came before Stop, the status gives the lines
// kept, as the progress does.
function sayStopped(current) {
    status.textContent = stoppedWords(current) + current.errors.map((line) => ` Standard error: ${line.trim()}`).join("");
    status.dataset.kept = String(current.lines);
}

// The problem lines the program marked, a page of them at a time.
function showProblems() {
    const count = run ? run.problems : 0;
    problems.hidden = count === 0;
    if (count === 0) return;
    problemsTitle.textContent = count === 1 ? "1 problem line" : `${count} problem lines`;
    if (problemList.children.length < PROBLEMS_PER_PAGE || problemsFrom + PROBLEMS_PER_PAGE >= count)
        run.store.postMessage(pageToStore.problems(problemsFrom, PROBLEMS_PER_PAGE));
}

function listProblems(message) {
    problemsFrom = message.from;
    const items = message.items.map(({ line, offset, text }) => {
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = "#";
        link.textContent = `line ${line + 1}: ${text.slice(0, 300)}`;
        link.addEventListener("click", (event) => {
            event.preventDefault();
            view.showLine(line);
        });
        item.appendChild(link);
        if (offset >= 0) {
            const button = document.createElement("button");
            button.type = "button";
            button.textContent = "show bytes";
            button.dataset.offset = String(offset);
            button.setAttribute("aria-label", `show the bytes at offset 0x${hex(offset)}, which line ${line + 1} names`);
            button.addEventListener("click", () => {
                view.showLine(line);
                showPlace(offset);
            });
            item.appendChild(button);
        }
        return item;
    });
    problemList.start = message.from + 1;
    problemList.replaceChildren(...items);
    const last = message.from + message.items.length;
    $("problems-page").textContent = message.total > PROBLEMS_PER_PAGE
        ? `${message.from + 1}–${last} of ${message.total}` : "";
    $("problems-earlier").hidden = message.total <= PROBLEMS_PER_PAGE;
    $("problems-later").hidden = message.total <= PROBLEMS_PER_PAGE;
    /** @type {HTMLButtonElement} */ ($("problems-earlier")).disabled = message.from === 0;
    /** @type {HTMLButtonElement} */ ($("problems-later")).disabled = last >= message.total;
}

function pageProblems(step) {
    if (!run) return;
    problemsFrom = Math.max(0, problemsFrom + step * PROBLEMS_PER_PAGE);
    run.store.postMessage(pageToStore.problems(problemsFrom, PROBLEMS_PER_PAGE));
}

// Next or previous problem or match, from the current line (or the top).
// A view left at the end, as a run leaves it, stands after the last line:
// the next one is the first, the previous one the last.
function step(of, direction) {
    if (!run) return;
    const from = view.current >= 0 ? view.current
        : view.following ? (direction > 0 ? -1 : view.total) : view.top - (direction > 0 ? 1 : 0);
    run.store.postMessage(pageToStore.near(of, from, direction));
}

function landed(message) {
    const found = message.found;
    const target = message.of === "problem" ? $("problem-status") : searchStatus;
    if (!found) {
        target.textContent = message.of === "problem" ? "No problem lines." : "No match.";
        return;
    }
    view.showLine(found.line);
    // The first match, gone to on its own, lands after a Stop of the search
    // that came meanwhile: the words of the Stop stay.
    const firstAfterStop = message.of === "match" && search.landing && search.stopped;
    if (message.of === "match") search.landing = false;
    if (firstAfterStop) return;
    const what = message.of === "problem" ? "Problem" : "Match";
    target.textContent = `${what} ${found.place} of ${found.of}${message.of === "match" && !search.done ? " so far" : ""}: line ${found.line + 1}.`;
}

function startSearch() {
    if (!run) return;
    search = { id: search.id + 1, count: 0, done: false, term: searchInput.value, matchCase: matchCase.checked, first: true };
    searchStatus.textContent = "Searching…";
    $("search-stop").hidden = false;
    run.store.postMessage(pageToStore.search(search.id, searchInput.value, matchCase.checked));
}

function searched(message) {
    if (message.id !== search.id) return;
    search.count = message.count;
    search.done = message.done;
    $("search-stop").hidden = message.done;
    const lines = message.count === 1 ? "1 line matches" : `${message.count} lines match`;
    const share = message.size > 0 ? Math.floor((100 * message.at) / message.size) : 100;
    searchStatus.textContent = message.empty ? "Type a term to search for."
        : message.unheld ? `Nothing matches: the dump's text is bytes, one character each from U+0000 to U+00FF, and "${message.unheld}" is none of them.`
        : message.tooLong ? `A term of at most ${message.tooLong} characters, please.`
        : message.failed ? `${lines} in the first ${share}%: the search could not read on (${message.failed}).`
        : message.stopped ? `${lines} in the first ${share}% (search stopped).`
        : message.done ? `${lines}.` : `${lines} so far (${share}% searched)…`;
    searchStatus.dataset.search = String(message.id);
    searchStatus.dataset.count = String(message.count);
    searchStatus.dataset.done = String(message.done);
    view.moveTo(view.top);
    search.stopped = Boolean(message.stopped);
    if (search.first && message.count > 0) {
        search.first = false;
        search.landing = true;
        step("match", 1);
    }
}

function saved(current, message) {
    if (message.error) {
        say(notice, `The text could not be saved: ${message.error}`);
        return;
    }
    const link = document.createElement("a");
    link.href = URL.createObjectURL(message.file);
    link.download = message.partial ? `${current.file.name}.partial.txt` : `${current.file.name}.txt`;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    if (message.partial)
        say(notice, `Saved the text so far (${sizeWords(message.size)}: the run had not ended) as ${link.download}.`);
}

// A question to the store about the outline, answered with `request`'s
// number; null when the run has gone meanwhile.
/**
 * @template {Question["type"]} K
 * @param {Question & { type: K }} question
 * @returns {Promise<Results[K] | null>}
 */
function askStore(question) {
    if (!run) return Promise.resolve(null);
    const request = ++questions;
    return new Promise((resolve) => {
        asked.set(request, /** @type {(result: Results[keyof Results] | null) => void} */ (resolve));
        run.store.postMessage({ ...question, request });
    });
}

// A header's bytes, marked as its chunk's or member's.
function markOf(record) {
    if (!record) return null;
    return { offset: record.offset, size: record.size, label: `${record.depth === 1 ? "member" : "chunk"} 0x${hex(record.id, 8)} (line ${record.line + 1})` };
}

function showBytes(offset, record, hit) {
    if (!file || $("bytes").hidden) return;
    offsetInput.value = `0x${hex(offset)}`;
    bytesPane.open(file, offset, markOf(record), hit);
}

// A place in the file, with the chunk that holds it marked, and a search's
// hit there.
async function showPlace(offset, hit) {
    showBytes(offset, await askStore(pageToStore.holding(offset)), hit);
}

// The node of the text's current line, or of its top line, is marked in the
// outline.
let markedLine = -1;
async function markTextLine() {
    if (view.current >= 0) meshPane.lineChosen(view.current);
    const line = view.current >= 0 ? view.current : view.top;
    if (line === markedLine || !run) return;
    markedLine = line;
    const record = await askStore(pageToStore.outlineAt(line));
    outline.mark(record ? record.index : -1);
}

// The Program list: a choice made with the mouse starts a run at once; one
// made by arrowing through the closed list starts it with Enter, or when
// the list is left, so that browsing the list runs nothing.
let browsing = false;
let chosenWhileBrowsing = false;
programChoice.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && chosenWhileBrowsing) {
        event.preventDefault();
        chosenWhileBrowsing = false;
        browsing = false;
        say(notice, "");
        if (file) start(file);
        return;
    }
    browsing = /^(Arrow|Page|Home|End)/.test(event.key) || event.key.length === 1;
});
programChoice.addEventListener("pointerdown", () => {
    browsing = false;
});
programChoice.addEventListener("change", () => {
    const byKeys = browsing;
    browsing = false;
    if (byKeys) {
        chosenWhileBrowsing = true;
        if (file) say(notice, `Press Enter to run ${programChoice.selectedOptions[0].text} on ${file.name}.`);
        return;
    }
    if (file) start(file);
});
programChoice.addEventListener("blur", () => {
    if (chosenWhileBrowsing && file) start(file);
    chosenWhileBrowsing = false;
    browsing = false;
});

fileInput.addEventListener("change", () => {
    // Two files are compared (compare_view.js).
    const files = /** @type {FileList} */ (fileInput.files); // a file input's are never null
    if (files.length === 2) compareFiles(files[0], files[1]);
    else if (files.length > 0) start(files[0], ignoredWords(files));
    // Picking the same file again (changed since, say) starts a new run.
    fileInput.value = "";
});
stopButton.addEventListener("click", () => end("stopped"));
saveButton.addEventListener("click", () => {
    if (run) run.store.postMessage(pageToStore.save());
});
$("search-form").addEventListener("submit", (event) => event.preventDefault());
searchInput.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && !search.done) {
        event.preventDefault();
        $("search-stop").click();
    }
    if (event.key !== "Enter") return;
    event.preventDefault();
    if (search.term === searchInput.value && search.matchCase === matchCase.checked) step("match", event.shiftKey ? -1 : 1);
    else startSearch();
});
matchCase.addEventListener("change", () => {
    if (searchInput.value) startSearch();
});
$("search-next").addEventListener("click", () => step("match", 1));
$("search-stop").addEventListener("click", () => {
    if (run && !search.done) run.store.postMessage(pageToStore.stopSearch(search.id));
});
$("search-previous").addEventListener("click", () => step("match", -1));
$("goto-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const number = Math.floor(Number(gotoInput.value));
    if (run && number >= 1) view.showLine(Math.min(number, Math.max(1, view.total)) - 1);
});
$("bytes-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const offset = parseOffset(offsetInput.value);
    // An offset too large to hold exactly (2^53 and over) is past any file.
    const past = offset === null && /^(0x[0-9a-f]+|[0-9]+)$/i.test(offsetInput.value.trim());
    if (!file) $("bytes-where").textContent = "Pick a file first.";
    else if (past) $("bytes-where").textContent = `Offset ${offsetInput.value.trim()} is past the file's last byte (${counted(file.size, "byte")}).`;
    else if (offset === null)
        $("bytes-where").textContent = `"${offsetInput.value}" is not an offset: type 0x and hex digits, or decimal digits.`;
    else if (offset >= file.size) $("bytes-where").textContent = `Offset ${offset} is past the file's last byte (${counted(file.size, "byte")}).`;
    else showPlace(offset);
});
// A click on a header line shows its bytes.
$("lines").addEventListener("click", async (event) => {
    const shown = /** @type {Element} */ (event.target).closest("#lines > div");
    if (!shown) return;
    const line = Number($("lines").dataset.firstLine) + [...$("lines").children].indexOf(shown);
    const record = await askStore(pageToStore.outlineAt(line));
    if (record && record.line === line) showBytes(record.offset, record);
});
$("problem-next").addEventListener("click", () => step("problem", 1));
$("problem-previous").addEventListener("click", () => step("problem", -1));
$("problems-earlier").addEventListener("click", () => pageProblems(-1));
$("problems-later").addEventListener("click", () => pageProblems(1));

// Ctrl+A in the dump selects the dump, not the page; Ctrl+C then copies it,
// up to COPY_LIMIT bytes (the page says so where it is more).
dumpView.addEventListener("keydown", (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "a") {
        event.preventDefault();
        if (!run) return;
        dumpView.classList.add("all");
        run.store.postMessage(pageToStore.copy(COPY_LIMIT));
    }
});
dumpView.addEventListener("pointerdown", () => {
    dumpView.classList.remove("all");
    copied = null;
});
document.addEventListener("copy", (event) => {
    if (!copied || !dumpView.classList.contains("all")) return;
    event.preventDefault();
    /** @type {DataTransfer} */ (event.clipboardData).setData("text/plain", copied.text); // a copy event's, never null
});

// Drop: one file at a time, or two to compare. A folder is given to the
// program as what it is.
for (const name of ["dragenter", "dragover"]) {
    document.addEventListener(name, (event) => {
        event.preventDefault();
        drop.classList.add("over");
    });
}
document.addEventListener("dragleave", () => drop.classList.remove("over"));
document.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    const files = /** @type {DataTransfer} */ (event.dataTransfer).files; // a drop's, never null
    if (files.length === 0) return;
    if (files.length === 2) compareFiles(files[0], files[1]);
    else start(files[0], ignoredWords(files));
});

// What the page says of the files after the first, where it dumps one.
function ignoredWords(files) {
    const rest = [...files].slice(1).map((other) => other.name);
    return rest.length === 0 ? "" :
        `${rest.length === 1 ? `The second file, ${rest[0]}, is` : `The other ${rest.length} files are`} ignored: the page dumps one file at a time, or compares two.`;
}

// The stored text goes with the page.
addEventListener("pagehide", () => discardRun());

// What the comparison takes of the page: its run of the first file, and the
// questions to that run's store.
connectComparison({
    start,
    askStore,
    store: () => (run ? run.store : null),
    chosenProgram: () => programChoice.value,
    linesKept: () => (run ? run.lines : 0),
    shownFile: () => file,
});

// The page's parts, as globals for its tests (which reach them from code
// they run in the page) and for a look from the browser's console.
Object.defineProperties(globalThis, {
    view: { get: () => view },
    askStore: { get: () => askStore },
    bytesPane: { get: () => bytesPane },
    byteSearch: { get: () => byteSearch },
    meshPane: { get: () => meshPane },
    comparison: { get: currentComparison },
});

// index.html says, until this module runs, that the page cannot run from a
// file: a browser loads no module from file:, so nothing here would run to
// say so.
fileInput.disabled = false;
setStatus("idle", "No file yet.");
holdTabFolder();
startSpare();
if ("serviceWorker" in navigator) navigator.serviceWorker.register("service_worker.js", { type: "module" }).catch(() => {});
