// The samples shipped in examples/ are what the fixture builder makes today.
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

} // namespace
