// A file of the program's own for bytes that an input which cannot seek will
// not give twice: unnamed from the start, or deleted at its last close, so
// that nothing is left behind, not even by a run that is killed.
#pragma once

#include "chunk_stream.h"

// Opens a new, empty temporary file for reading and writing, in $TMPDIR
// (/tmp where it is unset or empty) or, on Windows, in the folder
// GetTempPathW names; no file when none can be made there.
FileHandle open_temporary_file();
