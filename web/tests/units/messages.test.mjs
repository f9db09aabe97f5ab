// A message reaches the handler of its kind; one of a kind nobody handles,
// or no kind at all, is an error that names the conversation and the kind,
// never a message dropped without a word.
import test from "node:test";
import assert from "node:assert/strict";
import { handle } from "../../base/index.js";

test("a message goes to its kind's handler, and an unknown kind is named", () => {
    const heard = [];
    const handlers = { progress: (message) => heard.push(["progress", message.read]), exit: (message) => heard.push(["exit", message.status]) };
    handle("the run to the page", handlers, { type: "progress", read: 7 });
    handle("the run to the page", handlers, { type: "exit", status: 0 });
    assert.deepEqual(heard, [["progress", 7], ["exit", 0]]);
    for (const [message, named] of [
        [{ type: "exited" }, '"exited"'],
        // Not an own handler: what every object inherits is no kind.
        [{ type: "toString" }, '"toString"'],
        [{ status: 0 }, "undefined"],
        [null, "undefined"],
    ]) {
        assert.throws(() => handle("the run to the page", handlers, message),
            new Error(`the run to the page: a message of an unknown kind, ${named}`));
    }
    assert.equal(heard.length, 2);
});
