// Search in a file's bytes: what a person types (hex with "??" for any byte,
// ISO-8859-1 text, or a number of a chosen type, little-endian as the file
// stores its numbers) made into a pattern, and the pattern found in windows
// of the file read one after another, so that a file of any size is searched
// holding two windows of it. Offsets are plain numbers: exact to 2^53.

export const SEARCH_KINDS = ["hex", "text", "int8", "uint8", "int16", "uint16", "int32", "uint32", "float32"];
// The longest pattern: a search is for a value or a short run of bytes.
const PATTERN_LIMIT = 4096;

const INTEGER_TYPES = {
    int8: { bytes: 1, least: -(2n ** 7n), most: 2n ** 7n - 1n },
    uint8: { bytes: 1, least: 0n, most: 2n ** 8n - 1n },
    int16: { bytes: 2, least: -(2n ** 15n), most: 2n ** 15n - 1n },
    uint16: { bytes: 2, least: 0n, most: 2n ** 16n - 1n },
    int32: { bytes: 4, least: -(2n ** 31n), most: 2n ** 31n - 1n },
    uint32: { bytes: 4, least: 0n, most: 2n ** 32n - 1n },
};

// A pattern: `bytes`, and `mask` (1 where the byte must be equal, 0 where
// any byte will do; null when every byte must be).
function fixedPattern(bytes) {
    return { bytes: Uint8Array.from(bytes), mask: null };
}

// Hex digits two to a byte, "??" for any byte; whitespace between bytes.
function hexPattern(typed) {
    const words = typed.trim().split(/\s+/).filter((word) => word !== "");
    const bytes = [];
    const mask = [];
    for (const word of words) {
        if (!/^([0-9a-fA-F]{2}|\?\?)+$/.test(word))
            return { error: `"${word}" is not hex bytes: two hex digits a byte, or ?? for any byte.` };
        for (let at = 0; at < word.length; at += 2) {
            const pair = word.slice(at, at + 2);
            bytes.push(pair === "??" ? 0 : parseInt(pair, 16));
            mask.push(pair === "??" ? 0 : 1);
        }
    }
    if (bytes.length === 0) return { error: "Type the bytes to find, in hex: 4F 42 ?? 4A." };
    if (!mask.includes(1)) return { error: "A pattern of ?? alone matches everywhere: give at least one byte." };
    return { bytes: Uint8Array.from(bytes), mask: mask.includes(0) ? Uint8Array.from(mask) : null };
}

// Text as the bytes pane shows it: one byte a character, ISO-8859-1.
function textPattern(typed) {
    if (typed.length === 0) return { error: "Type the text to find." };
    const bytes = [];
    for (const character of typed) {
        const code = character.codePointAt(0);
        if (code > 0xff) {
            const name = `U+${code.toString(16).toUpperCase().padStart(4, "0")}`;
            return { error: `"${character}" (${name}) is not an ISO-8859-1 character, the bytes the file's text is made of: it cannot be searched.` };
        }
        bytes.push(code);
    }
    return fixedPattern(bytes);
}

// An integer in decimal, or in hex after 0x, within its type's range, as its
// little-endian bytes.
function integerPattern(type, typed) {
    const text = typed.trim();
    const { bytes, least, most } = INTEGER_TYPES[type];
    let value;
    if (/^[+-]?[0-9]+$/.test(text)) value = BigInt(text.replace(/^\+/, ""));
    else if (/^0x[0-9a-f]+$/i.test(text)) value = BigInt(text);
    else return { error: `"${text}" is not an integer: type decimal digits, or 0x and hex digits.` };
    if (value < least || value > most) return { error: `${text} is not an ${type}: it holds ${least} to ${most}.` };
    const stored = BigInt.asUintN(8 * bytes, value);
    const out = [];
    for (let i = 0; i < bytes; i++) out.push(Number((stored >> BigInt(8 * i)) & 0xffn));
    return fixedPattern(out);
}

function bitLength(value) {
    return value === 0n ? 0 : value.toString(2).length;
}

// The float32 nearest a decimal number as typed (ties to even), worked out
// exactly from the decimal rather than through a double, whose own rounding
// can land on a tie between two floats that the decimal is not on; null for
// text that is no decimal number. { bits } or { error }.
/**
 * @param {string} typed
 * @returns {{ bits: number, error?: undefined } | { error: string, bits?: undefined }}
 */
export function float32Bits(typed) {
    const text = typed.trim().toLowerCase();
    const infinite = /^([+-]?)inf(inity)?$/.exec(text);
    if (infinite) return { bits: infinite[1] === "-" ? 0xff800000 : 0x7f800000 };
    if (/^[+-]?nan$/.test(text))
        return { error: "A NaN has many bit patterns: search for the one you mean as hex (00 00 C0 7F is the usual one)." };
    const number = /^([+-]?)([0-9]*)(?:\.([0-9]*))?(?:e([+-]?[0-9]+))?$/.exec(text);
    if (!number || (number[2] + (number[3] || "")) === "")
        return { error: `"${typed.trim()}" is not a number: type it as 1.5, -0.25, 3e8 or inf.` };
    const sign = number[1] === "-" ? 0x80000000 : 0;
    const fraction = number[3] || "";
    const digits = (number[2] + fraction).replace(/^0+/, "");
    if (digits === "") return { bits: sign >>> 0 };
    const exponent = Number(number[4] || 0) - fraction.length;
    // Past 1e39 every float is too small; under 1e-46 every one too big.
    const magnitude = exponent + digits.length;
    if (magnitude > 40) return { error: `${typed.trim()} is beyond a float32's range (3.4e38).` };
    if (magnitude < -46) return { error: `${typed.trim()} is too small for a float32: it is stored as 0.` };
    let top = BigInt(digits);
    let bottom = 1n;
    if (exponent >= 0) top *= 10n ** BigInt(exponent);
    else bottom = 10n ** BigInt(-exponent);
    // value = top / bottom = q × 2^e2, with q of 24 bits where normal.
    let e2 = bitLength(top) - bitLength(bottom) - 24;
    const quotient = (e) => (e >= 0 ? [top, bottom << BigInt(e)] : [top << BigInt(-e), bottom]);
    for (;;) {
        const [n, d] = quotient(e2);
        const q = n / d;
        if (q >= 1n << 24n) e2++;
        else if (q < 1n << 23n) e2--;
        else break;
    }
    if (e2 < -149) e2 = -149;
    const [n, d] = quotient(e2);
    let q = n / d;
    const twice = (n % d) * 2n;
    if (twice > d || (twice === d && (q & 1n) === 1n)) q++;
    if (q === 1n << 24n) {
        q >>= 1n;
        e2++;
    }
    if (q === 0n) return { error: `${typed.trim()} is too small for a float32: it is stored as 0.` };
    const normal = q >= 1n << 23n;
    const biased = normal ? e2 + 150 : 0;
    if (biased >= 255) return { error: `${typed.trim()} is beyond a float32's range (3.4e38).` };
    const bits = (sign | (biased << 23) | Number(normal ? q - (1n << 23n) : q)) >>> 0;
    return { bits };
}

function floatPattern(typed) {
    const found = float32Bits(typed);
    if (found.error) return found;
    const bits = /** @type {number} */ (found.bits);
    return { ...fixedPattern([bits & 0xff, (bits >>> 8) & 0xff, (bits >>> 16) & 0xff, bits >>> 24]), bits };
}

// The pattern for what is typed as `kind` (one of SEARCH_KINDS): { bytes,
// mask } (and `bits` for a float), or { error } saying what is wrong.
export function parsePattern(kind, typed) {
    let pattern;
    if (kind === "hex") pattern = hexPattern(typed);
    else if (kind === "text") pattern = textPattern(typed);
    else if (kind === "float32") pattern = floatPattern(typed);
    else if (kind in INTEGER_TYPES) pattern = integerPattern(kind, typed);
    else return { error: `No such kind of search: ${kind}.` };
    if (pattern.bytes && pattern.bytes.length > PATTERN_LIMIT)
        return { error: `The pattern is ${pattern.bytes.length} bytes long: ${PATTERN_LIMIT} at most.` };
    return pattern;
}

// A pattern's bytes as hex, "??" for any byte.
export function patternHex(pattern) {
    return [...pattern.bytes].map((byte, i) => (pattern.mask && !pattern.mask[i] ? "??" :
        byte.toString(16).toUpperCase().padStart(2, "0"))).join(" ");
}

// Finds a pattern in a run of bytes. It looks for one byte of it with
// indexOf, which runs at memory speed, and compares the rest only there: the
// byte chosen is one that must be equal, and where it can be, neither 00 nor
// FF, which fill long stretches of a file.
export class ByteMatcher {
    constructor(pattern) {
        this.bytes = pattern.bytes;
        this.mask = pattern.mask;
        this.length = pattern.bytes.length;
        const fixed = [...this.bytes.keys()].filter((i) => !this.mask || this.mask[i]);
        this.anchor = fixed.find((i) => this.bytes[i] !== 0 && this.bytes[i] !== 0xff);
        if (this.anchor === undefined) this.anchor = fixed[0];
        this.anchorByte = this.bytes[this.anchor];
    }

    matchesAt(window, at) {
        const { bytes, mask, length } = this;
        for (let i = 0; i < length; i++) if (window[at + i] !== bytes[i] && (!mask || mask[i])) return false;
        return true;
    }

    // Calls found(p) for each p from `from` up to (not including) `to` where
    // the whole pattern lies in `window` and matches, in order, until
    // found() returns true; returns whether it did.
    each(window, from, to, found) {
        const last = Math.min(to, window.length - this.length + 1);
        if (from >= last) return false;
        let i = window.indexOf(this.anchorByte, from + this.anchor);
        while (i >= 0 && i - this.anchor < last) {
            const at = i - this.anchor;
            if (this.matchesAt(window, at) && found(at)) return true;
            i = window.indexOf(this.anchorByte, i + 1);
        }
        return false;
    }
}

// The default read: a window of the file is read in one piece.
export const SEARCH_WINDOW = 16 << 20;

// Finds `pattern` in a file of `size` bytes read through read(start, end), a
// promise of the bytes from `start` up to `end`, a window of `windowBytes`
// at a time (and the pattern's length less one after it, so that a match
// across a window's edge is found), the next window read while this one is
// searched. Calls found(offset) for each match from `from` on, in order,
// until it returns true; scanned(upTo) after each window; done(window) when
// a window's bytes are no longer needed. Returns the offset where it stopped
// looking: the match found() stopped at, or `size`.
/**
 * @typedef {{ from?: number, windowBytes?: number, found: (offset: number) => boolean,
 *     scanned?: (upTo: number) => void, done?: (window: Uint8Array) => void }} ForwardSearch
 */
/**
 * @param {(start: number, end: number) => Promise<Uint8Array>} read
 * @param {number} size
 * @param {{ bytes: Uint8Array, mask: Uint8Array | null }} pattern
 * @param {ForwardSearch} [how]
 */
export async function searchForward(read, size, pattern,
    { from = 0, windowBytes = SEARCH_WINDOW, found, scanned, done } = /** @type {ForwardSearch} */ ({})) {
    const matcher = new ByteMatcher(pattern);
    const last = size - matcher.length + 1; // the last offset a match can start at, plus one
    const windowAt = (start) => (start < last ? read(start, Math.min(size, start + windowBytes + matcher.length - 1)) : null);
    let start = Math.max(0, from);
    let coming = windowAt(start);
    while (coming) {
        const window = await coming;
        const next = start + windowBytes;
        coming = windowAt(next);
        let stoppedAt = -1;
        matcher.each(window, 0, Math.min(windowBytes, last - start), (at) => {
            if (!found(start + at)) return false;
            stoppedAt = start + at;
            return true;
        });
        if (done) done(window);
        if (stoppedAt >= 0) {
            if (coming) coming.then((unread) => done && done(unread), () => {});
            return stoppedAt;
        }
        if (scanned) scanned(Math.min(size, next));
        start = next;
    }
    return size;
}

// The last match that starts before `before`, searching back from there a
// window at a time: its offset, or -1.
/**
 * @param {(start: number, end: number) => Promise<Uint8Array>} read
 * @param {number} size
 * @param {{ bytes: Uint8Array, mask: Uint8Array | null }} pattern
 * @param {{ before?: number, windowBytes?: number, scanned?: (upTo: number) => void,
 *     done?: (window: Uint8Array) => void }} [how]
 */
export async function searchBackward(read, size, pattern, { before = size, windowBytes = SEARCH_WINDOW, scanned, done } = {}) {
    const matcher = new ByteMatcher(pattern);
    let end = Math.min(before, size - matcher.length + 1);
    while (end > 0) {
        const start = Math.max(0, end - windowBytes);
        const window = await read(start, Math.min(size, end + matcher.length - 1));
        let lastFound = -1;
        matcher.each(window, 0, end - start, (at) => {
            lastFound = start + at;
            return false;
        });
        if (done) done(window);
        if (lastFound >= 0) return lastFound;
        if (scanned) scanned(start);
        end = start;
    }
    return -1;
}
