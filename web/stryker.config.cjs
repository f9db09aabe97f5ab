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
