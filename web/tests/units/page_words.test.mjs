// The page's counts and sizes: singular where there is one, a size in the
// unit that suits it, never "1024.0" of one unit for one of the next.
import test from "node:test";
import assert from "node:assert/strict";
import { counted, sizeWords } from "../../base/page_words.js";

test("one line, one byte; other counts plural", () => {
    const cases = [[0, "0 lines"], [1, "1 line"], [2, "2 lines"], [35000005, "35000005 lines"]];
    for (const [count, words] of cases) assert.equal(counted(count, "line"), words);
    assert.equal(counted(1, "match", "matches"), "1 match");
    assert.equal(counted(3, "match", "matches"), "3 matches");
});

test("sizes in the unit that suits them", () => {
    const cases = [
        [0, "0 bytes"], [1, "1 byte"], [18, "18 bytes"], [1023, "1023 bytes"], [1024, "1.0 KiB"], [1536, "1.5 KiB"],
        [1048524, "1023.9 KiB"], [1048575, "1.0 MiB"], [57.1 * 1048576, "57.1 MiB"], [8 << 20, "8.0 MiB"],
        [1526863144, "1.4 GiB"], [2 ** 40 * 3, "3.0 TiB"],
    ];
    for (const [bytes, words] of cases) assert.equal(sizeWords(bytes), words, String(bytes));
});
