// The run's two conversations: with the page (main.js, and the comparison's
// run of its second file), which starts a run and hears how far it is and
// how it ended; and with the readers (file_reader.js) that read the picked
// file ahead of the program, which the program's side (program.pre.js)
// hands the file and the buffer it shares with them. Each message is made
// here, by the side that sends it, and handed on by the receiver through
// base's `handle`. The run and its store talk as the store room says
// (store_messages.js).

// The page to the run.

/**
 * Runs `program` over `file`, or over a folder (folder: true, file null),
 * the text going to the store at the other end of `port`.
 * @typedef {{ type: "run", program: string, file: File | null, folder: boolean, port: MessagePort }} Run
 * @typedef {Run} PageToRun
 */

export const pageToRun = {
    /** @param {string} program @param {File | null} file @param {boolean} folder @param {MessagePort} port @returns {Run} */
    run: (program, file, folder, port) => ({ type: "run", program, file, folder, port }),
};

// The run to the page.

/**
 * The reads of the File (program.pre.js): how many, the bytes they took, the
 * bytes the program asked for (its stream buffer's fills included, and
 * without them), the reads where no window ends, their milliseconds.
 * @typedef {{ reads: number, bytes: number, asked: number, used: number, places: number, ms: number }} ReadCounts
 * @typedef {{ type: "progress", read: number, made: number }} Progress
 *     where the walk has got to in the file, and the bytes of text made
 * @typedef {{ type: "stderr", bytes: Uint8Array }} Stderr a block of standard error
 * @typedef {{ type: "exit", status: number, reads: ReadCounts }} Exit
 * @typedef {{ type: "unreadable", reads: ReadCounts }} Unreadable the File changed or went during the run
 * @typedef {{ type: "failed", message: string }} Failed the program could not run
 * @typedef {Progress | Stderr | Exit | Unreadable | Failed} RunToPage
 */

export const runToPage = {
    /** @param {number} read @param {number} made @returns {Progress} */
    progress: (read, made) => ({ type: "progress", read, made }),
    /** @param {Uint8Array} bytes @returns {Stderr} */
    stderr: (bytes) => ({ type: "stderr", bytes }),
    /** @param {number} status @param {ReadCounts} reads @returns {Exit} */
    exit: (status, reads) => ({ type: "exit", status, reads }),
    /** @param {ReadCounts} reads @returns {Unreadable} */
    unreadable: (reads) => ({ type: "unreadable", reads }),
    /** @param {string} message @returns {Failed} */
    failed: (message) => ({ type: "failed", message }),
};

// The program's side to a reader: the file, and the buffer shared with the
// readers with where its parts are (program.pre.js says what each slot's
// numbers mean).

/**
 * @typedef {{ file: Blob, shared: SharedArrayBuffer, slots: number, fields: number, slotBytes: number, bellsAt: number,
 *     startsAt: number, dataAt: number }} Layout
 * @typedef {{ type: "file", reader: number } & Layout} FileToRead the file and the buffer, to reader number `reader`
 * @typedef {FileToRead} ToReader
 */

export const toReader = {
    /** @param {number} reader @param {Layout} layout @returns {FileToRead} */
    file: (reader, layout) => ({ type: "file", reader, ...layout }),
};

// A reader to the run: a word, its kind alone, as it says nothing more:
// "there" to the run's worker once it has started, "ready" to the program's
// side once it has the file.

/**
 * @typedef {"there" | "ready"} ReaderWord
 * @typedef {{ type: "there" }} ReaderThere
 * @typedef {{ type: "ready" }} ReaderReady
 * @typedef {ReaderThere | ReaderReady} ReaderSaid a reader's word as a message, for `handle`
 */

export const READER_THERE = "there";
export const READER_READY = "ready";

/**
 * A reader's word, as the message `handle` hands on.
 * @template {ReaderWord} W
 * @param {W} word
 * @returns {{ type: W }}
 */
export function readerSaid(word) {
    return { type: word };
}
