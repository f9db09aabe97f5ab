/*
 * Hands the command line to run_dumper with the model walk and its parser name.
 */
#include "console_main.h"
#include "model_walk.h"

int main(int argc, char** argv) { return run_dumper(argc, argv, model_parser, walk_model_file); }
