// Files written by an independent reader and writer (tests/design-file/oracle/olvik.py: PyCryptodome's
// XChaCha20-Poly1305, argon2-cffi, zlib) open here with the same names and SHA-256, and ours open there.
// Run with OLVIK_ORACLE=1 (CTest label "oracle").
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "design-file/container.h"
#include "support/process.h"

namespace design_file {
namespace {

namespace fs = std::filesystem;

// An absolute path, so the interpreter found does not depend on PATH.
const std::string python = "/usr/bin/python3";
const std::string script = OLVIK_FILE_ORACLE_SCRIPT;
// The last character is the two UTF-8 bytes of é. Both sides must derive the key from exactly
// these bytes, so a different encoding on either side would make the files fail to open.
const std::string passphrase = "oracle pass \xC3\xA9";

// Gives a test a scratch directory and the helpers to run the oracle on files in it. The directory
// name carries the process id, so parallel test processes don't overwrite one another's files.
// Tests within one process reuse the name in turn, since TearDown removes the directory.
class ContainerOracle : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from here, so the test body doesn't run and dir_ stays empty.
        if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
        dir_ = fs::temp_directory_path() / ("olvik-oracle-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp; the check keeps remove_all away from a path
        // that was never set.
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    std::string path(const std::string& name) { return (dir_ / name).string(); }

    // Returns the full path so a call can stand directly inside an oracle argument. The temporary
    // stream is closed at the end of its statement, so the bytes are on disk before the path is
    // handed out.
    std::string write(const std::string& name, std::string_view bytes) {
        std::ofstream(path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    // A file that can't be opened yields an empty vector, not an error; the failure then shows up
    // when the container is opened.
    std::vector<std::uint8_t> read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Takes the arguments by value because it puts the interpreter and script in front of them.
    // The passphrase travels separately from the argument list.
    olvik_test::Ran oracle(std::vector<std::string> args) {
        args.insert(args.begin(), {python, script});
        return olvik_test::run(args, passphrase);
    }

    // What the oracle's `open` prints: name, size and SHA-256 per entry.
    static std::string listing(const Bundle& bundle) {
        // Lines follow the bundle's order, so comparing listings checks entry order as well as
        // content.
        std::string out;
        for (const auto& entry : bundle.entries) {
            std::uint8_t digest[crypto_hash_sha256_BYTES];
            crypto_hash_sha256(digest, entry.data.data(), entry.data.size());
            // Two hex digits for each digest byte plus the terminating NUL: 2 * 32 + 1 = 65.
            char hex[2 * sizeof digest + 1];
            sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
            out += entry.name + "\t" + std::to_string(entry.data.size()) + "\t" + hex + "\n";
        }
        return out;
    }

    // Folds success and failure into one string, so a caller can compare either outcome with a
    // single expected text. An empty bundle gives an empty string.
    std::string opened_here(const std::string& file) {
        auto opened = open_with_passphrase(read(file), passphrase);
        return opened.ok() ? listing(opened->bundle) : opened.error().display();
    }

    fs::path dir_;
};

TEST_F(ContainerOracle, TheirFilesOpenHere) {
    std::string random_bytes(300000, '\0');
    randombytes_buf(random_bytes.data(), random_bytes.size());
    auto html = write("html", "<!--olvik--><html><body><div data-x=\"1\">Design</div></body></html>");
    auto noise = write("noise", random_bytes);
    auto view = write("view", "{\"zoom\":1.5}");
    // 65535 is the largest length that fits the two-byte name length field.
    std::string long_name(65535, 'n');
    struct Case {
        std::string costs;
        std::vector<std::string> entries;
        // Names in order with a comma after each, so an empty bundle is the empty string.
        std::string expected_names;
    };
    // The fifth case repeats a name: "a", "b", "a" must come back as "a,b,", one entry per name,
    // at the place of its first appearance. Which data survived is settled by the listing
    // comparison below.
    const Case cases[] = {
        {"64,1,1", {"document.html=" + html, "assets/noise.bin=" + noise}, "document.html,assets/noise.bin,"},
        {"64,2,4", {"view.json=" + view, "document.html=" + html}, "view.json,document.html,"},
        {"128,1,16", {"document.html=" + html}, "document.html,"},
        {"8,1,1", {}, ""},
        {"8,1,1", {"a=" + html, "b=" + view, "a=" + noise}, "a,b,"},
        {"8,1,1", {long_name + "=" + view}, long_name + ","},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"seal", path("theirs.olvik"), c.costs};
        args.insert(args.end(), c.entries.begin(), c.entries.end());
        ASSERT_EQ(oracle(args).status, 0) << c.costs;
        auto opened = open_with_passphrase(read(path("theirs.olvik")), passphrase);
        ASSERT_TRUE(opened.ok()) << c.costs << ": " << opened.error().display();
        std::string names;
        for (const auto& entry : opened->bundle.entries) names += entry.name + ",";
        EXPECT_EQ(names, c.expected_names);
        auto listed = oracle({"open", path("theirs.olvik")});
        ASSERT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listing(opened->bundle), listed.out) << c.costs;
        // The reader was given no costs, so the lane count must come from the file. The text after
        // the last comma is the expected value: "64,2,4" gives 4.
        EXPECT_EQ(opened->key.params().lanes, std::stoi(c.costs.substr(c.costs.rfind(',') + 1)));
    }
}

TEST_F(ContainerOracle, OurFilesOpenThere) {
    std::string random_bytes(200000, '\0');
    randombytes_buf(random_bytes.data(), random_bytes.size());
    std::string html = "<html>" + std::string(100000, 'x') + "</html>", long_name(65535, 'q');
    // A view without a copy: the strings must outlive the entries built from them.
    auto as_bytes = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    std::vector<EntryView> entries = {{"document.html", as_bytes(html)},
                                      {"assets/a.bin", as_bytes(random_bytes)},
                                      {"document.html", as_bytes(random_bytes)},
                                      {long_name, {}},
                                      {"fonts/\xC3\xA9.woff2", as_bytes(html)}};
    for (KeyParams params : {KeyParams{64, 1, 1}, KeyParams{64, 2, 4}, KeyParams{128, 1, 16}}) {
        auto key = FileKey::generate(passphrase, params);
        ASSERT_TRUE(key.ok());
        // Seals no entries first, then all five, with the same key.
        for (std::size_t count : {std::size_t{0}, entries.size()}) {
            auto sealed = seal_entries(std::span(entries).first(count), *key);
            ASSERT_TRUE(sealed.ok());
            write("ours.olvik", sealed->text());
            auto listed = oracle({"open", path("ours.olvik")});
            ASSERT_EQ(listed.status, 0) << listed.err;
            // Opening here starts again from the passphrase and the file, not from the key that
            // sealed it.
            EXPECT_EQ(listed.out, opened_here(path("ours.olvik")));
            // Five entries go in but four lines come out, because document.html appears twice and
            // collapses to one.
            EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), count == 0 ? 0 : 4);
        }
    }
}

// A design of several megabytes is compressed in blocks on several threads: entries that straddle
// the block boundaries, text whose matches reach back across them, and incompressible bytes.
TEST_F(ContainerOracle, BlockCompressedFilesOpenThere) {
    std::string noise(3u << 20, '\0');
    randombytes_buf(noise.data(), noise.size());
    std::string text;
    while (text.size() < (5u << 20)) text += "<div class=\"card\" data-row=\"" + std::to_string(text.size() % 977) + "\">";
    auto as_bytes = [](std::string_view s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("assets/small-" + std::to_string(i));
    std::vector<EntryView> entries = {{"document.html", as_bytes(text)}, {"assets/noise.png", as_bytes(noise)}};
    // All 300 entries view the same first 7000 bytes of text, adding about 2.1 MB of input without
    // copies.
    for (const std::string& name : names) entries.push_back({name, as_bytes(std::string_view(text).substr(0, 7000))});
    auto key = FileKey::generate(passphrase, KeyParams{64, 1, 1});
    ASSERT_TRUE(key.ok());
    auto sealed = seal_entries(entries, *key);
    ASSERT_TRUE(sealed.ok());
    // The random 3 MiB can't shrink, so that part is allowed in full. The text, at least 5 MiB,
    // and the small entries must together fit in a quarter of the text's size, about 1.25 MiB.
    EXPECT_LT(sealed->size(), noise.size() + text.size() / 4) << "the text still compresses across blocks";
    write("blocks.olvik", sealed->text());
    auto listed = oracle({"open", path("blocks.olvik")});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, opened_here(path("blocks.olvik")));
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 302);
}

// Plaintexts no correct writer makes, sealed by the oracle: each is refused here with the reason the
// oracle itself gives.
TEST_F(ContainerOracle, ForgedPlaintexts) {
    // Little-endian, lowest byte first: le(1, 2) is 01 00. A size below the field's real width
    // makes a truncated field.
    auto le = [](std::uint64_t value, int size) {
        std::string out;
        for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
        return out;
    };
    // One entry as stored: two-byte name length, name, eight-byte data length, data. A four-byte
    // entry count precedes the first.
    auto entry = [&](std::string_view name, std::string_view data) {
        return le(name.size(), 2) + std::string(name) + le(data.size(), 8) + std::string(data);
    };
    std::string one = le(1, 4) + entry("a", "data");
    // A raw DEFLATE stream of `one`, cut before its final block, and one followed by garbage.
    z_stream z{};
    // Negative window bits select raw DEFLATE, with no zlib header or checksum.
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string deflated(1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(one.data());
    z.avail_in = static_cast<uInt>(one.size());
    z.next_out = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_out = static_cast<uInt>(deflated.size());
    // A sync flush emits all input so far but no final block. The result inflates to the whole of
    // `one`, yet the stream never says it has ended.
    deflate(&z, Z_SYNC_FLUSH);
    std::string cut = deflated.substr(0, deflated.size() - z.avail_out);
    // Continues the same stream with no new input, so `whole` is `cut` plus the final block.
    deflate(&z, Z_FINISH);
    std::string whole = deflated.substr(0, deflated.size() - z.avail_out);
    deflateEnd(&z);

    struct Case {
        const char* what;
        std::string plain;
        bool deflated;
        std::string expected;
    };
    // The last two cases open normally: bytes after the stream's end or after the last counted
    // entry are ignored. In "cut inside a length" three of eight length bytes are present; "data
    // past the end" promises ten bytes and holds five. The 2^40 length is reported as too large,
    // not as running past the end, so the size limit takes precedence.
    const Case cases[] = {
        {"name not UTF-8", le(1, 4) + entry("\xFF\xFE", "x"), false, "the file is damaged (entry name is not UTF-8)"},
        {"cut inside a length", le(1, 4) + le(1, 2) + "a" + le(4, 3), false,
         "the file is damaged (entry runs past the end)"},
        {"data past the end", le(2, 4) + entry("a", "x") + le(1, 2) + "b" + le(10, 8) + "short", false,
         "the file is damaged (entry runs past the end)"},
        {"length 2^40", le(1, 4) + le(1, 2) + "a" + le(std::uint64_t{1} << 40, 8), false,
         "the file is damaged (entry too large)"},
        {"stream cut after the last entry", cut, true, "the file is damaged (contents don't decompress)"},
        {"garbage after the stream's end", whole + "\x01\x02garbage", true, "a\t4\t3a6eb0790f39ac87c94f3856b2dd2c5d110e6811602261a9a923d3bb23adc8b7\n"},
        {"trailing bytes inside the stream", one + std::string(5000, 'z'), false,
         "a\t4\t3a6eb0790f39ac87c94f3856b2dd2c5d110e6811602261a9a923d3bb23adc8b7\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"seal-plain", path("forged.olvik"), "8,1,1", write("plain", c.plain)};
        if (c.deflated) args.push_back("--deflated");
        ASSERT_EQ(oracle(args).status, 0) << c.what;
        EXPECT_EQ(opened_here(path("forged.olvik")), c.expected) << c.what;
        auto there = oracle({"open", path("forged.olvik")});
        // The oracle prints a listing on success and the reason plus a newline on failure, so the
        // stream and the expected ending depend on its status.
        EXPECT_EQ(there.status == 0 ? there.out : there.err, there.status == 0 ? c.expected : c.expected + "\n")
            << c.what;
    }
}

// Peak resident memory of this process, from the kernel's VmHWM line, or -1 if there is none. The
// label is six characters; stol skips the padding and stops before the unit.
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// About 2 MiB that inflate past 2 GiB after the last entry: refused, with bounded memory.
TEST_F(ContainerOracle, InflationPastTheLimit) {
    // Four zero bytes are an entry count of zero, so everything that follows lies past the last
    // entry.
    std::string empty(4, '\0');
    ASSERT_EQ(oracle({"seal-plain", path("bomb.olvik"), "8,1,1", write("plain", empty), "--zeros",
                      std::to_string((std::uint64_t{1} << 31) + 1)})
                  .status,
              0);
    auto file = read(path("bomb.olvik"));
    EXPECT_LT(file.size(), 3u << 20);
    // Writing 5 resets the peak to the current resident size. Without it, a higher peak from
    // earlier work could hide the rise. It must come after the file is read, so that buffer is
    // already in the baseline.
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = peak_resident_kib();
    auto opened = open_with_passphrase(file, passphrase);
    long rise = peak_resident_kib() - before;
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().display(), "the file is damaged (container is too large)");
    // 32 MiB against more than 2 GiB of output: the reader can't be holding what it inflates.
    EXPECT_LE(rise, 32 * 1024) << "KiB of resident memory";
}

}  // namespace
}  // namespace design_file
