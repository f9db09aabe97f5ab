// Every buffer size of the programs, in one place. A build with
// DUMPERS_SMALL_BUFFERS (the small-buffers preset) shrinks each to tens or
// hundreds of bytes, so that inputs of a few hundred bytes cross every
// buffer's edge in the tests and the fuzz targets; what the programs print is
// the same byte for byte.
#pragma once

#include <cstddef>

#ifndef DUMPERS_SMALL_BUFFERS

// The input's stream buffer: a header or a small payload takes one read
// where a 4 KiB buffer (glibc's and Windows' default) takes sixteen.
constexpr size_t input_buffer_size = size_t{1} << 16;

// Bytes passed over by one read of a skip.
constexpr size_t skip_block = size_t{1} << 20;

// A payload's window, through which its fields are decoded.
constexpr size_t window_size = size_t{1} << 16;

// Entries of a vertex-map table read from each of its two places at a time:
// 512 KiB of pairs and 256 KiB of values, so that a seek costs little beside
// the bytes it reads.
constexpr size_t table_run = size_t{1} << 16;

// The writer's blocks: a pipe's default capacity, which took the fewest
// system calls in measurements through a pipe and to a file; where standard
// output is a pipe whose capacity can be raised (Linux), it is asked for
// `largest_output_block`, and blocks are as large as what it grants.
constexpr size_t output_block = size_t{1} << 16;
constexpr size_t largest_output_block = size_t{1} << 20;

// Room past the writer's block, so that a whole line starts whenever the
// block is not yet full and is written without a check per field.
constexpr size_t line_room = 1024;

#else

constexpr size_t input_buffer_size = 64;
constexpr size_t skip_block = 64;
constexpr size_t window_size = 128;
constexpr size_t table_run = 4;
constexpr size_t output_block = 32;
constexpr size_t largest_output_block = 64;
constexpr size_t line_room = 32;

#endif

// The most a case decodes in place at once: the largest record (a 25-byte
// vertex-map reference) with room to spare. Not a buffer: the layouts fix it.
constexpr size_t max_record = 64;

// The rules that tie them.
static_assert(max_record <= window_size, "a record is decoded inside the window");
static_assert(table_run > 0, "a run holds an entry");
static_assert(output_block <= largest_output_block, "the granted block lies between the two");
static_assert(line_room <= output_block, "a line's spill past one block is kept for the next, which it fits");
