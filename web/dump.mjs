#!/usr/bin/env node
// Runs object_dump or model_dump of this folder under node, with the console
// program's bytes and exit status:
//   node dump.mjs object_dump|model_dump [FILE]
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const [program, ...args] = process.argv.slice(2);
if (program !== "object_dump" && program !== "model_dump") {
    process.stderr.write("usage: node dump.mjs object_dump|model_dump [FILE]\n");
    process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
// The programs are ES modules built for the browser and node alike, whose
// node side calls require and reads __dirname, which no ES module has: given
// here, before the program is loaded.
globalThis.require = createRequire(import.meta.url);
globalThis.__dirname = here;
const { default: createDumper } = await import(new URL(`./${program}.js`, import.meta.url).href);

// Every block goes out whole before the program goes on, as a write(2) would.
function writeOutput(fd, bytes) {
    for (let done = 0; done < bytes.length; ) {
        try {
            done += fs.writeSync(fd, bytes, done, bytes.length - done);
        } catch (error) {
            if (error.code !== "EAGAIN") throw error;
        }
    }
}

const dumper = await createDumper({
    // Handed over rather than fetched: emscripten's loader would fetch a file
    // path under a node that has fetch.
    wasmBinary: fs.readFileSync(path.join(here, `${program}.wasm`)),
    writeOutput,
    hostRoot: "/",
    // The exit status comes back from callMain rather than ending node.
    quit: (status, toThrow) => {
        throw toThrow;
    },
});
// The file by its absolute path under the host's root, mounted at /host.
const programArgs = args.length > 0 ? [path.posix.join("/host", path.resolve(args[0]))] : [];
process.exitCode = dumper.callMain(programArgs);
