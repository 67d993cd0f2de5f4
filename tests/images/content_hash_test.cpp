/*
 * Checks hash_of against a real Python: fixed and generated texts go to a file, one per line,
 * Python prints the hash of each line with the byte 0xFF appended, and the numbers are compared in
 * file order.
 */
#include "images/content_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace olvik::images {
namespace {

// CPython 3.11 and later hash bytes with SipHash-1-3; PYTHONHASHSEED=0 makes both keys zero.
TEST(HashOf, EqualsCPythonsBytesHashWithSeedZero) {
    std::mt19937 random(11);
    // With the appended byte, the digit strings are 8 and 9 bytes long, on either side of
    // SipHash's 8-byte block.
    std::vector<std::string> texts = {"", "a", "1234567", "12345678", "linear-gradient(red, blue)"};
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 300, ' ');
        // Only codes 32 to 126, so no text contains the newline that separates them.
        for (char& c : text) c = static_cast<char>(' ' + random() % 95);
        texts.push_back(text);
    }
    const std::string path = ::testing::TempDir() + "/hash-texts.txt";
    FILE* out = std::fopen(path.c_str(), "w");
    for (const auto& text : texts) std::fprintf(out, "%s\n", text.c_str());
    std::fclose(out);
    const std::string command = "PYTHONHASHSEED=0 " OLVIK_PILLOW_PYTHON
                                " -c \"import sys\n"
                                "for line in open(sys.argv[1], encoding='ascii').read().split('\\n')[:-1]: "
                                "print(hash(line.encode() + b'\\xff') % 2**64)\" " +
                                path;
    FILE* python = popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    std::size_t compared = 0;
    unsigned long long expected = 0;
    while (std::fscanf(python, "%llu", &expected) == 1) {
        ASSERT_LT(compared, texts.size());
        EXPECT_EQ(hash_of(texts[compared]), expected) << texts[compared];
        ++compared;
    }
    pclose(python);
    // Catches Python stopping early, which merely ends the loop.
    EXPECT_EQ(compared, texts.size());
}

}  // namespace
}  // namespace olvik::images
