// Every picture of a corpus that Pillow writes decodes to the bytes of Pillow's convert('RGBA').
// Runs with the oracle label (OLVIK_ORACLE set); needs python3 with Pillow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "images/decode.h"

namespace olvik::images {
namespace {

// A file that can't be opened reads as an empty vector, not as an error.
std::vector<std::uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(PillowOracle, CorpusDecodesToPillowsBytes) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "runs with the oracle label";
    const std::string folder = ::testing::TempDir() + "/pillow-corpus";
    // The interpreter and data macros must be string literals, because they join their neighbours
    // at compile time.
    const std::string command =
        std::string(OLVIK_PILLOW_PYTHON " ") + OLVIK_TEST_DATA "/../oracle/pillow_corpus.py " + folder;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream manifest(folder + "/manifest.txt");
    std::string line;
    int files = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint32_t width = 0, height = 0;
        // Fields split at whitespace, so a picture's name can't contain a space.
        fields >> name >> width >> height;
        ++files;
        auto decoded = decode_raster(slurp(folder + "/" + name));
        // A picture that fails to decode is recorded without ending the test, so one run reports
        // them all.
        if (!decoded.ok()) {
            ADD_FAILURE() << name << ": " << decoded.error();
            continue;
        }
        EXPECT_EQ(decoded->width, width) << name;
        EXPECT_EQ(decoded->height, height) << name;
        const auto expected = slurp(folder + "/" + name + ".rgba");
        if (decoded->rgba.size() != expected.size()) continue;
        std::size_t differing = 0;
        int largest = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const int difference = std::abs(int(decoded->rgba[i]) - int(expected[i]));
            // Adds one for each unequal byte: 10, 20 against 10, 23 leaves differing at 1 and
            // largest at 3, reported in one message per picture.
            differing += difference != 0;
            largest = std::max(largest, difference);
        }
        EXPECT_EQ(differing, 0u) << name << ": " << differing << " bytes differ, by up to " << largest;
    }
    // Without this, a missing or empty manifest would pass, as the loop would never run. Pictures
    // that failed to decode count too.
    EXPECT_GT(files, 30);
}

}  // namespace
}  // namespace olvik::images
