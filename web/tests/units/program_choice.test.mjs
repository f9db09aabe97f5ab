// The program the page runs on a file, and the reason it gives: the
// extension where it says, else the first chunk id, an object's being the
// wrapper, one of the object-level block or one of the mesh block.
import test from "node:test";
import assert from "node:assert/strict";
import { programFor } from "../../run/program_choice.js";

test("the program for a file, and the reason the page gives", () => {
    const cases = [
        // name, first id, readable, Program list: program, reason
        ["a.object", 1, true, "auto", "object_dump", "by its extension"],
        ["A.MODEL", 0x7777, true, "auto", "model_dump", "by its extension"],
        ["a.object", 0x7777, true, "model_dump", "model_dump", "as chosen in the Program list"],
        ["wrapped", 0x7777, true, "auto", "object_dump", "by its first chunk, 0x7777"],
        ["version", 0x0900, true, "auto", "object_dump", "by its first chunk, 0x0900"],
        ["flags", 0x0903, true, "auto", "object_dump", "by its first chunk, 0x0903"],
        ["meshes", 0x0910, true, "auto", "object_dump", "by its first chunk, 0x0910"],
        ["userdata", 0x0912, true, "auto", "object_dump", "by its first chunk, 0x0912"],
        ["last of the block", 0x09ff, true, "auto", "object_dump", "by its first chunk, 0x09FF"],
        ["model", 0x0001, true, "auto", "model_dump", "by its first chunk, 0x0001"],
        ["child list", 0x0009, true, "auto", "model_dump", "by its first chunk, 0x0009"],
        ["mesh version", 0x1000, true, "auto", "object_dump", "by its first chunk, 0x1000"],
        ["mesh faces", 0x1006, true, "auto", "object_dump", "by its first chunk, 0x1006"],
        ["mesh SG elements", 0x1013, true, "auto", "object_dump", "by its first chunk, 0x1013"],
        ["last of the mesh block", 0x1fff, true, "auto", "object_dump", "by its first chunk, 0x1FFF"],
        ["below the mesh block", 0x0fff, true, "auto", "model_dump", "by its first chunk, 0x0FFF"],
        ["past the mesh block", 0x2000, true, "auto", "model_dump", "by its first chunk, 0x2000"],
        ["mesh id, high bits", 0x00011000, true, "auto", "model_dump", "by its first chunk, 0x11000"],
        ["mesh id, top bit", 0x80001000, true, "auto", "model_dump", "by its first chunk, 0x80001000"],
        ["high bits", 0x10000912, true, "auto", "model_dump", "by its first chunk, 0x10000912"],
        ["short", null, true, "auto", "object_dump", "as the file is shorter than a chunk id"],
        ["folder", null, false, "auto", "object_dump", "as the file cannot be read"],
    ];
    for (const [name, id, readable, chosen, program, reason] of cases)
        assert.deepEqual(programFor(name, id, readable, chosen), { program, reason }, name);
});
