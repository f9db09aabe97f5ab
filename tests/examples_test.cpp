// The samples shipped in examples/ and their dumps are what make_examples
// writes today.
#include "run_dump.h"
#include "samples.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

const char rebuild_samples[] = "examples/ is not what chunk_kit/samples.h builds: regenerate it with "
                               "tools/regenerate.sh, and review its diff";
const char reprint_dumps[] = "the programs no longer print examples/*.txt: where that is meant, regenerate them with "
                             "tools/regenerate.sh, and review their diff";

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Examples, ShippedSamplesMatchTheBuilder)
{
    EXPECT_EQ(read_file(EXAMPLES_DIR "/sample.object"), sample_object()) << rebuild_samples;
    EXPECT_EQ(read_file(EXAMPLES_DIR "/sample.model"), sample_model()) << rebuild_samples;
}

// The text beside each sample is a regenerated expectation, not one written
// by hand: make_examples prints it with the programs' own code, and a person
// reviews its diff before it is committed, as with the checks LLVM's
// update_*_test_checks scripts write. This test holds the programs, run by
// their path, to the text last reviewed.
TEST(Examples, SamplesDumpAsTheirTextSays)
{
    Bytes object_text = read_file(EXAMPLES_DIR "/sample.object.txt");
    DumpRun object = run_program(object_dump_program(), {EXAMPLES_DIR "/sample.object"});
    EXPECT_EQ(object.output, std::string(object_text.begin(), object_text.end())) << reprint_dumps;
    EXPECT_EQ(object.status, 0);

    Bytes model_text = read_file(EXAMPLES_DIR "/sample.model.txt");
    DumpRun model = run_program(model_dump_program(), {EXAMPLES_DIR "/sample.model"});
    EXPECT_EQ(model.output, std::string(model_text.begin(), model_text.end())) << reprint_dumps;
    EXPECT_EQ(model.status, 0);
}

} // namespace
