// The content hash: SipHash-1-3 under zero keys, checked against CPython's bytes hash (SipHash-1-3 under
// the zero key when PYTHONHASHSEED=0), whatever way the bytes are fed.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/hash.h"

namespace design_core {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SipHasher13, MatchesReferenceValuesWhateverTheWriteSplit) {
    const struct {
        std::string_view input;
        std::uint64_t hash;
    } cases[] = {{"a", 0x407448d2b89b1813ull},
                 {"abcdefg", 0x6db12aae9070f506ull},
                 {"abcdefgh", 0x3f7b849c0b8e35eaull},
                 {"0123456789abcdef0", 0xf738bb4f30801228ull}};
    for (const auto& c : cases) {
        EXPECT_EQ(siphash13(bytes_of(c.input)), c.hash) << c.input;
        for (std::size_t split = 0; split <= c.input.size(); ++split) {
            SipHasher13 hasher;
            hasher.write(bytes_of(c.input.substr(0, split)));
            hasher.write(bytes_of(c.input.substr(split)));
            EXPECT_EQ(hasher.finish(), c.hash) << c.input << " split at " << split;
        }
    }
}

// A byte string is hashed after its length:
//   PYTHONHASHSEED=0 python3 -c "import struct; print(hex(hash(struct.pack('<Q',3)+b'abc') % 2**64))"
TEST(SipHasher13, ByteStringsAfterTheirLengthTextsBeforeAnEndMarker) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(hash_bytes(abc), 0x4aa3e4b34416e6c9ULL);
    EXPECT_EQ(hash_bytes({}), 0xbd60acb658c79e45ULL);
    EXPECT_EQ(hash_of("abc"), 0xef09e0f4895a251dULL);
    EXPECT_EQ(hash_of(""), 0x30406ea523c53defULL);
    // Fed in pieces, the same.
    SipHasher13 pieces;
    pieces.write_u64(3);
    pieces.write({abc, 1});
    pieces.write({abc + 1, 2});
    EXPECT_EQ(pieces.finish(), 0x4aa3e4b34416e6c9ULL);
}

// The image caches' keys: `hash_of` of a text equals CPython's hash of its bytes and b"\xff".
TEST(HashOf, EqualsCPythonsBytesHashWithSeedZero) {
    std::mt19937 random(11);
    std::vector<std::string> texts = {"", "a", "1234567", "12345678", "linear-gradient(red, blue)"};
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 300, ' ');
        for (char& c : text) c = static_cast<char>(' ' + random() % 95);
        texts.push_back(text);
    }
    const std::string path = ::testing::TempDir() + "/hash-texts.txt";
    FILE* out = std::fopen(path.c_str(), "w");
    for (const auto& text : texts) std::fprintf(out, "%s\n", text.c_str());
    std::fclose(out);
    const std::string command = "PYTHONHASHSEED=0 " OLVIK_PYTHON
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
    EXPECT_EQ(compared, texts.size());
}

}  // namespace
}  // namespace design_core
