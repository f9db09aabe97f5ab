// What the bytes at the cursor hold, read as the file's numbers are read:
// little-endian integers of 1, 2 and 4 bytes, signed and unsigned, a float
// printed as the dump prints one, and the zero-terminated string that starts
// there.

// The longest string shown; a longer one is cut there, and says so.
export const CURSOR_STRING_LIMIT = 256;

// "%f" of a float widened to double, as glibc prints it: six decimals rounded
// to nearest with ties to even from the exact binary value, every digit of a
// large whole part, "-" whenever the sign bit is set (so -0.000000), and
// "nan", "-nan", "inf" or "-inf".
export function formatFloat32(bits) {
    const sign = bits >>> 31 ? "-" : "";
    const biased = (bits >>> 23) & 0xff;
    const fraction = bits & 0x7fffff;
    if (biased === 0xff) return sign + (fraction !== 0 ? "nan" : "inf");
    // The value is mantissa × 2^exponent exactly; in millionths, rounded.
    const mantissa = BigInt(biased === 0 ? fraction : fraction | 0x800000);
    const exponent = biased === 0 ? -149 : biased - 150;
    let millionths = mantissa * 1000000n;
    if (exponent >= 0) {
        millionths <<= BigInt(exponent);
    } else {
        const shift = BigInt(-exponent);
        const rest = millionths & ((1n << shift) - 1n);
        const half = 1n << (shift - 1n);
        millionths >>= shift;
        if (rest > half || (rest === half && (millionths & 1n) === 1n)) millionths += 1n;
    }
    const digits = millionths.toString().padStart(7, "0");
    return `${sign}${digits.slice(0, -6)}.${digits.slice(-6)}`;
}

// The string that starts at the cursor, up to its zero byte, from `bytes`:
// the cursor's byte and up to CURSOR_STRING_LIMIT after it. { text, end }:
// `end` is "zero" when a zero byte ends it, "cut" when CURSOR_STRING_LIMIT
// bytes came first, "file" when the file ended first.
export function cursorString(bytes) {
    const zero = bytes.subarray(0, CURSOR_STRING_LIMIT + 1).indexOf(0);
    const length = zero >= 0 ? zero : Math.min(bytes.length, CURSOR_STRING_LIMIT);
    let text = "";
    for (let i = 0; i < length; i++) text += String.fromCharCode(bytes[i]);
    return { text, end: zero >= 0 ? "zero" : bytes.length > CURSOR_STRING_LIMIT ? "cut" : "file" };
}

// The values at the first byte of `bytes` (the cursor's byte and what follows
// it in the file, CURSOR_STRING_LIMIT + 1 of them where the file has them):
// [{ name, text }], a value that runs past the file's end saying so. The
// string is quoted, with its control characters escaped.
export function cursorValues(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const past = "past the end of the file";
    const number = (width, read) => (bytes.length >= width ? String(read()) : past);
    const string = cursorString(bytes);
    const stringEnds = {
        zero: "",
        cut: ` … (the first ${CURSOR_STRING_LIMIT} bytes: no zero byte among them)`,
        file: " (the file ends before a zero byte)",
    };
    const stringText = JSON.stringify(string.text) + stringEnds[string.end];
    return [
        { name: "int8", text: number(1, () => view.getInt8(0)) },
        { name: "uint8", text: number(1, () => view.getUint8(0)) },
        { name: "int16", text: number(2, () => view.getInt16(0, true)) },
        { name: "uint16", text: number(2, () => view.getUint16(0, true)) },
        { name: "int32", text: number(4, () => view.getInt32(0, true)) },
        { name: "uint32", text: number(4, () => view.getUint32(0, true)) },
        { name: "float32", text: number(4, () => formatFloat32(view.getUint32(0, true))) },
        { name: "string", text: stringText },
    ];
}
