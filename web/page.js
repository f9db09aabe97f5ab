"use strict";
// The page: a file picked or dropped is dumped by a worker running the
// program for its extension (or the one chosen), and its text is shown as it
// arrives, with a progress bar by bytes read, the problem lines listed, the
// exit status at the end, Stop and Save text.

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
    worker.postMessage({ program, file: chosen });
    view.show(text);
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
