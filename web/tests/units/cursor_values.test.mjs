// The values under the cursor: each width and sign at its edges, a value cut
// by the file's end, the string's three ends, and floats as glibc's printf
// prints "%f" of a float widened to double.
import test from "node:test";
import assert from "node:assert/strict";
import { formatFloat32, cursorValues, CURSOR_STRING_LIMIT } from "../../views/cursor_values.js";

// Printed by glibc's printf("%f", (double)f) for the float of these bits:
// signs, specials, extremes, denormals, ties of the sixth decimal, a rounding
// that carries into the whole part, either side of 2^32 and 2^44, and random
// bits.
const floats = [
    [0x00000000, "0.000000"], [0x80000000, "-0.000000"],
    [0x7fc00000, "nan"], [0x7f800001, "nan"], [0x7fffffff, "nan"], [0xffc00000, "-nan"], [0xffffffff, "-nan"],
    [0x7f800000, "inf"], [0xff800000, "-inf"],
    [0x7f7fffff, "340282346638528859811704183484516925440.000000"],
    [0xff7fffff, "-340282346638528859811704183484516925440.000000"],
    [0x00800000, "0.000000"], [0x00000001, "0.000000"], [0x807fffff, "-0.000000"],
    [0x350637bc, "0.000000"], [0x350637bd, "0.000000"], [0xb50637bd, "-0.000000"], [0x358637bd, "0.000001"],
    [0x3c000000, "0.007812"], [0x3cc00000, "0.023438"], [0x3d200000, "0.039062"], [0xbc000000, "-0.007812"],
    [0x3f000000, "0.500000"], [0x3fc00000, "1.500000"], [0x40200000, "2.500000"],
    [0x3f7fffff, "1.000000"], [0x3f800000, "1.000000"], [0x3f9e0652, "1.234568"], [0x447a0000, "1000.000000"],
    [0x4b800001, "16777218.000000"], [0x4f7fffff, "4294967040.000000"], [0x4f800000, "4294967296.000000"],
    [0x557fffff, "17592184995840.000000"], [0x55800000, "17592186044416.000000"],
    [0x55800001, "17592188141568.000000"], [0x7149f2ca, "1000000015047466219876688855040.000000"],
    [0x3dcccccd, "0.100000"], [0xc2f6e979, "-123.456001"],
    [0xb0ece243, "-0.000000"], [0x5b88931b, "76884682012098560.000000"], [0x3f6c5b91, "0.923272"],
    [0x678109e6, "1218735740466952683913216.000000"], [0xcd53a1b8, "-221911936.000000"],
    [0xc120c982, "-10.049196"], [0x39b992cc, "0.000354"],
    [0xff35c970, "-241636190535510882336011189765059641344.000000"], [0x519d31fd, "84393566208.000000"],
];

test("float32 prints as the dump's %f", () => {
    for (const [bits, printed] of floats) assert.equal(formatFloat32(bits), printed, `bits 0x${bits.toString(16)}`);
});

function valuesOf(bytes) {
    return Object.fromEntries(cursorValues(Uint8Array.from(bytes)).map(({ name, text }) => [name, text]));
}

test("integers are little-endian, signed and unsigned, at their edges", () => {
    const cases = [
        [[0x00, 0x00, 0x00, 0x00], ["0", "0", "0", "0", "0", "0", "0.000000"]],
        [[0xff, 0xff, 0xff, 0xff], ["-1", "255", "-1", "65535", "-1", "4294967295", "-nan"]],
        [[0x80, 0x00, 0x00, 0x80], ["-128", "128", "128", "128", "-2147483520", "2147483776", "-0.000000"]],
        [[0x7f, 0x80, 0xff, 0x7f], ["127", "127", "-32641", "32895", "2147451007", "2147451007", "nan"]],
        [[0x10, 0x09, 0x00, 0x00, 0x24, 0x01], ["16", "16", "2320", "2320", "2320", "2320", "0.000000"]],
        [[0x00, 0x00, 0x80, 0x3f], ["0", "0", "0", "0", "1065353216", "1065353216", "1.000000"]],
    ];
    const names = ["int8", "uint8", "int16", "uint16", "int32", "uint32", "float32"];
    for (const [bytes, expected] of cases) {
        const values = valuesOf(bytes);
        assert.deepEqual(names.map((name) => values[name]), expected, `bytes ${bytes}`);
    }
});

test("a value the file's end cuts short says so", () => {
    const past = "past the end of the file";
    assert.deepEqual(Object.values(valuesOf([0xfe, 0x01, 0x02])).slice(0, 7),
        ["-2", "254", "510", "510", past, past, past]);
    assert.deepEqual(Object.values(valuesOf([])).slice(0, 7), Array(7).fill(past));
});

test("the string ends at its zero byte, at the file's end, or at the limit", () => {
    const text = (string) => [...string].map((c) => c.charCodeAt(0));
    assert.equal(valuesOf([...text("wood"), 0, ...text("tail")]).string, '"wood"');
    assert.equal(valuesOf([0]).string, '""');
    // ISO-8859-1: every byte one character; control characters escaped.
    assert.equal(valuesOf([0xe9, 0x0a, 0x41, 0]).string, '"\u00e9\\nA"');
    assert.equal(valuesOf(text("wood")).string, '"wood" (the file ends before a zero byte)');
    const limit = Array(CURSOR_STRING_LIMIT).fill(0x61);
    assert.equal(valuesOf([...limit, 0]).string, `"${"a".repeat(CURSOR_STRING_LIMIT)}"`);
    assert.equal(valuesOf(limit).string, `"${"a".repeat(CURSOR_STRING_LIMIT)}" (the file ends before a zero byte)`);
    assert.equal(valuesOf([...limit, 0x61]).string,
        `"${"a".repeat(CURSOR_STRING_LIMIT)}" … (the first ${CURSOR_STRING_LIMIT} bytes: no zero byte among them)`);
});
