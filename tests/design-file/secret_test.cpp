/*
 * Checks that secrets leave no trace in the process's memory once released, that the secret buffer
 * keeps its contents through growth, moves and copies, and that generated passphrases have the
 * right shape and evenly spread symbols. The memory test keeps its canaries XORed with a constant
 * and turns them into real secrets only inside buffers of the type under test. After those are
 * released it searches the writable mappings for the unmasked bytes. The search first has to find
 * a secret that is still held, since a scan that sees nothing would otherwise pass.
 */
#include "design-file/secret.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "design-file/container.h"
#include "design-file/passphrase.h"

namespace design_file {
namespace {

// The canaries are kept masked, so that the test's own copies never match the scan.
constexpr std::uint8_t mask = 0x5A;

// The literal given here lies in read-only data, which the scan doesn't visit; only the masked
// copy reaches writable memory.
std::vector<std::uint8_t> masked(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (char c : text) out.push_back(static_cast<std::uint8_t>(c) ^ mask);
    return out;
}

// Reserves the full size first and writes each byte straight into place, so the plain text never
// passes through an ordinary string or vector.
SecretBytes unmasked(const std::vector<std::uint8_t>& bytes) {
    SecretBytes out;
    EXPECT_TRUE(out.reserve(bytes.size()));
    out.resize_within(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) out.data()[i] = bytes[i] ^ mask;
    return out;
}

// Whether any writable mapping of this process holds the masked bytes, unmasked.
bool in_writable_memory(const std::vector<std::uint8_t>& needle) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> regions;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        // Permissions read like "rw-p"; only mappings that are both readable and writable are
        // searched.
        if (permissions.size() < 2 || permissions[0] != 'r' || permissions[1] != 'w') continue;
        if (line.find("[vvar]") != std::string::npos) continue;
        auto dash = range.find('-');
        // A range reads "begin-end" in hex without a 0x prefix, hence the explicit base 16.
        regions.emplace_back(std::stoull(range.substr(0, dash), nullptr, 16),
                             std::stoull(range.substr(dash + 1), nullptr, 16));
    }
    // Read through /proc/self/mem, which answers an unreadable page with an error rather than a fault,
    // and pass over the terabyte reservations a sanitizer's shadow memory makes.
    int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    // Reports nothing found when memory can't be read; the check on a held secret then fails, so
    // this can't pass for a clean result.
    if (mem < 0) return false;
    constexpr std::size_t chunk = 1 << 20;
    // 2^36 bytes, or 64 GiB.
    constexpr std::uintptr_t largest_region = std::uintptr_t{1} << 36;
    std::vector<std::uint8_t> buffer(chunk + needle.size());
    bool found = false;
    for (auto [begin, end] : regions) {
        if (found || end - begin > largest_region) continue;
        for (std::uintptr_t at = begin; at < end && !found; at += chunk) {
            // Reads overlap by one byte less than the needle, so a match across a chunk border is
            // still seen whole: for a 32-byte key each full read is 1 MiB + 31 bytes.
            std::size_t want = std::min<std::uintptr_t>(chunk + needle.size() - 1, end - at);
            ssize_t got = ::pread(mem, buffer.data(), want, static_cast<off_t>(at));
            // Covers a failed read, which returns -1, as well as one too short to hold the needle.
            // The cast keeps the comparison signed; as an unsigned number -1 would look huge.
            if (got < static_cast<ssize_t>(needle.size())) continue;
            // Unmasks one byte at a time during the comparison, so the search never builds the
            // plain needle in memory.
            auto unmasks = [](std::uint8_t seen, std::uint8_t kept) { return seen == (kept ^ mask); };
            found = std::search(buffer.begin(), buffer.begin() + got, needle.begin(), needle.end(), unmasks) !=
                    buffer.begin() + got;
        }
    }
    ::close(mem);
    sodium_memzero(buffer.data(), buffer.size());  // what it read may be the very bytes sought
    return found;
}

TEST(Secret, GrowthCopiesAndKeepsContents) {
    SecretBytes buffer;
    // Three bytes at a time up to 3000 make the buffer outgrow its storage, and the last three
    // bytes show that the contents came along.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(buffer.append(std::string_view("abc")));
    EXPECT_EQ(buffer.size(), 3000u);
    EXPECT_EQ(buffer.text().substr(2997), "abc");
    SecretBytes moved = std::move(buffer);
    EXPECT_EQ(moved.size(), 3000u);
    // A moved-from buffer must be empty, not merely valid.
    EXPECT_TRUE(buffer.empty());
    SecretBytes copied = moved.copy();
    EXPECT_EQ(copied.text(), moved.text());
}

// After derivation, sealing, opening and passphrase generation release their values, no passphrase,
// key or plaintext is left in the process's writable memory, nor in any error text.
TEST(Secret, NothingLeftInMemoryAfterRelease) {
    const auto passphrase = masked("canary-passphrase-7f3a9c2e51d8");
    const auto marker = masked("plaintext-marker-b64e20c9a7");
    const auto other = masked("another-canary-passphrase-0d5c");
    std::vector<std::uint8_t> key_masked, generated_masked;
    std::vector<std::string> texts;
    {
        SecretBytes held = unmasked(marker);
        ASSERT_TRUE(in_writable_memory(marker)) << "the scan finds what is still held";
    }
    // Runs derivation with one lane and with two, and looks for the key of each.
    for (std::uint8_t lanes : {1, 2}) {
        std::vector<std::uint8_t> sealed;
        {
            SecretBytes secret = unmasked(passphrase);
            auto key = FileKey::generate(secret.text(), {64, 1, lanes});
            ASSERT_TRUE(key.ok());
            // Each round adds its 32 key bytes, masked, so the vector ends with 64: the one-lane
            // key first and the two-lane key after it.
            for (std::uint8_t b : key->bytes()) key_masked.push_back(b ^ mask);
            SecretBytes data;
            // Appending the marker 2000 times makes the buffer grow repeatedly, so storage given
            // up on the way is covered by the scan too.
            for (int i = 0; i < 2000; ++i) ASSERT_TRUE(data.append(unmasked(marker).bytes()));
            std::vector<EntryView> entries = {{"document.html", data.bytes()}};
            auto file = seal_entries(entries, *key);
            ASSERT_TRUE(file.ok());
            sealed.assign(file->data(), file->data() + file->size());
        }
        {
            SecretBytes secret = unmasked(passphrase);
            auto opened = open_with_passphrase(sealed, secret.text());
            ASSERT_TRUE(opened.ok());
            ASSERT_EQ(opened->bundle.entries.size(), 1u);
            // A refused opening handles a passphrase and a derived key as well, so its traces are
            // sought like those of a successful one.
            SecretBytes wrong = unmasked(other);
            auto refused = open_with_passphrase(sealed, wrong.text());
            ASSERT_FALSE(refused.ok());
            texts.push_back(refused.error().display());
        }
    }
    {
        auto generated = generate_passphrase();
        ASSERT_TRUE(generated.ok());
        for (std::uint8_t b : generated->bytes()) generated_masked.push_back(b ^ mask);
    }
    // By now the blocks above have closed and their secret buffers are destroyed, so a match here
    // would be a copy left behind.
    EXPECT_FALSE(in_writable_memory(passphrase)) << "passphrase";
    EXPECT_FALSE(in_writable_memory(other)) << "wrong passphrase";
    EXPECT_FALSE(in_writable_memory(marker)) << "plaintext";
    EXPECT_FALSE(in_writable_memory(std::vector(key_masked.begin(), key_masked.begin() + 32))) << "key, one lane";
    EXPECT_FALSE(in_writable_memory(std::vector(key_masked.begin() + 32, key_masked.end()))) << "key, two lanes";
    EXPECT_FALSE(in_writable_memory(generated_masked)) << "generated passphrase";
    for (const auto& text : texts) {
        EXPECT_EQ(text, "this file can't be opened with that key");
    }
}

TEST(Passphrase, ShapeAndUniformSymbols) {
    // Six groups of four symbols with five hyphens make 29 characters. The class holds 31 symbols:
    // the capitals without I, L and O, and the digits 2 to 9.
    const std::regex shape("^([A-HJKMNP-Z2-9]{4}-){5}[A-HJKMNP-Z2-9]{4}$");
    std::array<int, 256> counts{};
    constexpr int passphrases = 10000;
    for (int i = 0; i < passphrases; ++i) {
        auto text = generate_passphrase();
        ASSERT_TRUE(text.ok());
        ASSERT_EQ(text->size(), 29u);
        ASSERT_TRUE(std::regex_match(text->text().begin(), text->text().end(), shape)) << i;
        for (char c : text->text())
            if (c != '-') ++counts[static_cast<std::uint8_t>(c)];
    }
    // Pearson's chi-squared over the 31 symbols: 30 degrees of freedom, 70 is beyond p = 0.00005.
    double expected = passphrases * 24.0 / 31.0, chi = 0;
    // Each symbol is expected 240000 / 31, about 7742 times. One seen 8000 times is off by 258 and
    // adds 258 * 258 / 7742, about 8.6, to the sum.
    for (char symbol : passphrase_alphabet) {
        double d = counts[static_cast<std::uint8_t>(symbol)] - expected;
        chi += d * d / expected;
    }
    EXPECT_LT(chi, 70.0);
}

}  // namespace
}  // namespace design_file
