// The tests of one mutant of the mutation run (tools/mutate_page.sh), run by
// StrykerJS in its sandbox, a copy of web/ with the files of MUTATE_PAGE_FILES
// mutated: the mutant switched on (__STRYKER_ACTIVE_MUTANT__) is found in its
// file, and only the tests that reach that file run; with no mutant on (the
// run's first pass), those of every mutated file. Exits as they do.
//
// Under node (the default): the units under tests/units/ that reach the file
// by the relative paths they and the modules they load name.
//
// In Chromium (MUTATE_PAGE_BROWSER=reads_test.mjs): that browser test, as
// ctest runs it in MUTATE_PAGE_BUILD (build/web-build), against a copy of
// the built site with the mutated files in it, each switching its own
// mutant on, since a page's scripts see no environment.
//
//   node tools/mutate_page_tests.mjs              (in the sandbox)
//   node tools/mutate_page_tests.mjs --units FILE (from web/: the units that reach FILE)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";

const UNITS = path.join("tests", "units");

// The files (from web/) that `file` names by a relative path in quotes: its
// imports, its workers, and what a test reads.
function named(file) {
    const text = fs.readFileSync(file, "utf8");
    const names = [];
    for (const match of text.matchAll(/["'](\.{1,2}\/[^"'\s]+\.m?js)["']/g)) {
        names.push(path.normalize(path.join(path.dirname(file), match[1])));
    }
    return names.filter((name) => fs.existsSync(name));
}

function reaches(test, target) {
    const seen = new Set([test]);
    for (const todo = [test]; todo.length > 0; ) {
        for (const name of named(todo.pop())) {
            if (name === target) return true;
            if (!seen.has(name)) {
                seen.add(name);
                todo.push(name);
            }
        }
    }
    return false;
}

function unitsFor(targets) {
    return fs.readdirSync(UNITS)
        .filter((name) => name.endsWith(".test.mjs"))
        .map((name) => path.join(UNITS, name))
        .filter((test) => targets.some((target) => reaches(test, path.normalize(target))));
}

if (process.argv[2] === "--units") {
    for (const test of unitsFor([process.argv[3]])) console.log(test);
    process.exit(0);
}

const files = (process.env.MUTATE_PAGE_FILES || "").split(",").filter(Boolean);
const mutant = process.env.__STRYKER_ACTIVE_MUTANT__;
const switched = new RegExp(`stryMutAct_\\w+\\("${mutant}"\\)`);
const targets = mutant ? files.filter((file) => switched.test(fs.readFileSync(file, "utf8"))) : files;

function runUnits() {
    const units = unitsFor(targets.length > 0 ? targets : files);
    if (units.length === 0) return 0;
    return spawnSync(process.execPath, ["--test", ...units], { stdio: "inherit" }).status ?? 1;
}

// The site path of a file of web/: the site room's files stand at its root.
function sitePath(file) {
    return file.startsWith(`site${path.sep}`) ? file.slice(5) : file;
}

function runBrowser(test) {
    const build = process.env.MUTATE_PAGE_BUILD;
    const listed = spawnSync("ctest", ["--show-only=json-v1"], { cwd: build, encoding: "utf8", maxBuffer: 1 << 26 });
    const entry = JSON.parse(listed.stdout).tests.find((t) => t.command?.some((arg) => path.basename(arg) === test));
    if (!entry) throw new Error(`no ctest test in ${build} runs ${test}`);
    const [, script, site, ...rest] = entry.command;
    const work = fs.mkdtempSync(path.join(os.tmpdir(), "mutate-page-"));
    try {
        const copy = path.join(work, "site");
        fs.cpSync(site, copy, { recursive: true });
        for (const file of files) {
            const on = mutant ? `(globalThis.__stryker__ ??= {}).activeMutant = "${mutant}";\n` : "";
            fs.writeFileSync(path.join(copy, sitePath(file)), on + fs.readFileSync(file, "utf8"));
        }
        // Its own folder for what the test writes (a folder of the build's
        // own but its native programs and its inputs), beside the site's copy.
        const own = (arg) => path.dirname(arg) === path.resolve(build) && !["native", "inputs"].includes(path.basename(arg));
        const args = rest.map((arg) => (own(arg) ? path.join(work, path.basename(arg)) : arg));
        return spawnSync(process.execPath, [script, copy, ...args], { stdio: "inherit" }).status ?? 1;
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
}

process.exit(process.env.MUTATE_PAGE_BROWSER ? runBrowser(process.env.MUTATE_PAGE_BROWSER) : runUnits());
