"use strict";
// The page: a file picked or dropped is dumped by a worker running the
// program for its extension (or the one chosen), and its text is shown as it
// arrives, with a progress bar by bytes read, the problem lines listed, the
// exit status at the end, Stop and Save text. Beside the text, the outline of
// its header lines, and under it the file's bytes at a header's, a problem's
// or a typed offset.

const fileInput = document.getElementById("file");
const drop = document.getElementById("drop");
const programChoice = document.getElementById("program");
const stopButton = document.getElementById("stop");
const saveButton = document.getElementById("save");
const progress = document.getElementById("progress");
const status = document.getElementById("status");
const problems = document.getElementById("problems");
const problemsTitle = document.getElementById("problems-title");
const problemList = document.getElementById("problem-list");
const view = new DumpView(
    document.getElementById("view"),
    document.getElementById("spacer"),
    document.getElementById("lines"),
);

const outlineWorker = new Worker("outline_worker.js");
// The tab's file of outline records, in the origin's private file system.
const outlineFile = `outline-${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
outlineWorker.postMessage({ type: "open", name: outlineFile });
const asked = new Map(); // question number -> its promise's resolve
let questions = 0;
const outline = new OutlineView(document.getElementById("outline"), {
    fetchRecords: (from, n) => ask({ type: "records", from, n }),
    choose: (record) => {
        view.scrollToLine(record.line);
        showBytes(record.offset, record);
    },
});
const bytesPane = new BytesPane({
    grid: document.getElementById("bytes-grid"),
    values: document.getElementById("cursor-values"),
    where: document.getElementById("bytes-where"),
});
const offsetInput = document.getElementById("offset");
const problemOffsets = new Map(); // line number -> the place it names, of the problems listed

const LISTED_PROBLEMS = 1000;
let run = null; // { worker, file, program, text, started, errors }
let file = null;
let drawing = false;

function programFor(chosen) {
    const choice = programChoice.value;
    if (choice !== "auto") return choice;
    return /\.model$/i.test(chosen.name) ? "model_dump" : "object_dump";
}

function setStatus(state, words) {
    status.dataset.state = state;
    status.textContent = words;
}

function mebibytes(bytes) {
    return `${(bytes / 1048576).toFixed(1)} MiB`;
}

function start(chosen) {
    end("stopped");
    file = chosen;
    const program = programFor(chosen);
    const text = new DumpText();
    const worker = new Worker("worker.js");
    run = { worker, file: chosen, program, text, started: performance.now(), errors: [] };
    worker.onmessage = (event) => received(run, event.data);
    worker.onerror = (event) => finished(run, "failed", `The worker failed: ${event.message}`);
    const headers = new MessageChannel();
    outlineWorker.postMessage({ type: "run", port: headers.port1 }, [headers.port1]);
    outline.reset();
    worker.postMessage({ program, file: chosen, outlinePort: headers.port2, outlineFile }, [headers.port2]);
    view.show(text);
    showBytes(0, null);
    problemOffsets.clear();
    problemList.replaceChildren();
    problems.hidden = true;
    progress.max = Math.max(1, chosen.size);
    progress.value = 0;
    stopButton.disabled = false;
    saveButton.disabled = false;
    setStatus("running", `${program} is reading ${chosen.name} (${mebibytes(chosen.size)})…`);
    status.dataset.run = String(Number(status.dataset.run || 0) + 1);
}

function received(current, message) {
    if (current !== run) return;
    if (message.type === "output") current.text.append(new Uint8Array(message.bytes));
    if (message.type === "stderr") current.errors.push(bytesToText(message.bytes));
    if (message.type === "problems") {
        for (const { line, offset } of message.problems) {
            if (problemOffsets.size < LISTED_PROBLEMS && offset >= 0) problemOffsets.set(line, offset);
        }
    }
    if (message.read !== undefined) progress.value = message.read;
    if (message.type === "exit") {
        progress.value = progress.max;
        current.text.finish();
        const seconds = ((performance.now() - current.started) / 1000).toFixed(1);
        finished(current, "done",
            `${current.program} ${current.file.name}: exit status ${message.status}, ` +
            `${current.text.lineCount()} lines, ${current.text.problems.length} naming a problem, ` +
            `${mebibytes(current.text.length)} of text in ${seconds} s.`);
        status.dataset.exit = String(message.status);
    } else if (message.type === "failed") {
        finished(current, "failed", `${current.program} could not run: ${message.message}`);
    } else {
        redrawSoon();
    }
}

function finished(current, state, words) {
    current.worker.terminate();
    stopButton.disabled = true;
    setStatus(state, words + current.errors.map((line) => ` Standard error: ${line.trim()}`).join(""));
    redraw();
}

// Stops the run under way, if any.
function end(state) {
    if (!run || stopButton.disabled) return;
    finished(run, state, `Stopped after ${mebibytes(progress.value)} of ${mebibytes(run.file.size)}: the text so far is shown.`);
}

function redrawSoon() {
    if (drawing) return;
    drawing = true;
    requestAnimationFrame(() => {
        drawing = false;
        redraw();
    });
}

function redraw() {
    if (!run) return;
    view.grown();
    markTextLine();
    const found = run.text.problems;
    if (found.length === 0) return;
    problems.hidden = false;
    problemsTitle.textContent = found.length === 1 ? "1 problem line" : `${found.length} problem lines`;
    for (let i = problemList.children.length; i < Math.min(found.length, LISTED_PROBLEMS); i++) {
        const number = found[i];
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = "#";
        link.textContent = `line ${number + 1}: ${run.text.line(number, 300).text}`;
        link.addEventListener("click", (event) => {
            event.preventDefault();
            view.scrollToLine(number);
        });
        item.appendChild(link);
        const offset = problemOffsets.get(number);
        if (offset !== undefined) {
            const button = document.createElement("button");
            button.type = "button";
            button.textContent = "show bytes";
            button.dataset.offset = String(offset);
            button.setAttribute("aria-label", `show the bytes at offset 0x${offset.toString(16).toUpperCase()} (line ${number + 1})`);
            button.addEventListener("click", () => showPlace(offset));
            item.appendChild(button);
        }
        problemList.appendChild(item);
    }
}

function save() {
    if (!run) return;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(run.text.blob());
    link.download = `${run.file.name}.txt`;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The outline's worker answers in the order asked.
function ask(question) {
    const number = ++questions;
    return new Promise((resolve) => {
        asked.set(number, resolve);
        outlineWorker.postMessage({ ...question, ask: number });
    });
}

outlineWorker.onmessage = (event) => {
    const message = event.data;
    if (message.type === "reply") {
        asked.get(message.ask)(message.result);
        asked.delete(message.ask);
    } else if (message.type === "count") {
        outline.grown(message.count, message.finished);
        document.getElementById("outline").dataset.stored = message.stored;
        if (message.finished) document.getElementById("outline").dataset.run = status.dataset.run || "";
    }
};

// A header's bytes, marked as its chunk's.
function markOf(record) {
    if (!record) return null;
    const kind = record.depth === 1 ? "member" : "chunk";
    return { offset: record.offset, size: record.size, label: `${kind} 0x${record.id.toString(16).toUpperCase().padStart(8, "0")} (line ${record.line + 1})` };
}

function showBytes(offset, record) {
    if (!file) return;
    offsetInput.value = `0x${offset.toString(16).toUpperCase()}`;
    return bytesPane.open(file, offset, markOf(record));
}

// A place in the file, with the chunk that holds it marked.
async function showPlace(offset) {
    const index = await ask({ type: "holding", offset });
    const [record] = index >= 0 ? await ask({ type: "records", from: index, n: 1 }) : [null];
    return showBytes(offset, record);
}

document.getElementById("goto").addEventListener("submit", (event) => {
    event.preventDefault();
    const offset = parseOffset(offsetInput.value);
    const where = document.getElementById("bytes-where");
    if (!file) where.textContent = "Pick a file first.";
    else if (offset === null) where.textContent = `"${offsetInput.value}" is not an offset: type 0x and hex digits, or decimal digits.`;
    else if (offset >= file.size) where.textContent = `Offset ${offset} is past the file's last byte (${file.size} bytes).`;
    else showPlace(offset);
});

// The node of the line at the top of the text is marked in the outline.
let markedLine = -1;
async function markTextLine() {
    const line = Number(document.getElementById("lines").dataset.firstLine || 0);
    if (line === markedLine) return;
    markedLine = line;
    outline.mark(await ask({ type: "atLine", line }));
}
document.getElementById("view").addEventListener("scroll", markTextLine);

// A click on a header line shows its bytes.
document.getElementById("lines").addEventListener("click", async (event) => {
    const lines = document.getElementById("lines");
    const line = Number(lines.dataset.firstLine) + [...lines.children].indexOf(event.target.closest("#lines > div"));
    const index = await ask({ type: "atLine", line });
    if (index < 0) return;
    const [record] = await ask({ type: "records", from: index, n: 1 });
    if (record && record.line === line) showBytes(record.offset, record);
});

fileInput.addEventListener("change", () => {
    if (fileInput.files.length > 0) start(fileInput.files[0]);
    // Picking the same file again (changed since, say) starts a new run.
    fileInput.value = "";
});
programChoice.addEventListener("change", () => {
    if (file) start(file);
});
stopButton.addEventListener("click", () => end("stopped"));
saveButton.addEventListener("click", save);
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
    if (event.dataTransfer.files.length > 0) start(event.dataTransfer.files[0]);
});
