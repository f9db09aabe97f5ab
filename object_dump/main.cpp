/*
 * Hands the command line to run_dumper with the object walk and its parser name.
 */
#include "chunk_decoder.h"
#include "console_main.h"
#include "object_walk.h"

int main(int argc, char** argv) { return run_dumper(argc, argv, object_parser, walk_object_file); }
