// The tests' own temporary file, linked in place of the programs': bytes in
// memory, whose reads can be made to fail partway, as a disk that fails
// while a pipe's table is read back from it. The programs themselves, run
// as processes, keep theirs.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads of the temporary file fail, as with EIO, once this many of its
// bytes have been read back; SIZE_MAX, the start value, never.
extern size_t temporary_reads_fail_after;
