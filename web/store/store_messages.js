// The store's two conversations: with the page (main.js, and the
// comparison's run of its second file), which opens a run's files, asks of
// its text and ends it; and with the run's worker (run_worker.js), which
// writes the text and its marks to the files the store makes, over the
// port the page hands both. Each message is made here, by the side that
// sends it, and handed on by the receiver through base's `handle`.

/**
 * A header line's record in the outline (outline_store.js).
 * @typedef {{ index: number, offset: number, line: number, end: number, parent: number, id: number, size: number,
 *     depth: number, skipped: boolean, name: string }} OutlineRecord
 */

/**
 * How much of the run's text is kept, as the page shows it.
 * @typedef {{ lines: number, bytes: number, problems: number, headers: number }} StoreCounts
 */

// The page to the store.

/**
 * The run's files made in the tab's folder as `name`.*; over `port` (the
 * other end the run's), the run's worker hears where to write the text.
 * @typedef {{ type: "open", folder: string, name: string, port: MessagePort }} Open
 * @typedef {{ type: "stop" }} Stop the run was stopped: the text so far is all there is
 * @typedef {{ type: "discard" }} Discard the run's files go
 * @typedef {{ type: "lines", first: number, count: number, request: number }} LinesWanted the lines on screen
 * @typedef {{ type: "problems", from: number, count: number }} ProblemsWanted a page of the problem lines
 * @typedef {{ type: "near", of: "problem" | "match", line: number, direction: number, request?: number }} NearWanted
 *     the next (1) or previous (-1) problem or match from `line`; a `request` comes back with the answer
 * @typedef {{ type: "search", id: number, term: string, matchCase: boolean }} Search
 * @typedef {{ type: "stopSearch", id: number }} StopSearch
 * @typedef {{ type: "copy", limit: number }} CopyWanted the text, up to `limit` bytes
 * @typedef {{ type: "save" }} Save
 * @typedef {{ type: "recordsTo", port: MessagePort }} RecordsTo
 *     the outline's records, every one, sent over `port` (the other end a reader's of them, such as the
 *     comparison's worker) as RecordBatch messages, their arrays' buffers handed over
 */

/**
 * The questions answered with { type: "answer", request, result }: the
 * result each kind of question gets.
 * @typedef {{
 *     textLines: { lines: string[], total: number },
 *     outline: OutlineRecord[],
 *     outlineAt: OutlineRecord | null,
 *     holding: OutlineRecord | null,
 *     meshes: { meshes: object[], more: number, surfaces: object | null },
 * }} Results
 * @typedef {{ type: "textLines", first: number, count: number }} TextLinesQuestion
 * @typedef {{ type: "outline", from: number, n: number }} OutlineQuestion
 * @typedef {{ type: "outlineAt", line: number }} OutlineAtQuestion the record of a header line
 * @typedef {{ type: "holding", offset: number }} HoldingQuestion the record of the chunk that holds a byte
 * @typedef {{ type: "meshes", limit: number }} MeshesQuestion
 * @typedef {TextLinesQuestion | OutlineQuestion | OutlineAtQuestion | HoldingQuestion | MeshesQuestion} Question
 * @typedef {Question & { request: number }} Asked
 */

/** @typedef {Open | Stop | Discard | LinesWanted | ProblemsWanted | NearWanted | Search | StopSearch | CopyWanted | Save | RecordsTo | Asked} PageToStore */

export const pageToStore = {
    /** @param {string} folder @param {string} name @param {MessagePort} port @returns {Open} */
    open: (folder, name, port) => ({ type: "open", folder, name, port }),
    /** @returns {Stop} */
    stop: () => ({ type: "stop" }),
    /** @returns {Discard} */
    discard: () => ({ type: "discard" }),
    /** @param {number} first @param {number} count @param {number} request @returns {LinesWanted} */
    lines: (first, count, request) => ({ type: "lines", first, count, request }),
    /** @param {number} from @param {number} count @returns {ProblemsWanted} */
    problems: (from, count) => ({ type: "problems", from, count }),
    /** @param {NearWanted["of"]} of @param {number} line @param {number} direction @returns {NearWanted} */
    near: (of, line, direction) => ({ type: "near", of, line, direction }),
    /** @param {number} id @param {string} term @param {boolean} matchCase @returns {Search} */
    search: (id, term, matchCase) => ({ type: "search", id, term, matchCase }),
    /** @param {number} id @returns {StopSearch} */
    stopSearch: (id) => ({ type: "stopSearch", id }),
    /** @param {number} limit @returns {CopyWanted} */
    copy: (limit) => ({ type: "copy", limit }),
    /** @returns {Save} */
    save: () => ({ type: "save" }),
    /** @param {MessagePort} port @returns {RecordsTo} */
    recordsTo: (port) => ({ type: "recordsTo", port }),
    // The questions, given their request's number as they are asked.
    /** @param {number} first @param {number} count @returns {TextLinesQuestion} */
    textLines: (first, count) => ({ type: "textLines", first, count }),
    /** @param {number} from @param {number} n @returns {OutlineQuestion} */
    outline: (from, n) => ({ type: "outline", from, n }),
    /** @param {number} line @returns {OutlineAtQuestion} */
    outlineAt: (line) => ({ type: "outlineAt", line }),
    /** @param {number} offset @returns {HoldingQuestion} */
    holding: (offset) => ({ type: "holding", offset }),
    /** @param {number} limit @returns {MeshesQuestion} */
    meshes: (limit) => ({ type: "meshes", limit }),
};

// The store to the page.

/**
 * @typedef {{ type: "opened", inMemory: boolean }} Opened the files are made: on disk, or in the store's memory
 * @typedef {{ type: "progress" } & StoreCounts} Progress
 * @typedef {{ type: "stored", status: number | null } & StoreCounts} Stored
 *     the whole text is kept: the run's exit status, or null where it was stopped
 * @typedef {{ type: "lines", request: number, first: number, lines: string[], total: number, problems: number[],
 *     matches: number[] }} Lines the lines from `first`, and which of them are problems and matches
 * @typedef {{ line: number, offset: number, text: string }} ProblemItem
 * @typedef {{ type: "problems", from: number, items: ProblemItem[], total: number }} Problems
 * @typedef {{ type: "near", request?: number, of: "problem" | "match",
 *     found: { line: number, place: number, of: number } | null }} Near
 * @typedef {{ type: "searched", id: number, count: number, done: boolean, at: number, size: number,
 *     stopped?: boolean, unheld?: string, empty?: boolean, tooLong?: number, failed?: string }} Searched
 *     how far a search is; `unheld`, `empty`, `tooLong` and `failed` say why it ended at once
 * @typedef {{ type: "copy", text: string, whole: boolean, size: number }} Copy
 * @typedef {{ type: "saved", file?: Blob, partial?: boolean, size?: number, error?: string }} Saved
 * @typedef {{ type: "answer", request: number, result: Results[keyof Results] }} Answer
 * @typedef {{ type: "trouble", message: string }} Trouble a question that failed
 * @typedef {{ type: "discarded" }} Discarded
 * @typedef {Opened | Progress | Stored | Lines | Problems | Near | Searched | Copy | Saved | Answer | Trouble | Discarded}
 *     StoreToPage
 */

export const storeToPage = {
    /** @param {boolean} inMemory @returns {Opened} */
    opened: (inMemory) => ({ type: "opened", inMemory }),
    /** @param {StoreCounts} counts @returns {Progress} */
    progress: (counts) => ({ type: "progress", ...counts }),
    /** @param {number | null} status @param {StoreCounts} counts @returns {Stored} */
    stored: (status, counts) => ({ type: "stored", status, ...counts }),
    /** @param {Omit<Lines, "type">} lines @returns {Lines} */
    lines: (lines) => ({ type: "lines", ...lines }),
    /** @param {number} from @param {ProblemItem[]} items @param {number} total @returns {Problems} */
    problems: (from, items, total) => ({ type: "problems", from, items, total }),
    /** @param {number | undefined} request @param {Near["of"]} of @param {Near["found"]} found @returns {Near} */
    near: (request, of, found) => ({ type: "near", request, of, found }),
    /** @param {Omit<Searched, "type">} searched @returns {Searched} */
    searched: (searched) => ({ type: "searched", ...searched }),
    /** @param {string} text @param {boolean} whole @param {number} size @returns {Copy} */
    copy: (text, whole, size) => ({ type: "copy", text, whole, size }),
    /** @param {Omit<Saved, "type">} saved @returns {Saved} */
    saved: (saved) => ({ type: "saved", ...saved }),
    /** @param {number} request @param {Answer["result"]} result @returns {Answer} */
    answer: (request, result) => ({ type: "answer", request, result }),
    /** @param {string} message @returns {Trouble} */
    trouble: (message) => ({ type: "trouble", message }),
    /** @returns {Discarded} */
    discarded: () => ({ type: "discarded" }),
};

// The store to a reader of the outline's records, over the port handed it
// with recordsTo: the records in order, a batch at a time, each field a typed
// array whose buffer goes with the message; `total` of them in all, the last
// batch the one that reaches it (one of none where there are none). The
// names the `name` field numbers come with the first. The reader asks for
// each batch after the first (more), so that one batch at a time is on its
// way.

/**
 * @typedef {{ type: "records", total: number, from: number, count: number, names: string[] | null,
 *     offset: Float64Array, line: Float64Array, end: Uint32Array, id: Uint32Array, size: Uint32Array,
 *     depth: Uint8Array, skipped: Uint8Array, name: Uint16Array }} RecordBatch
 *     records `from` to `from + count`: where each is in the file and in the dump, its subtree's end
 *     (outline_store.js), its id and size as its header holds them, its depth, whether it was passed
 *     over (1) and its name's number
 * @typedef {RecordBatch} StoreToReader
 */

// The fields of a RecordBatch that are typed arrays, and their types.
export const RECORD_COLUMNS = /** @type {const} */ ({
    offset: Float64Array, line: Float64Array, end: Uint32Array, id: Uint32Array, size: Uint32Array,
    depth: Uint8Array, skipped: Uint8Array, name: Uint16Array,
});

/** @typedef {{ type: "more" }} ReaderToStore the next batch */

export const readerToStore = {
    /** @returns {ReaderToStore} */
    more: () => ({ type: "more" }),
};

export const storeToReader = {
    /**
     * @param {number} total @param {string[] | null} names
     * @param {Omit<RecordBatch, "type" | "total" | "names">} columns
     * @returns {RecordBatch}
     */
    records: (total, names, columns) => ({ type: "records", total, names, ...columns }),
};

// The run's worker to the store, over the port. The marks are the writer's,
// five float64s each ([kind, at, offset, id, size]): in the marks' file the
// store made, `made` of them written so far, or in the message.

/**
 * @typedef {{ type: "wrote", size: number, made: number }} WroteMade the text's file written up to `size`
 * @typedef {{ type: "wrote", size: number, marks: ArrayBuffer }} WroteMarks the same, the marks in the message
 * @typedef {{ type: "text", bytes: ArrayBuffer, marks: ArrayBuffer }} Text
 *     a block of the text itself, where the store's file could not be shared
 * @typedef {{ type: "end", status: number }} End the run's exit status
 * @typedef {WroteMade | WroteMarks | Text | End} RunToStore
 */

export const runToStore = {
    /** @param {number} size @param {number} made @returns {WroteMade} */
    wrote: (size, made) => ({ type: "wrote", size, made }),
    /** @param {number} size @param {ArrayBuffer} marks @returns {WroteMarks} */
    wroteWithMarks: (size, marks) => ({ type: "wrote", size, marks }),
    /** @param {ArrayBuffer} bytes @param {ArrayBuffer} marks @returns {Text} */
    text: (bytes, marks) => ({ type: "text", bytes, marks }),
    /** @param {number} status @returns {End} */
    end: (status) => ({ type: "end", status }),
};

// The store to the run's worker: the files to write the text and the marks
// to, each null where the store has none to share.

/** @typedef {{ type: "sink", file: FileSystemFileHandle | null, marks: FileSystemFileHandle | null }} Sink */
/** @typedef {Sink} StoreToRun */

export const storeToRun = {
    /** @param {FileSystemFileHandle | null} file @param {FileSystemFileHandle | null} marks @returns {Sink} */
    sink: (file, marks) => ({ type: "sink", file, marks }),
};
