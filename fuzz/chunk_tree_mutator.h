// A mutator for object files that knows their chunk tree: it reads any bytes
// as a tree (a wrapper mark, object-level chunks, mesh lists, their members
// and the members' chunks), tolerating every kind of damage, changes one
// thing in the tree, and writes it back with every size filled in; and now
// and then it damages the result on purpose (a wrong size, a cut, stray
// bytes), so that damaged files stay the everyday input they are.
//
// Byte mutations alone mostly break a size or an id, and the walk then stops
// at the first level; these mutations keep the walk going into the members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// LLVMFuzzerCustomMutator's contract: mutates `data` (of `size` bytes, room
// for `max_size`) in place and returns the new size. `broken`, where given,
// tells whether the sizes were broken on purpose: a damage step, or plain
// byte mutations over the whole file; otherwise every size is filled in.
// The byte mutations are libFuzzer's LLVMFuzzerMutate, which the program
// that links this provides.
size_t mutate_chunk_tree(uint8_t* data, size_t size, size_t max_size, unsigned seed, bool* broken = nullptr);

// LLVMFuzzerCustomCrossOver's contract: a subtree of the second input grafted
// into the first, written to `out`.
size_t cross_chunk_trees(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2, uint8_t* out,
                         size_t max_out_size, unsigned seed);

// The tree read from `data` and written back to `out` with every size filled
// in; returns the written size. A file whose sizes are all right comes back
// byte for byte.
size_t rewrite_chunk_tree(const uint8_t* data, size_t size, uint8_t* out, size_t max_size);

// Appends the payload the mutator makes for a new chunk of `id`: one that
// fits its layout, counts and all, drawn from `seed`.
void chunk_template(uint32_t id, unsigned seed, std::vector<uint8_t>& out);
