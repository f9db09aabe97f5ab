// The messages between the byte search's panel (byte_search_panel.js) and
// its worker (byte_search_worker.js). The page starts a worker for each
// search and sends it one message, a count or a find; the worker answers
// that one search and is ended by the page when it is done with it, which
// is also how a search is stopped.
// - count: every match, counted; the offsets of the first `keep` go to the
//   page in batches of hits (at least ten times a second while it reads:
//   the count so far and how far it has read), then counted.
// - find: the first match at `from` or after it (direction 1), or the last
//   before `before` (direction -1): found, its offset -1 for none, with
//   looking while it reads.
// Either may end in failed instead.

/**
 * What is looked for: the bytes, and a mask of 1 where the byte must be
 * equal and 0 where any byte will do (null: every byte must be).
 * @typedef {{ bytes: Uint8Array, mask: Uint8Array | null }} SearchPattern
 */

// The page to the worker.

/** @typedef {{ type: "count", file: File, pattern: SearchPattern, keep: number }} CountMessage */
/**
 * @typedef {{ type: "find", file: File, pattern: SearchPattern, direction: number, from?: number, before?: number }} FindMessage
 */
/** @typedef {CountMessage | FindMessage} ToSearch */

/**
 * Where a find looks: from `from` on (direction 1), or back from `before`
 * (direction -1).
 * @typedef {{ direction: number, from?: number, before?: number }} FindQuestion
 */

export const TO_SEARCH = "the page to the byte search";

/**
 * @param {File} file
 * @param {SearchPattern} pattern
 * @param {number} keep how many of the first offsets the page keeps
 * @returns {CountMessage}
 */
export function countMessage(file, pattern, keep) {
    return { type: "count", file, pattern: { bytes: pattern.bytes, mask: pattern.mask }, keep };
}

/**
 * @param {File} file
 * @param {SearchPattern} pattern
 * @param {FindQuestion} question
 * @returns {FindMessage}
 */
export function findMessage(file, pattern, question) {
    return { type: "find", file, pattern: { bytes: pattern.bytes, mask: pattern.mask }, ...question };
}

// The worker to the page: a count's answers and a find's.

/**
 * Offsets found since the last batch (transferred), the count so far, and
 * how far the search has read.
 * @typedef {{ type: "hits", offsets: Float64Array, count: number, at: number }} HitsMessage
 */
/** @typedef {{ type: "counted", count: number }} CountedMessage */
/** @typedef {{ type: "looking", at: number }} LookingMessage */
/** @typedef {{ type: "found", offset: number }} FoundMessage */
/** @typedef {{ type: "failed", message: string }} FailedMessage */
/** @typedef {HitsMessage | CountedMessage | FailedMessage} FromCount */
/** @typedef {LookingMessage | FoundMessage | FailedMessage} FromFind */

export const FROM_COUNT = "a count of the byte search to the page";
export const FROM_FIND = "a find of the byte search to the page";

/**
 * @param {Float64Array} offsets
 * @param {number} count
 * @param {number} at
 * @returns {HitsMessage}
 */
export function hitsMessage(offsets, count, at) {
    return { type: "hits", offsets, count, at };
}

/**
 * @param {number} count
 * @returns {CountedMessage}
 */
export function countedMessage(count) {
    return { type: "counted", count };
}

/**
 * @param {number} at
 * @returns {LookingMessage}
 */
export function lookingMessage(at) {
    return { type: "looking", at };
}

/**
 * @param {number} offset -1: no match
 * @returns {FoundMessage}
 */
export function foundMessage(offset) {
    return { type: "found", offset };
}

/**
 * @param {string} message
 * @returns {FailedMessage}
 */
export function failedMessage(message) {
    return { type: "failed", message };
}
