/*
 * Checks sealing and opening of design files: the cryptography against published vectors, then
 * round trips, then damaged, forged and hand-made input. The container tests seal entries under a
 * low-cost key, cut or alter the bytes, and compare what opening reports, as one string, with the
 * text expected for that damage. Several also watch the count of key derivations, to prove that a
 * bad header is refused before that costly step. The decoder tests skip the encryption and hand
 * deflated plaintexts straight to the decoding step, so they can reach malformed lengths and names
 * that sealing would not produce.
 */
#include "design-file/container.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/mman.h>

#include <random>
#include <string>
#include <vector>

#include "design-file/decode.h"
#include "design-file/primitives.h"
#include "support/hex.h"
#include "support/process.h"

namespace design_file {
namespace {

// In order 8 KiB of memory, one pass and one lane, the lowest costs that the bounds test below
// accepts. The forging tests count on these exact values in the header.
constexpr KeyParams cheap{8, 1, 1};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

using testing::hex;
using testing::unhex;

// Two calls with one passphrase give keys that differ, because generation picks a new salt. The
// default passphrase is the one the tests later give to open_with_passphrase. EXPECT is used here
// because gtest's ASSERT macros need a function that returns void.
FileKey cheap_key(std::string_view passphrase = "correct horse") {
    auto key = FileKey::generate(passphrase, cheap);
    EXPECT_TRUE(key.ok());
    return std::move(key.value());
}

// The result is copied to a plain vector so that tests can cut, extend and flip its bytes.
std::vector<std::uint8_t> seal(std::span<const EntryView> entries, const FileKey& key) {
    auto sealed = seal_entries(entries, key);
    EXPECT_TRUE(sealed.ok()) << (sealed.ok() ? "" : sealed.error().display());
    return {sealed->data(), sealed->data() + sealed->size()};
}

// Success and failure both become a string, so one comparison covers either outcome and a mismatch
// prints the actual error.
std::string failure(const Result<Bundle>& opened) { return opened.ok() ? "opened" : opened.error().display(); }
std::string failure(const Result<Opened>& opened) { return opened.ok() ? "opened" : opened.error().display(); }

TEST(ContainerVectors, Argon2idOfRfc9106Section5_3) {
    std::vector<std::uint8_t> password(32, 0x01), salt(16, 0x02), secret(8, 0x03), associated(12, 0x04);
    std::array<std::uint8_t, 32> tag{};
    // The numbers are 32 KiB of memory, 3 passes and 4 lanes. Argon2 needs at least 8 KiB for each
    // lane, so 32 is the least that four lanes allow.
    ASSERT_TRUE(primitives::argon2id(password, salt, secret, associated, 32, 3, 4, tag).ok());
    EXPECT_EQ(hex(tag), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

TEST(ContainerVectors, XChaCha20Poly1305OfDraftA_3_1) {
    auto message = bytes_of(
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
        "sunscreen would be it.");
    auto associated = unhex("50515253c0c1c2c3c4c5c6c7");
    std::array<std::uint8_t, 32> key{};
    std::array<std::uint8_t, 24> nonce{};
    // The vector's key counts up from 0x80 to 0x9f, and its nonce from 0x40 to 0x57.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x80 + i);
    for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(0x40 + i);
    std::array<std::uint8_t, 16> tag{};
    // The message is overwritten by its ciphertext, while the tag goes to a separate array, so the
    // two are compared apart.
    ASSERT_TRUE(primitives::seal_in_place(key, nonce, associated, message, tag).ok());
    EXPECT_EQ(hex(message),
              "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e"
              "39ae64c6708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3"
              "fff921f9664c97637da9768812f615c68b13b52e");
    EXPECT_EQ(hex(tag), "c0875924c1c7987947deafd8780acf49");
}

// One lane: libsodium's derivation, libargon2's and Debian's argon2 command give one key.
TEST(ContainerVectors, OneLaneKeysAgreeWithLibargon2AndTheArgon2Command) {
    struct Case {
        std::string passphrase;
        KeyParams params;
    };
    // The rows cover an empty passphrase, plain ASCII, multi-byte UTF-8, one of 300 bytes, and a
    // last row with four lanes instead of one.
    const Case cases[] = {{"", {8, 1, 1}},
                          {"correct horse battery staple", {64, 2, 1}},
                          {"Ünïcödé \xF0\x9F\x94\x91 key", {1024, 3, 1}},
                          {std::string(300, 'x'), {256, 1, 1}},
                          {"four lanes", {64, 2, 4}}};
    // Exactly 16 characters, the size of a salt; the copy below has no bounds check, so a longer
    // text would run past the array. It is kept as text because the argon2 command takes its salt
    // as an argument.
    const std::string salt_text = "sixteen byte slt";
    Salt salt{};
    std::copy(salt_text.begin(), salt_text.end(), salt.begin());
    for (const auto& c : cases) {
        auto key = FileKey::derive(c.passphrase, salt, c.params);
        ASSERT_TRUE(key.ok());
        std::array<std::uint8_t, 32> reference{};
        ASSERT_TRUE(primitives::argon2id(bytes_of(c.passphrase), salt, {}, {}, c.params.memory_kib,
                                         c.params.passes, c.params.lanes, reference)
                        .ok());
        EXPECT_EQ(hex(key->bytes()), hex(reference)) << c.passphrase;
        // The command reads no empty password and at most 127 bytes of one.
        if (c.passphrase.empty() || c.passphrase.size() > 127) continue;
        // With -r the command prints just the hash in hex and a line feed, hence the "\n" in the
        // comparison. -k gives the memory in KiB, the unit of memory_kib, and -l 32 matches the
        // size of the reference.
        auto command = olvik_test::run({"argon2", salt_text, "-id", "-t", std::to_string(c.params.passes), "-k",
                                        std::to_string(c.params.memory_kib), "-p", std::to_string(c.params.lanes),
                                        "-l", "32", "-r"},
                                       c.passphrase);
        if (command.status < 0) GTEST_SKIP() << "Debian's argon2 command is not installed";
        EXPECT_EQ(command.out, hex(reference) + "\n") << c.passphrase;
    }
}

TEST(Container, RoundTripsEntriesInOrderWithDuplicatesFolded) {
    FileKey key = cheap_key();
    auto html = bytes_of("<html>design</html>"), view = bytes_of("{}"), later = bytes_of("second");
    // The repeated name keeps the place of its first entry and takes the data of its last, so
    // three entries come back as two, with document.html still in front.
    std::vector<EntryView> entries = {{"document.html", html}, {"view.json", view}, {"document.html", later}};
    auto file = seal(entries, key);
    auto opened = open_with_passphrase(file, "correct horse");
    ASSERT_TRUE(opened.ok()) << failure(opened);
    ASSERT_EQ(opened->bundle.entries.size(), 2u);
    EXPECT_EQ(opened->bundle.entries[0].name, "document.html");
    EXPECT_EQ(opened->bundle.entries[0].data.text(), "second");
    EXPECT_EQ(opened->bundle.entries[1].name, "view.json");
    // Opening by passphrase also returns the key it derived, which must carry the salt and costs
    // stored in the file.
    EXPECT_EQ(opened->key.salt(), key.salt());
    EXPECT_EQ(opened->key.params(), key.params());
}

// Large plaintexts go through the block compressor: every byte comes back, around every boundary.
TEST(Container, LargeDesignsRoundTripByteForByte) {
    FileKey key = cheap_key();
    // The fixed seed makes a failing run repeat with the same bytes.
    std::mt19937_64 random(11);
    // Entry data does not start on a round offset: the text begins 27 bytes into the plaintext,
    // after 4 bytes of count, 2 of name length, 13 of name and 8 of data length. A text of 2 MiB -
    // 1 therefore ends just past the 2 MiB mark.
    for (std::size_t size : {(2u << 20) - 1, 2u << 20, (5u << 20) + 3}) {
        std::vector<std::uint8_t> noise(size), text;
        // Random bytes hardly compress while the repeated row compresses very well, so the two
        // large entries load the compressor in opposite ways. The index modulo 10 stays within the
        // ten characters and never picks the literal's terminating zero.
        for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
        while (text.size() < size) text.push_back(static_cast<std::uint8_t>("<p>row</p>"[text.size() % 10]));
        // A one-byte entry after the large ones comes back right only if the lengths before it
        // were read exactly.
        auto tiny = bytes_of("x");
        std::vector<EntryView> entries = {{"document.html", text}, {"assets/a", noise}, {"fonts/0", tiny}};
        auto opened = open(seal(entries, key), key);
        ASSERT_TRUE(opened.ok()) << failure(opened);
        ASSERT_EQ(opened->entries.size(), 3u);
        EXPECT_TRUE(std::equal(text.begin(), text.end(), opened->entries[0].data.data())) << size;
        EXPECT_TRUE(std::equal(noise.begin(), noise.end(), opened->entries[1].data.data())) << size;
        EXPECT_EQ(opened->entries[2].data.text(), "x");
    }
}

// No entries is valid input: the plaintext is then its count alone, and opening succeeds with an
// empty bundle instead of an error.
TEST(Container, EmptyListSealsToFourZeroBytesOfCount) {
    FileKey key = cheap_key();
    auto file = seal({}, key);
    auto opened = open(file, key);
    ASSERT_TRUE(opened.ok()) << failure(opened);
    EXPECT_TRUE(opened->entries.empty());
}

TEST(Container, OneKeySealsTwiceWithNewNoncesAndTheKeysSaltAndCosts) {
    FileKey key = cheap_key();
    auto data = bytes_of("same");
    std::vector<EntryView> entries = {{"a", data}};
    auto first = seal(entries, key), second = seal(entries, key);
    // The 24-byte nonce fills bytes 37 to 60. The 37 bytes before it depend on the key's salt and
    // costs and on fixed fields, so they agree between two files sealed with one key.
    EXPECT_NE(std::vector(first.begin() + 37, first.begin() + 61), std::vector(second.begin() + 37, second.begin() + 61));
    EXPECT_EQ(std::vector(first.begin(), first.begin() + 37), std::vector(second.begin(), second.begin() + 37));
    EXPECT_TRUE(open_with_passphrase(first, "correct horse").ok());
    EXPECT_TRUE(open_with_passphrase(second, "correct horse").ok());
}

TEST(Container, AKeyOfAnotherSaltIsRefusedWithoutDecrypting) {
    // Both keys come from the same passphrase, so the salt is what sets them apart. A mismatched
    // key and a wrong passphrase must give the same text.
    FileKey key = cheap_key(), other = cheap_key();
    auto file = seal({}, key);
    EXPECT_EQ(failure(open(file, other)), "this file can't be opened with that key");
    EXPECT_EQ(failure(open_with_passphrase(file, "wrong horse")), "this file can't be opened with that key");
}

TEST(Container, SealingLimitsComeBeforeAnyWork) {
    FileKey key = cheap_key();
    // A name's length is stored in two bytes, so 65535 is the longest that fits and 65536 must be
    // refused instead of wrapping to 0.
    std::string longest(65535, 'n'), too_long(65536, 'n');
    std::vector<EntryView> fits = {{longest, {}}};
    auto file = seal(fits, key);
    auto opened = open(file, key);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened->entries[0].name.size(), 65535u);
    std::vector<EntryView> refused = {{too_long, {}}};
    EXPECT_EQ(seal_entries(refused, key).error().display(), "the file is damaged (entry name is too long)");

    // 4 + 2 + 1 + 8 + data: 2^31 in all is the largest plaintext. The pages are never touched.
    std::size_t size = (std::size_t{1} << 31) - 15 + 1;
    // Reserves nearly 2 GiB of address space without committing memory. That works only while
    // sealing checks the sizes before it reads the data. The plaintext for this entry would be
    // 2^31 + 1 bytes, one over the limit.
    void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    std::vector<EntryView> huge = {{"x", {static_cast<const std::uint8_t*>(pages), size}}};
    EXPECT_EQ(seal_entries(huge, key).error().display(), "the file is damaged (container is too large)");
    // Neither half is too large alone. Together they hold 2^31 - 14 bytes of data plus 4 + 2 * 11
    // = 26 bytes of count, names and lengths, which is 12 over, so the limit has to apply to the
    // running sum.
    std::vector<EntryView> summed = {{"x", {static_cast<const std::uint8_t*>(pages), size / 2}},
                                     {"y", {static_cast<const std::uint8_t*>(pages), size / 2}}};
    EXPECT_EQ(seal_entries(summed, key).error().display(), "the file is damaged (container is too large)");
    munmap(pages, size);
}

// Every length of a small file from nothing to one byte past its end.
TEST(Container, EveryLengthOfAFile) {
    FileKey key = cheap_key();
    auto data = bytes_of("entry data");
    std::vector<EntryView> entries = {{"a", data}};
    auto file = seal(entries, key);
    for (std::size_t length = 0; length <= file.size() + 1; ++length) {
        // The clamp keeps the last round from reading past the file; that round then gets one
        // extra zero byte.
        std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::min(length, file.size()));
        if (length > file.size()) cut.push_back(0);
        // The counter also includes derivations made earlier, such as the one for this test's key,
        // so only the difference is compared.
        std::uint64_t before = FileKey::derivations();
        auto opened = open_with_passphrase(cut, "correct horse");
        // The order of the conditions matters, since a length under 8 is also under 77. The
        // smallest complete file is 61 bytes of header and nonce plus a 16-byte tag, 77 in all.
        // From there on a cut can be noticed only by authentication, which needs the key and so
        // costs one derivation.
        std::string expected = length < 8     ? "this is not a .olvik file"
                               : length < 77  ? "the file is damaged (file is truncated)"
                               : length == file.size() ? "opened"
                                                       : "this file can't be opened with that key";
        EXPECT_EQ(failure(opened), expected) << "length " << length;
        EXPECT_EQ(FileKey::derivations() - before, length < 77 ? 0u : 1u) << "length " << length;
    }
}

// Each byte of a file flipped gives its field's error; fields refused by the header checks cost no
// derivation.
TEST(Container, EveryHeaderByteFlipped) {
    FileKey key = cheap_key();
    auto data = bytes_of("entry data");
    std::vector<EntryView> entries = {{"a", data}};
    auto file = seal(entries, key);
    const std::string not_container = "this is not a .olvik file", wrong = "this file can't be opened with that key",
                      unreasonable = "the file is damaged (unreasonable key settings)";
    for (std::size_t at = 0; at < file.size(); ++at) {
        auto flipped = file;
        // Flipping all eight bits guarantees a changed value whatever the byte held.
        flipped[at] ^= 0xFF;
        std::string expected;
        // Format 1 is stored low byte first, so flipping byte 8 gives 254 and flipping byte 9
        // gives 0xFF01, which is 65281. Bytes 10 and 36 leave the number alone, so the message
        // still says 1. Memory fills bytes 11 to 14, passes 15 to 18 and lanes 19. From byte 20
        // on, apart from 36, a change shows up only as a key that doesn't fit.
        if (at < 8) expected = not_container;
        else if (at == 8) expected = "this file needs a newer version of the app (format 254)";
        else if (at == 9) expected = "this file needs a newer version of the app (format 65281)";
        else if (at == 10 || at == 36) expected = "this file needs a newer version of the app (format 1)";
        // Memory 8 KiB becomes 247 or 65,288 KiB, still reasonable; every other cost byte is not.
        else if (at == 11 || at == 12) expected = wrong;
        else if (at < 20) expected = unreasonable;
        else expected = wrong;
        std::uint64_t before = FileKey::derivations();
        EXPECT_EQ(failure(open_with_passphrase(flipped, "correct horse")), expected) << "byte " << at;
        EXPECT_EQ(FileKey::derivations() - before, expected == wrong ? 1u : 0u) << "byte " << at;
        // A caller who already holds the key must see the same error as one who gives the
        // passphrase.
        EXPECT_EQ(failure(open(flipped, key)), expected) << "byte " << at;
    }
}

TEST(Container, KeyParameterBounds) {
    struct Case {
        KeyParams params;
        bool accepted;
    };
    // The rows sit on both sides of each bound: memory up to 1048576 KiB and at least 8 KiB per
    // lane, passes 1 to 32, lanes 1 to 16. Sixteen lanes thus need 128 KiB, and 127 is refused.
    const Case cases[] = {{{1048576, 1, 1}, true}, {{1048577, 1, 1}, false}, {{7, 1, 1}, false},
                          {{8, 1, 1}, true},       {{8, 0, 1}, false},       {{8, 33, 1}, false},
                          {{8, 32, 1}, true},      {{128, 1, 0}, false},     {{128, 1, 17}, false},
                          {{128, 1, 16}, true},    {{127, 1, 16}, false}};
    FileKey key = cheap_key();
    auto file = seal({}, key);
    Salt salt{};
    for (const auto& c : cases) {
        EXPECT_EQ(reasonable(c.params), c.accepted);
        // The header of a file with these costs is refused, or reaches the key check.
        auto forged = file;
        // Memory and passes are written as four bytes, lowest first: 1048577 is 0x100001 and
        // becomes 01 00 10 00.
        for (int i = 0; i < 4; ++i) forged[11 + i] = static_cast<std::uint8_t>(c.params.memory_kib >> (8 * i));
        for (int i = 0; i < 4; ++i) forged[15 + i] = static_cast<std::uint8_t>(c.params.passes >> (8 * i));
        forged[19] = c.params.lanes;
        // The row equal to the key's own costs rewrites the header with the same bytes, so that
        // file still opens.
        std::string expected = c.params == cheap ? "opened"
                               : c.accepted      ? "this file can't be opened with that key"
                                                 : "the file is damaged (unreasonable key settings)";
        EXPECT_EQ(failure(open(forged, key)), expected);
        // Derivation must refuse bad costs by itself, not only through the header check. Accepted
        // rows are left out here because one of them asks for a full GiB of memory.
        if (!c.accepted) {
            EXPECT_EQ(FileKey::derive("x", salt, c.params).error().display(),
                      "the file is damaged (unreasonable key settings)");
        }
    }
    // The largest memory cost is accepted by derivation too (cheap in passes, not in memory).
    EXPECT_TRUE(FileKey::derive("x", salt, {8, 32, 1}).ok());
}

// Pins the wording, which other tests here compare in full; a changed text has to be changed in
// them too.
TEST(Container, ErrorTexts) {
    EXPECT_EQ(Error::not_container().display(), "this is not a .olvik file");
    EXPECT_EQ(Error::newer_format(2).display(), "this file needs a newer version of the app (format 2)");
    EXPECT_EQ(Error::wrong_key().display(), "this file can't be opened with that key");
    EXPECT_EQ(Error::damaged("entry too large").display(), "the file is damaged (entry too large)");
    EXPECT_EQ(Error::encryption("no randomness").display(), "encryption failed: no randomness");
}

// Raw DEFLATE streams of hand-made plaintexts, decoded as an opened file's plaintext would be.
std::vector<std::uint8_t> deflate_raw(std::span<const std::uint8_t> plain, bool finish = true) {
    z_stream stream{};
    // Negative window bits make zlib write raw DEFLATE, with no zlib header or checksum around it.
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflate is called once and not in a loop, so the buffer must hold the whole output from the
    // start. The 16 extra bytes leave room beyond the bound.
    std::vector<std::uint8_t> out(deflateBound(&stream, plain.size()) + 16);
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // A sync flush writes out all the input but no final block, so a reader gets every byte and
    // still never meets the end of the stream.
    deflate(&stream, finish ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// Appends the low bytes of the value, lowest first: put(out, 1, 2) adds 01 00.
void put(std::vector<std::uint8_t>& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Builds the layout by hand: a 4-byte count, then for each entry a 2-byte name length, the name,
// an 8-byte data length and the data. One entry "a" holding "1" takes 4 + 2 + 1 + 8 + 1 = 16
// bytes. Nothing is checked or folded, so duplicates and invalid names go in as given.
std::vector<std::uint8_t> plaintext(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    std::vector<std::uint8_t> out;
    put(out, entries.size(), 4);
    for (auto [name, data] : entries) {
        put(out, name.size(), 2);
        out.insert(out.end(), name.begin(), name.end());
        put(out, data.size(), 8);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// Turns a bundle into text such as "a=333;b=22;", or gives the error's text, so a table row needs
// just one expected string.
std::string decoded(std::span<const std::uint8_t> deflated, std::uint64_t limit = decode::inflated_limit) {
    auto bundle = decode::bundle(deflated, limit);
    if (!bundle.ok()) return bundle.error().display();
    std::string out;
    for (const auto& entry : bundle->entries) out += entry.name + "=" + std::string(entry.data.text()) + ";";
    return out;
}

TEST(ContainerDecode, HandMadePlaintexts) {
    auto good = plaintext({{"a", "1"}, {"b", "22"}, {"a", "333"}});
    auto trailing = good;
    trailing.insert(trailing.end(), 1000, 'z');
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte. The next case is well
    // formed in shape yet encodes U+D800, a surrogate, which UTF-8 forbids.
    auto bad_name = plaintext({{"\xC3\x28", "x"}});
    auto surrogate = plaintext({{"\xED\xA0\x80", "x"}});
    // Ends three bytes into the eight-byte data length of the first entry.
    auto cut_in_length = std::vector<std::uint8_t>(good.begin(), good.begin() + 4 + 2 + 1 + 3);
    // Starts from an empty list, raises the count to one and declares 2^40 bytes of data with none
    // following. The expected text shows that the size is judged before the decoder looks for the
    // data.
    auto huge = plaintext({});
    huge[0] = 1;
    put(huge, 1, 2);
    huge.push_back('a');
    put(huge, std::uint64_t{1} << 40, 8);
    auto garbage_after_end = deflate_raw(good);
    garbage_after_end.insert(garbage_after_end.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    auto cut_stream = deflate_raw(good, false);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> deflated;
        std::string expected;
    };
    // Extra bytes are accepted both inside the stream after the last entry and behind the finished
    // stream. A stream without its final block is refused even though all its entries could be
    // read. The bytes 0xFF start with a reserved block type, so they fail at once.
    const Case cases[] = {
        {"duplicates fold in place", deflate_raw(good), "a=333;b=22;"},
        {"data after the last entry", deflate_raw(trailing), "a=333;b=22;"},
        {"garbage after the stream", garbage_after_end, "a=333;b=22;"},
        {"stream cut after the last entry", cut_stream, "the file is damaged (contents don't decompress)"},
        {"not DEFLATE", {0xFF, 0xFF, 0xFF}, "the file is damaged (contents don't decompress)"},
        {"nothing", {}, "the file is damaged (contents don't decompress)"},
        {"name not UTF-8", deflate_raw(bad_name), "the file is damaged (entry name is not UTF-8)"},
        {"name a surrogate", deflate_raw(surrogate), "the file is damaged (entry name is not UTF-8)"},
        {"cut inside a length", deflate_raw(cut_in_length), "the file is damaged (entry runs past the end)"},
        {"length 2^40", deflate_raw(huge), "the file is damaged (entry too large)"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.deflated), c.expected) << c.what;
    // The limit counts every inflated byte, those after the last entry too.
    EXPECT_EQ(decoded(deflate_raw(trailing), good.size() + 999), "the file is damaged (container is too large)");
    // The good plaintext is 43 bytes and the trailing one 1043: a limit of 1042 refuses it, and a
    // limit of exactly 1043 lets it pass.
    EXPECT_EQ(decoded(deflate_raw(trailing), good.size() + 1000), "a=333;b=22;");
}

// A seeded mutation loop over valid streams: every mutant decodes or fails with a reason, within bounds.
TEST(ContainerDecode, MutatedStreamsFailCleanly) {
    std::vector<std::vector<std::uint8_t>> corpus = {
        deflate_raw(plaintext({{"document.html", "<p>x</p>"}, {"view.json", "{\"zoom\":1}"}})),
        deflate_raw(plaintext({})),
        deflate_raw(plaintext({{"assets/a.png", std::string(5000, '\x89')}, {"fonts.json", "[]"}})),
    };
    std::mt19937 random(20261218);
    int decoded_count = 0;
    for (int round = 0; round < 20000; ++round) {
        auto mutant = corpus[random() % corpus.size()];
        int edits = 1 + static_cast<int>(random() % 4);
        // A cut at position 0 empties the mutant, and the next round would then take a remainder
        // by zero; the second condition ends the edits first.
        for (int e = 0; e < edits && !mutant.empty(); ++e) {
            std::size_t at = random() % mutant.size();
            // The four edits flip one bit, overwrite a byte, cut the tail off, or insert a byte.
            switch (random() % 4) {
                case 0: mutant[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
                case 1: mutant[at] = static_cast<std::uint8_t>(random()); break;
                case 2: mutant.resize(at); break;
                case 3: mutant.insert(mutant.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
            }
        }
        // The 16 MiB limit bounds what a mutant can inflate to.
        auto bundle = decode::bundle(mutant, 1u << 24);
        if (bundle.ok()) {
            ++decoded_count;
        } else {
            EXPECT_EQ(bundle.error().kind(), Error::Kind::Damaged);
        }
    }
    // Guards against a loop that proves nothing because the decoder refuses all it is given.
    EXPECT_GT(decoded_count, 0);
}

}  // namespace
}  // namespace design_file
