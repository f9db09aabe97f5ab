// The messages between the comparison's view (compare_view.js) and its
// worker (compare_worker.js). The page sends both files once, with a port to
// each dump's store, over which the store sends the worker its outline's
// records (compare); the worker lines the trees up
// (aligned), compares the paired payloads (progress as it goes, then
// compared, or failed) and meanwhile answers the page's questions, each
// asked with a request number that its answer carries back: the rows to
// show (rows) and the next or previous difference (step).

// A row's mark: what the comparison found of its node.
export const MARK = { same: 0, changed: 1, onlyA: 2, onlyB: 3, inside: 4, pending: 5 };

/**
 * The outline's records of one dump that the comparison keeps, a typed
 * array a field (its store's records, batch by batch).
 * @typedef {object} Records
 * @property {number} count
 * @property {Float64Array} offset
 * @property {Uint32Array} end
 * @property {Uint32Array} id
 * @property {Uint32Array} size
 * @property {Uint8Array} depth
 * @property {Uint8Array} skipped
 */

/**
 * One side's record of a row: where it is in its file; where it is in its
 * dump and its name the page asks of the dump's store for a row it shows.
 * @typedef {object} RecordInfo
 * @property {number} index
 * @property {number} id
 * @property {number} size
 * @property {number} offset
 * @property {number} depth
 * @property {boolean} skipped
 * @property {boolean} holds whether it holds nodes
 * @property {number} held bytes of its payload the file holds
 * @property {number} [line] its header line, from the store
 * @property {number} [nextLine] the next record's header line, -1 for the last, from the store
 * @property {string} [name] from the store
 */

/**
 * A row of the comparison's tree.
 * @typedef {object} RowInfo
 * @property {number} row
 * @property {number} level
 * @property {number} mark one of MARK
 * @property {number} first the first payload offset that differs, -1 where only the size does
 * @property {number} differ how many bytes differ
 * @property {boolean} truncatedA the first file ends inside the payload
 * @property {boolean} truncatedB the second file ends inside it
 * @property {{ id: number, depth: number } | null} parent
 * @property {boolean} hasChildren
 * @property {RecordInfo | null} a
 * @property {RecordInfo | null} b
 */

/**
 * The comparison's counts, once every payload is compared.
 * @typedef {object} Summary
 * @property {number} changed
 * @property {number} added
 * @property {number} removed
 * @property {number} bytes bytes that differ, in all
 * @property {RowInfo | null} most the row where most differ
 * @property {number} rows
 */

/**
 * A difference stepped to: its row, and its place among the differences.
 * @typedef {{ row: number, place: number, of: number }} Step
 */

// The page to the worker.

/**
 * The files, and a port to each one's store, handed to the store with
 * recordsTo (store_messages.js).
 * @typedef {{ type: "compare", fileA: File, fileB: File, recordsA: MessagePort, recordsB: MessagePort }} CompareMessage
 */
// Answered with RowInfo[].
/** @typedef {{ type: "rows", from: number, n: number }} RowsQuestion */
// Answered with a Step, null where there are no differences.
/** @typedef {{ type: "step", from: number, direction: number }} StepQuestion */
/** @typedef {RowsQuestion | StepQuestion} CompareQuestion */
/** @typedef {CompareQuestion & { request: number }} AskedQuestion */
/** @typedef {CompareMessage | AskedQuestion} ToCompare */

export const TO_COMPARE = "the page to the comparison";

/**
 * Both files, and the ports their records come over, to be transferred
 * with it.
 * @param {File} fileA
 * @param {File} fileB
 * @param {MessagePort} recordsA
 * @param {MessagePort} recordsB
 * @returns {CompareMessage}
 */
export function compareMessage(fileA, fileB, recordsA, recordsB) {
    return { type: "compare", fileA, fileB, recordsA, recordsB };
}

export const FROM_STORE = "a store to the comparison";

/**
 * The rows from `from`, `n` of them at most.
 * @param {number} from
 * @param {number} n
 * @returns {RowsQuestion}
 */
export function rowsQuestion(from, n) {
    return { type: "rows", from, n };
}

/**
 * The next (1) or previous (-1) difference from row `from`, round the ends.
 * @param {number} from
 * @param {number} direction
 * @returns {StepQuestion}
 */
export function stepQuestion(from, direction) {
    return { type: "step", from, direction };
}

// The worker to the page.

// The rows, and how many payload bytes there are to compare.
/** @typedef {{ type: "aligned", rows: number, total: number }} AlignedMessage */
// Payload bytes compared, of the total.
/** @typedef {{ type: "progress", done: number, total: number }} ProgressMessage */
/** @typedef {{ type: "compared", summary: Summary }} ComparedMessage */
/** @typedef {{ type: "failed", message: string }} FailedMessage */
/**
 * @typedef {{ type: "answer", request: number, result: RowInfo[] | Step | null }} AnswerMessage
 */
/** @typedef {AlignedMessage | ProgressMessage | ComparedMessage | FailedMessage | AnswerMessage} FromCompare */

export const FROM_COMPARE = "the comparison to the page";

/**
 * @param {number} rows
 * @param {number} total
 * @returns {AlignedMessage}
 */
export function alignedMessage(rows, total) {
    return { type: "aligned", rows, total };
}

/**
 * @param {number} done
 * @param {number} total
 * @returns {ProgressMessage}
 */
export function progressMessage(done, total) {
    return { type: "progress", done, total };
}

/**
 * @param {Summary} summary
 * @returns {ComparedMessage}
 */
export function comparedMessage(summary) {
    return { type: "compared", summary };
}

/**
 * @param {string} message
 * @returns {FailedMessage}
 */
export function failedMessage(message) {
    return { type: "failed", message };
}

/**
 * @param {number} request the question's
 * @param {RowInfo[] | Step | null} result
 * @returns {AnswerMessage}
 */
export function answerMessage(request, result) {
    return { type: "answer", request, result };
}
