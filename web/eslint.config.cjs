// ESLint over the page, its node runner and its tests: the recommended rules
// (no-undef and no-unused-vars among them) with the globals of where each
// file runs. CommonJS, so that web/ holds no script but the page's entry and
// the node runner.
const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
    { ignores: ["node_modules/**"] },
    js.configs.recommended,
    {
        files: ["**/*.js", "**/*.mjs"],
        languageOptions: { ecmaVersion: 2022, sourceType: "module", globals: { ...globals.browser } },
        rules: { "no-unused-vars": ["error", { caughtErrors: "none" }] },
    },
    {
        // Workers: the run's, the store's, the readers', the comparison's and
        // the byte search's.
        files: ["**/*_worker.js", "run/file_reader.js", "site/service_worker.js"],
        languageOptions: { globals: { ...globals.worker } },
    },
    {
        // The tests run under node, and run code in the page, which reaches
        // the parts main.js lays out as globals, and axe-core where a test
        // has added it.
        files: ["dump.mjs", "tests/**"],
        languageOptions: {
            globals: {
                ...globals.node, view: "readonly", askStore: "readonly", bytesPane: "readonly", byteSearch: "readonly",
                meshPane: "readonly", comparison: "readonly", axe: "readonly",
            },
        },
    },
    {
        // Pasted by the compiler into the program's module, before main: it
        // sees the module's own names.
        files: ["run/program.pre.js"],
        languageOptions: {
            sourceType: "script",
            globals: { ...globals.worker, Module: "writable", FS: "readonly", WORKERFS: "readonly", NODEFS: "readonly" },
        },
    },
    { files: ["**/*.cjs"], languageOptions: { sourceType: "commonjs", globals: { ...globals.node } } },
];
