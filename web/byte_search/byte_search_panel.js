// Find in the picked file's bytes, beside the bytes pane: a hex pattern, a
// text or a number of a chosen type, counted over the whole file by a
// worker (byte_search_worker.js) that reads it a window at a time, with how
// far it has read and Stop. Next and previous go from hit to hit, round the
// ends once the count is whole; each hit is shown marked in the bytes pane
// and named by the chunk that holds it. The offsets of the first `keepHits`
// hits are kept; a step past them asks a worker to look from the hit it
// stands on, so that a pattern found a billion times costs the tab what one
// found a thousand times does.

import { countedNumber, sizeWords, handle } from "../base/index.js";
import { formatFloat32 } from "../views/index.js";
import { parsePattern, patternHex } from "./byte_search.js";
import { countMessage, findMessage, FROM_COUNT, FROM_FIND } from "./byte_search_messages.js";

/** @typedef {import("./byte_search_messages.js").FromCount} FromCount */
/** @typedef {import("./byte_search_messages.js").FromFind} FromFind */
/** @typedef {import("./byte_search_messages.js").FindQuestion} FindQuestion */
/** @typedef {import("./byte_search_messages.js").SearchPattern} SearchPattern */

export const KEEP_HITS = 1 << 16;

function searchHex(value, digits = 1) {
    return value.toString(16).toUpperCase().padStart(digits, "0");
}

function chunkWords(record, parent) {
    const id = `0x${searchHex(record.id, 4)}${record.name ? ` ${record.name}` : ""}`;
    if (record.depth === 1) return `member ${record.id}${parent ? ` of ${chunkWords(parent, null)}` : ""}`;
    if (record.depth === 2 && parent) return `${id} of member ${parent.id}`;
    return id;
}

// Where a hit at `offset` is, from the outline's record of the innermost
// chunk holding it (null: none does) and that record's parent.
export function hitPlace(offset, record, parent) {
    if (!record) return "outside any chunk";
    const inHeader = offset < record.offset + 8;
    const part = inHeader ? "header" : "payload";
    const within = offset - record.offset - (inHeader ? 0 : 8);
    return `in the ${part} of ${chunkWords(record, parent)}, at ${part} offset 0x${searchHex(within)}`;
}

export class ByteSearch {
    // What one search has: clear() and start() set each.
    /** @type {SearchPattern | null} */ pattern = null;
    /** @type {Float64Array | null} */ kept = null;
    keptCount = 0;
    count = 0;
    /** @type {{ index: number, offset: number, place?: string } | null} */ current = null;
    stepping = 0;
    lastSaid = 0;

    // `elements`: form, kind, input, previous, next, stop, progress, status,
    // where. `hooks`: show(offset, length) shows a hit in the bytes pane;
    // holding(offset) and record(index) answer with the outline's records;
    // outlineWhole() says whether the outline has every chunk yet.
    constructor(elements, hooks) {
        this.elements = elements;
        this.hooks = hooks;
        this.keepHits = KEEP_HITS;
        this.file = null;
        this.searches = 0;
        this.steps = 0;
        this.clear();
        // Find (or Enter) searches; Enter again on the same search goes to
        // the next hit, Shift+Enter to the one before.
        elements.form.addEventListener("submit", (event) => {
            event.preventDefault();
            this.start();
        });
        elements.input.addEventListener("keydown", (event) => {
            if (event.key !== "Enter") return;
            const same = this.typed && this.typed.kind === elements.kind.value && this.typed.value === elements.input.value;
            if (!event.shiftKey && !(same && this.pattern)) return;
            event.preventDefault();
            this.step(event.shiftKey ? -1 : 1);
        });
        elements.previous.addEventListener("click", () => this.step(-1));
        elements.next.addEventListener("click", () => this.step(1));
        elements.stop.addEventListener("click", () => this.stop());
        elements.kind.addEventListener("change", () => this.placeholder());
        this.placeholder();
    }

    placeholder() {
        const examples = { hex: "4F 42 ?? 4A", text: "text, as the bytes pane shows it", float32: "1.5" };
        this.elements.input.placeholder = examples[this.elements.kind.value] || "-7, or 0x1F";
    }

    clear() {
        this.stopWorkers();
        this.pattern = null;
        this.kept = null;
        this.keptCount = 0;
        this.count = 0;
        this.state = "idle"; // counting, whole, stopped, failed
        this.current = null; // { index, offset, place }
        this.stepping = 0;
        const { status, where, progress, stop } = this.elements;
        status.textContent = "";
        delete status.dataset.count;
        status.dataset.state = "idle";
        where.textContent = "";
        delete where.dataset.offset;
        delete where.dataset.index;
        progress.hidden = true;
        stop.disabled = true;
    }

    stopWorkers() {
        for (const worker of [this.counter, this.finder]) if (worker) worker.terminate();
        this.counter = null;
        this.finder = null;
    }

    // A new file: what was found in the last one goes.
    reset(file) {
        this.file = file;
        this.typed = null;
        this.clear();
    }

    say(words) {
        this.elements.status.textContent = words;
    }

    start() {
        if (!this.file) return;
        const kind = this.elements.kind.value;
        const pattern = parsePattern(kind, this.elements.input.value);
        this.clear();
        this.typed = { kind, value: this.elements.input.value };
        const number = ++this.searches;
        this.elements.status.dataset.search = String(number);
        if (pattern.error) {
            this.state = "failed";
            this.elements.status.dataset.state = "failed";
            this.say(pattern.error);
            return;
        }
        const searched = /** @type {SearchPattern} */ (pattern); // a pattern, not an error
        this.pattern = searched;
        this.kept = new Float64Array(Math.max(1, this.keepHits));
        this.state = "counting";
        this.described = this.describe(kind, pattern);
        this.lastSaid = 0;
        const { status, progress, stop } = this.elements;
        status.dataset.state = "counting";
        status.dataset.count = "0";
        progress.max = Math.max(1, this.file.size);
        progress.value = 0;
        progress.hidden = false;
        stop.disabled = false;
        this.say(`Searching ${this.file.name} for ${this.described}…`);
        const counter = new Worker(new URL("./byte_search_worker.js", import.meta.url), { type: "module" });
        this.counter = counter;
        counter.onmessage = (event) => this.fromCounter(counter, event.data);
        counter.onerror = (event) => this.failed(counter, event.message);
        counter.postMessage(countMessage(this.file, searched, this.kept.length));
    }

    describe(kind, pattern) {
        const hex = patternHex(pattern);
        if (kind === "hex") return hex;
        if (kind === "text") return `the text ${JSON.stringify(this.elements.input.value)} (${hex})`;
        const typed = this.elements.input.value.trim();
        if (kind === "float32") {
            const shown = typeof formatFloat32 === "function" ? formatFloat32(pattern.bits) : typed;
            return `float32 ${typed}, stored as ${hex} (${shown})`;
        }
        return `${kind} ${typed} (${hex})`;
    }

    /**
     * @param {Worker} counter
     * @param {FromCount} message
     */
    fromCounter(counter, message) {
        if (counter !== this.counter) return;
        const { status, progress } = this.elements;
        handle(FROM_COUNT, {
            hits: (message) => {
                const kept = /** @type {Float64Array} */ (this.kept); // made by start() with its count
                const room = kept.length - this.keptCount;
                kept.set(message.offsets.subarray(0, room), this.keptCount);
                this.keptCount += Math.min(room, message.offsets.length);
                this.count = message.count;
                status.dataset.count = String(this.count);
                progress.value = message.at;
                const read = `${Math.floor((100 * message.at) / Math.max(1, this.file.size))}%`;
                progress.setAttribute("aria-valuetext", `${read} of the file read`);
                // A screen reader hears the count once a second, not at every window.
                const now = performance.now();
                if (now - this.lastSaid > 1000) {
                    this.lastSaid = now;
                    this.say(`${countedNumber(this.count, "hit")} so far (${read} of ${this.file.name} read)…`);
                }
                if (this.count > 0 && !this.current && !this.stepping) this.step(1);
            },
            counted: (message) => {
                this.count = message.count;
                this.state = "whole";
                counter.terminate();
                this.counter = null;
                progress.hidden = true;
                this.elements.stop.disabled = !this.finder;
                status.dataset.count = String(this.count);
                status.dataset.state = "whole";
                this.say(`${countedNumber(this.count, "hit")} of ${this.described} in ${this.file.name}.`);
                this.tellHit();
            },
            failed: (message) => this.failed(counter, message.message),
        }, message);
    }

    failed(worker, words) {
        if (worker !== this.counter && worker !== this.finder) return;
        this.stopWorkers();
        this.state = "failed";
        this.elements.status.dataset.state = "failed";
        this.elements.progress.hidden = true;
        this.elements.stop.disabled = true;
        this.say(`The file could not be searched: ${words}`);
    }

    // Stop: the hits counted so far stay, and can be gone through.
    stop() {
        if (this.counter) {
            const read = this.elements.progress.value;
            this.stopWorkers();
            this.state = "stopped";
            this.elements.status.dataset.state = "stopped";
            this.say(`Stopped after ${sizeWords(read)} of ${sizeWords(this.file.size)}: ` +
                `${countedNumber(this.count, "hit")} of ${this.described} so far.`);
            this.tellHit();
        }
        if (this.finder) {
            this.finder.terminate();
            this.finder = null;
            this.stepping = 0;
            this.elements.where.textContent = "Stopped looking for the hit.";
        }
        this.elements.progress.hidden = true;
        this.elements.stop.disabled = true;
    }

    // Looks for the hit after `from` or before `before` in a worker of its
    // own, beyond the hits kept.
    /**
     * @param {FindQuestion} question
     * @returns {Promise<number | null>}
     */
    find(question) {
        return new Promise((resolve) => {
            const finder = new Worker(new URL("./byte_search_worker.js", import.meta.url), { type: "module" });
            this.finder = finder;
            this.elements.stop.disabled = false;
            const ended = (offset) => {
                finder.terminate();
                if (this.finder !== finder) return resolve(null);
                this.finder = null;
                this.elements.stop.disabled = !this.counter;
                resolve(offset);
            };
            finder.onmessage = (event) => handle(FROM_FIND, {
                looking: (message) => {
                    this.elements.where.textContent = `Looking for the hit at 0x${searchHex(message.at)}…`;
                },
                found: (message) => ended(message.offset),
                failed: () => ended(-1),
            }, /** @type {FromFind} */ (event.data));
            finder.onerror = () => ended(-1);
            // A step is taken only with a pattern searched for.
            finder.postMessage(findMessage(this.file, /** @type {SearchPattern} */ (this.pattern), question));
        });
    }

    // The next (1) or previous (-1) hit from the one shown.
    async step(direction) {
        if (!this.pattern || this.stepping) return;
        const { where } = this.elements;
        const whole = this.state === "whole";
        if (this.count === 0) {
            where.textContent = whole ? "No hits." : "No hits yet.";
            return;
        }
        const current = this.current;
        let index;
        let question;
        if (direction > 0) {
            index = current ? current.index + 1 : 0;
            if (whole && index >= this.count) index = 0;
            if (index >= this.count) {
                where.textContent = this.state === "counting" ? "No later hit yet: the search goes on." : "No later hit among those found before Stop.";
                return;
            }
            question = { direction: 1, from: current ? current.offset + 1 : 0 };
        } else if (current && current.index > 0) {
            index = current.index - 1;
            question = { direction: -1, before: current.offset };
        } else {
            if (!whole) {
                where.textContent = "The last hit is known once the search has read the whole file.";
                return;
            }
            index = this.count - 1;
            question = { direction: -1, before: this.file.size };
        }
        const stepping = ++this.steps;
        this.stepping = stepping;
        // Kept offsets come with the pattern: start() makes both.
        const offset = index < this.keptCount ? /** @type {Float64Array} */ (this.kept)[index] : await this.find(question);
        if (this.stepping !== stepping) return;
        this.stepping = 0;
        if (offset === null) return;
        if (offset < 0) {
            where.textContent = "The hit could not be found again: has the file changed since it was picked?";
            return;
        }
        const shown = { index, offset };
        this.current = shown;
        this.hooks.show(offset, this.pattern.bytes.length);
        const record = await this.hooks.holding(offset);
        const parent = record && record.parent >= 0 ? await this.hooks.record(record.parent) : null;
        if (this.current === shown) {
            const partial = this.hooks.outlineWhole() ? "" : " (as far as the dump has got)";
            this.current.place = hitPlace(offset, record, parent) + partial;
            this.tellHit();
        }
    }

    // Which hit is shown, of how many, and where it is.
    tellHit() {
        const { where } = this.elements;
        // No place yet: no hit to tell of.
        const { index, offset, place } = /** @type {{ index: number, offset: number, place?: string }} */ (this.current || {});
        if (place === undefined) return;
        const soFar = this.state === "whole" ? "" : " so far";
        where.dataset.offset = String(offset);
        where.dataset.index = String(index);
        where.textContent = `Hit ${(index + 1).toLocaleString("en")} of ${this.count.toLocaleString("en")}${soFar}: ` +
            `offset 0x${searchHex(offset)} (${offset}), ${place}.`;
    }
}
