// The mutation run's list of mutants that change no answer (web/stryker.config.cjs,
// equivalentMutants): each names its file (from web/), the exact text of the
// code it changes, its mutator and the reason. Before a file's mutants are
// made, the code named for it is given a `Stryker disable next-line MUTATOR:
// reason` comment of its own, so that the mutator's mutants on that code's
// line are left out and the report shows them ignored with the reason. An
// entry that names no code of its file is an error: the code has changed,
// and its mutants are to be judged again.
import path from "node:path";
import { createRequire } from "node:module";

const web = path.join(import.meta.dirname, "..", "web");
const { PluginKind, declareFactoryPlugin, commonTokens } = createRequire(path.join(web, "package.json"))("@stryker-mutator/api/plugin");

function equivalent(options) {
    const entries = options.equivalentMutants;
    return {
        shouldIgnore(nodePath) {
            if (!nodePath.isProgram()) return undefined;
            const file = nodePath.hub.file;
            const name = path.relative(web, file.opts.filename).split(path.sep).join("/");
            const mine = entries.filter((entry) => entry.file === name);
            const met = new Set();
            nodePath.traverse({
                enter(inner) {
                    const node = inner.node;
                    if (node.start == null) return;
                    for (const entry of mine) {
                        if (file.code.slice(node.start, node.end) !== entry.code) continue;
                        met.add(entry);
                        // A block comment: a line comment could end a `return` early.
                        (node.leadingComments ??= []).push({
                            type: "CommentBlock", value: ` Stryker disable next-line ${entry.mutator}: equivalent, ${entry.reason} `,
                            start: node.start, end: node.start, loc: node.loc,
                        });
                    }
                },
            });
            const gone = mine.filter((entry) => !met.has(entry));
            if (gone.length > 0) throw new Error(`${name} no longer holds ${gone.map((entry) => JSON.stringify(entry.code)).join(", ")}: judge its mutants again`);
            return undefined;
        },
    };
}
equivalent.inject = [commonTokens.options];

export const strykerPlugins = [declareFactoryPlugin(PluginKind.Ignore, "equivalent", equivalent)];

export const strykerValidationSchema = {
    properties: {
        equivalentMutants: {
            type: "array",
            default: [],
            items: {
                type: "object",
                required: ["file", "code", "mutator", "reason"],
                additionalProperties: false,
                properties: { file: { type: "string" }, code: { type: "string" }, mutator: { type: "string" }, reason: { type: "string" } },
            },
        },
    },
};
