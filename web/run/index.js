// The run room: one program run over one picked file in a worker of its own
// (run_worker.js), the program's reads of the file (program.pre.js) and the
// readers that read it ahead (file_reader.js), and which program a file
// gets. The node runner (dump.mjs) runs the same programs under node. What
// the page and a run, and a run and its readers, say to each other is
// declared in run_messages.js.
export { programFor, otherProgram, isObjectId, firstId } from "./program_choice.js";
export { pageToRun, runToPage } from "./run_messages.js";
/**
 * @typedef {import("./run_messages.js").PageToRun} PageToRun
 * @typedef {import("./run_messages.js").RunToPage} RunToPage
 */

// A worker that runs one program over one file: it loads and compiles both
// programs as it starts, so that one started ahead waits for a file ready.
export function startRunWorker() {
    return new Worker(new URL("./run_worker.js", import.meta.url), { type: "module" });
}
