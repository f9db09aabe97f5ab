// The samples shipped in examples/ are what the fixture builder makes today.
#include "run_dump.h"
#include "samples.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Examples, ShippedSamplesMatchTheBuilder)
{
    EXPECT_EQ(read_file(EXAMPLES_DIR "/sample.object"), sample_object())
        << "regenerate with: make_examples examples";
    EXPECT_EQ(read_file(EXAMPLES_DIR "/sample.model"), sample_model())
        << "regenerate with: make_examples examples";
}

// The text beside each sample is its whole dump, read and checked by hand
// once; it shows every line kind the programs print for a consistent file.
TEST(Examples, SamplesDumpAsTheirTextSays)
{
    Bytes object_text = read_file(EXAMPLES_DIR "/sample.object.txt");
    DumpRun object = run_program(OBJECT_DUMP_EXE, {EXAMPLES_DIR "/sample.object"});
    EXPECT_EQ(object.output, std::string(object_text.begin(), object_text.end()));
    EXPECT_EQ(object.status, 0);

    Bytes model_text = read_file(EXAMPLES_DIR "/sample.model.txt");
    DumpRun model = run_program(MODEL_DUMP_EXE, {EXAMPLES_DIR "/sample.model"});
    EXPECT_EQ(model.output, std::string(model_text.begin(), model_text.end()));
    EXPECT_EQ(model.status, 0);
}

} // namespace
