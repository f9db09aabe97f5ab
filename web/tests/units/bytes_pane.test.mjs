// The bytes pane's rules: offsets as typed, which bytes a chunk marks, where
// each key moves the selection, and how each byte shows as a character.
import test from "node:test";
import assert from "node:assert/strict";
import { parseOffset, markedPart, movedSelection, byteCharacter } from "../../views/bytes_pane.js";

test("an offset is typed in hex after 0x, or in decimal", () => {
    const cases = [
        ["0x2BC", 700], ["0x000002bc", 700], [" 700 ", 700], ["0", 0], ["0X10", 16],
        ["0x1FFFFFFFFFFFFF", 2 ** 53 - 1], ["0x20000000000000", null], ["9007199254740993", null],
        ["", null], ["0x", null], ["2BC", null], ["-1", null], ["1e3", null], ["0x2G", null], ["7 00", null],
    ];
    for (const [typed, offset] of cases) assert.equal(parseOffset(typed), offset, JSON.stringify(typed));
});

test("a chunk marks its 8 header bytes and its payload, nothing either side", () => {
    const mark = { offset: 100, size: 4, label: "chunk" };
    const parts = [];
    for (let at = 98; at < 114; at++) parts.push(markedPart(mark, at));
    assert.deepEqual(parts, [null, null, ...Array(8).fill("header"), ...Array(4).fill("payload"), null, null]);
    assert.equal(markedPart({ offset: 0, size: 0 }, 8), null);
    assert.equal(markedPart(null, 0), null);
    // A record inside a payload (a face's 24 bytes) has no header of its own.
    const face = { offset: 100, size: 24, header: 0, label: "face 3" };
    assert.deepEqual([99, 100, 123, 124].map((at) => markedPart(face, at)), [null, "payload", "payload", null]);
});

test("keys move the selection within the file", () => {
    const size = 1000; // the last row holds 8 bytes: 992 to 999
    const cases = [
        [20, "ArrowRight", false, 21], [20, "ArrowLeft", false, 19], [0, "ArrowLeft", false, 0],
        [999, "ArrowRight", false, 999], [20, "ArrowDown", false, 36], [20, "ArrowUp", false, 4],
        [4, "ArrowUp", false, 4], [990, "ArrowDown", false, 990], [980, "ArrowDown", false, 996],
        [20, "PageDown", false, 276], [980, "PageDown", false, 999], [300, "PageUp", false, 44], [20, "PageUp", false, 0],
        [20, "Home", false, 16], [20, "End", false, 31], [995, "End", false, 999],
        [500, "Home", true, 0], [500, "End", true, 999], [20, "a", false, null], [20, "Tab", false, null],
    ];
    for (const [from, key, ctrl, to] of cases) assert.equal(movedSelection(from, key, ctrl, size), to, `${key} from ${from}`);
});

test("bytes show as ISO-8859-1 characters, those that print nothing as dots", () => {
    const shown = (bytes) => bytes.map(byteCharacter).join("");
    assert.equal(shown([0x4f, 0x42, 0x4a, 0x20, 0x7e]), "OBJ ~");
    assert.equal(shown([0x00, 0x0a, 0x1f, 0x7f, 0x80, 0x9f, 0xad]), ".......");
    assert.equal(shown([0xa0, 0xe9, 0xff]), "\u00a0\u00e9\u00ff");
});
