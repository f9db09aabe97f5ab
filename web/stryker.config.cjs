// The mutation run over the page's scripts (tools/mutate_page.sh runs it from
// web/): each mutant of the files in MUTATE_PAGE_FILES is switched on in turn
// and the tests that reach its file run (tools/mutate_page_tests.mjs: the
// units under node, or with MUTATE_PAGE_BROWSER one browser test). Its
// sandbox and its reports go under build/mutate_page/, out of the tree.
//
// The mutants shown to change no answer are left out, so that a run shows
// only what is new: equivalentMutants, each the file, the exact text of the
// code, the mutator and why no test can tell. tools/mutate_page_equivalent.mjs
// leaves them out as a `Stryker disable next-line MUTATOR: reason` comment
// would, with the same reach: that mutator's every mutant on that line, so
// that one the tests kill on the same line goes with it (named in the reason).
const path = require("node:path");

const tools = path.join(__dirname, "..", "tools");
const out = path.join(__dirname, "..", "build", "mutate_page");

module.exports = {
    plugins: [path.join(tools, "mutate_page_equivalent.mjs")],
    ignorers: ["equivalent"],
    equivalentMutants: [
        {
            file: "store/text_search.js", code: "i < term.length", mutator: "EqualityOperator",
            reason: "one past the term's end `<=` gets NaN from charCodeAt, which is not above 0xff, and a byte set past the array's end is dropped (`>=` goes with it)",
        },
        {
            file: "store/text_search.js", code: "this.at < end", mutator: "EqualityOperator",
            reason: "a turn with `at` at `end` reads a block of no bytes and returns true, as the step does after the loop (`>=` goes with it)",
        },
        {
            file: "store/text_search.js", code: "lastEnd >= 0", mutator: "EqualityOperator",
            reason: "a block whose one line end is its first byte is then searched as a piece of a long line: its bytes after that line end are searched again in the next block, a line found twice counts once; at a growing text's end the step waits for more instead (`<` goes with it)",
        },
        {
            file: "store/text_search.js", code: "this.size - 1", mutator: "ArithmeticOperator",
            reason: "blocks that overlap by the term and a byte search two bytes a block twice; a line found twice counts once (`got + ...` goes with it)",
        },
        {
            file: "store/text_search.js", code: "this.lines.length < numbers.length", mutator: "ConditionalExpression",
            reason: "a new array for every run of the module is only more garbage: the same lines are handed on (`false` goes with it)",
        },
        {
            file: "store/text_search.js", code: "this.lines.length < numbers.length", mutator: "EqualityOperator",
            reason: "a new array when the old one is as long is only more garbage: the same lines are handed on (`>=` goes with it)",
        },
        {
            file: "store/text_search.js", code: "k > 0", mutator: "ConditionalExpression",
            reason: "`found` then also hears no lines, which the store's matches take as no rows (pushRows in store_worker.js) (`false` goes with it)",
        },
        {
            file: "store/text_search.js", code: "k > 0", mutator: "EqualityOperator",
            reason: "`found` then also hears no lines, which the store's matches take as no rows (pushRows in store_worker.js) (`<=` goes with it)",
        },
        {
            file: "store/text_search.js", code: "performance.now() >= until", mutator: "EqualityOperator",
            reason: "the clock reads `until` exactly only by the chance of its grain, and the step then stops a block later (`<` goes with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "this.member >= 0", mutator: "EqualityOperator",
            reason: "no member is record 0, the walk's first record being a top-level chunk, and the pane names a member by its record (`< 0`, and `page > this.page`'s, which the tests kill, go with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "record.parent === this.current.member.index", mutator: "ConditionalExpression",
            reason: "a record of depth 2 lies inside the member added last, which `current` is whenever it is not null; and `MESH_CHUNK_IDS.has` made true goes with it, as the loop after it takes the mesh chunks' ids alone (the line's other conditions, which the tests kill, go with them)",
        },
        {
            file: "mesh/mesh_read.js", code: "this.at - this.from + n", mutator: "ArithmeticOperator",
            reason: "bytes past `n` reach no further than the window, and are the payload's next, which the next turn would look through for the zero anyway: the same text and the same end (the start's `+` and `- n`, which the tests kill, go with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "text.length < MAX_NAME_BYTES", mutator: "ConditionalExpression",
            reason: "a part added to a full text is cut to no bytes (`false` goes with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "text.length < MAX_NAME_BYTES", mutator: "EqualityOperator",
            reason: "a part added to a full text is cut to no bytes (`>=`, which the tests kill, goes with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "MAX_NAME_BYTES - text.length", mutator: "ArithmeticOperator",
            reason: "a string's first turn is given min(PIECE_BYTES, left) bytes from its start, with the text empty, where the sum is the difference; a later turn comes only after PIECE_BYTES bytes with no zero, which filled the text, and adds nothing",
        },
        {
            file: "mesh/mesh_read.js", code: "value !== null && value < 0", mutator: "ConditionalExpression",
            reason: "null is not less than 0 (`value < 0`'s and the whole test's, which the tests kill, go with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "value === null ? null : Math.max(0, value)", mutator: "ConditionalExpression",
            reason: "Math.max(0, null) is 0, and each caller reads no list and sets nothing for a count of 0 as for null (`true`, which the tests kill, goes with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "Math.hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx) / 2", mutator: "ArithmeticOperator",
            reason: "the parts of a cross product of float coordinates are 0 or multiples of 2^-298, so a face's area lies between 2^-299 and 2^259, bins 169 to 4633: four times it moves every face up 16 bins, clamped by neither bound, and keeps their order (the parts' own mutants, which the tests kill, go with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "!(area > 0)", mutator: "ConditionalExpression",
            reason: "a face of no area then falls in bin 1 rather than 0, still below every face with an area (bin 169 and up), and the faces of the lowest bin reached are kept first come either way (`true` for the whole test, which the tests kill, goes with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "area > 0", mutator: "EqualityOperator",
            reason: "a face of no area then falls in bin 1 rather than 0, still below every face with an area (bin 169 and up), and the faces of the lowest bin reached are kept first come either way (`<=`, which the tests kill, goes with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "Math.floor((Math.log2(area) - AREA_LOWEST_OCTAVE) * AREA_BINS_PER_OCTAVE) + 1", mutator: "ArithmeticOperator",
            reason: "every face with an area lies in bins 169 to 4633 (see the area's `/ 2`): moving them all two bins down keeps their order, clamped by neither bound (the inner `+` and `/`, which the tests kill, go with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "Math.min(AREA_BINS - 1, bin)", mutator: "ArithmeticOperator",
            reason: "no face's bin reaches the top one: the largest area floats can make gives bin 4633 of 4800",
        },
        {
            file: "mesh/mesh_read.js", code: "faces > maxDrawn", mutator: "ConditionalExpression",
            reason: "with no more faces than are drawn, the ranking keeps every bin (the threshold falls to 0 with room for all), so every sound face is drawn, in order, its faults counted once on the first reading: the list is only read twice (`false`, which the tests kill, goes with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "faces > maxDrawn", mutator: "EqualityOperator",
            reason: "with as many faces as are drawn, the ranking keeps every bin, so every sound face is drawn, in order, its faults counted once on the first reading: the list is only read twice (`<=`, which the tests kill, goes with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "[0, 0, 0]", mutator: "ArrayDeclaration",
            reason: "each of the three corners is set before it is read",
        },
        {
            file: "mesh/mesh_read.js", code: "threshold > 0 && above + bins[threshold] <= maxDrawn", mutator: "ConditionalExpression",
            reason: "the loop passes bin 0 only when every sound face fits, and bin -1's undefined count stops it there: a threshold of -1 keeps every face, as 0 with room for all does (the line's other conditions, which the tests kill, go with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "threshold > 0 && above + bins[threshold] <= maxDrawn", mutator: "EqualityOperator",
            reason: "`>= 0` passes bin 0 only when every sound face fits, keeping them all as a threshold of 0 with room for all does; `< maxDrawn` stops at a bin that exactly fills the faces drawn with room for all of it, rather than at the next with room for none: the same faces (the other comparisons, which the tests kill, go with them)",
        },
        {
            file: "mesh/mesh_read.js", code: "Math.min(faces, maxDrawn)", mutator: "MethodExpression",
            reason: "no more than maxDrawn faces are drawn, and the arrays are cut to those drawn: only their room grows",
        },
        {
            file: "mesh/mesh_read.js", code: "if (decimated) {\n                const bin = areaBin(vertices, corners[0], corners[1], corners[2]);\n                if (bin < threshold || (bin === threshold && allowance-- <= 0)) continue;\n            }", mutator: "ConditionalExpression",
            reason: "without decimation the threshold is bin 0 and the allowance Infinity, which keep every face (`false`, which the tests kill, goes with it)",
        },
        {
            file: "mesh/mesh_read.js", code: "for (let corner = 0; corner < 3; corner++) {\n                const index = corners[corner];\n                positions.set(vertices.subarray(3 * index, 3 * index + 3), 9 * drawn + 3 * corner);\n            }", mutator: "EqualityOperator",
            reason: "a fourth turn reads corners[3], undefined: subarray(NaN, NaN) is empty, and setting it at 9 * drawn + 9, at most the array's end, writes nothing (`>= 3`, which the tests kill, goes with it)",
        },
    ],
    mutate: (process.env.MUTATE_PAGE_FILES || "").split(",").filter(Boolean),
    testRunner: "command",
    commandRunner: { command: `node ${path.join(tools, "mutate_page_tests.mjs")}` },
    coverageAnalysis: "off",
    tempDirName: path.join(out, "sandbox"),
    cleanTempDir: "always",
    reporters: ["clear-text", "html", "json", "progress-append-only"],
    clearTextReporter: { allowColor: false, logTests: false, reportScoreTable: true },
    htmlReporter: { fileName: path.join(out, "report.html") },
    jsonReporter: { fileName: path.join(out, "report.json") },
    timeoutMS: Number(process.env.MUTATE_PAGE_TIMEOUT_MS || 10000),
    concurrency: Number(process.env.MUTATE_PAGE_JOBS || 0) || undefined,
};
