// The mirror folder's index: lenient reading, the file byte-equal to Python's json.dumps, change detection
// by stamps with the content as the judge, the mirror's folders, and SHA-256 against sha256sum.
#include "app/cloud/index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/account.h"
#include "app/account/mirror.h"
#include "app/cloud/sha256.h"
#include "app/program/globals.h"
#include "support/command_output.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

namespace olvik::cloud {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, which the byte-for-byte comparison with Python's output
// needs. A file that cannot be opened reads as an empty string, not as an error.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is closed when the function returns, so the text is
// on disk before the caller stats the file or hands it to another program.
void write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The output of `python3 -c SCRIPT` with `input` as its one argument file.
std::string python(const std::string& script, const fs::path& input) {
    // The script lands beside the input under a fixed name, so a further call in the same folder
    // overwrites it. Both paths go to the shell in single quotes and must not contain one
    // themselves.
    const fs::path program = input.parent_path() / "script.py";
    write(program, script);
    return testing::output_of("/usr/bin/python3 '" + program.string() + "' '" + input.string() + "'");
}

class CloudIndex : public testing::QtTest {
  protected:
    // The scratch folder has to exist before XDG_CONFIG_HOME points into it. With the variable
    // set, the mirror root becomes config/olvik/Cloud under dir_, away from the user's own
    // configuration.
    void SetUp() override {
        QtTest::SetUp();
        dir_ = testing::scratch_dir("cloud-index");
        fs::create_directories(dir_ / "config");
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override {
        // The account sits in the application's globals, not in the fixture, so it is taken out
        // here; otherwise a later test in the same process would start signed in.
        Globals::of_app().remove<account::Account>();
        fs::remove_all(dir_);
    }
    // Puts an account with a session token into the globals. Without a profile there is a token
    // but no organisation, the half-signed-in state the folder test needs. Calling it again
    // changes the organisation, as the loop over ids does.
    static void sign_in_as(const std::string& organization, bool with_profile = true) {
        account::Account account;
        account.token = std::make_shared<const design_file::SecretBytes>(std::string_view("session"));
        if (with_profile) account.profile = account::Profile{{"ada@example.org"}, {organization, "Engines"}};
        Globals::of_app().set(std::move(account));
    }
    fs::path dir_;
};

const Stamp kStamp{12, 1700000000, 5};
// The digest is spelled out instead of using kSha because objects in one file are initialised in
// the order they are declared, and kSha comes after this line.
const Entry kEntry{"f1", 3, std::string(64, 'a'), kStamp};
const std::string kSha(64, 'a');

TEST_F(CloudIndex, ReadingIsLenientAboutWhatItDoesNotNeedAndStrictAboutWhatItDoes) {
    const std::string stamped = R"({"id": "f1", "revision": 3, "sha256": ")" + kSha +
                                R"(", "stamp": {"size": 12, "secs": 1700000000, "nanos": 5}})";
    const std::string plain = R"({"id": "f1", "revision": 3, "sha256": ")" + kSha + R"("})";
    Entry unstamped = kEntry;
    unstamped.stamp.reset();
    // A refused text and an empty object both expect an empty Index: parse reports no error, so
    // its caller cannot tell the two apart.
    struct Case {
        const char* name;
        std::string text;
        Index expected;
    };
    // The cases up to the negative revision are accepted, the rest refused. The limits sit side by
    // side: revision -2147483648 fits 32 signed bits while 2147483648 is one too many, and nanos
    // must stay below 1000000000. A repeated file name is tolerated, but a repeated key inside an
    // entry or stamp is not. One bad entry discards the good ones too, as the last case shows.
    const std::vector<Case> cases = {
        {"empty object", "{}", {}},
        {"one stamped entry", R"({"a.olvik": )" + stamped + "}", {{{"a.olvik", kEntry}}}},
        {"no stamp", R"({"a.olvik": )" + plain + "}", {{{"a.olvik", unstamped}}}},
        {"null stamp",
         R"({"a.olvik": {"id": "f1", "revision": 3, "sha256": ")" + kSha + R"(", "stamp": null}})",
         {{{"a.olvik", unstamped}}}},
        {"other keys at every level",
         R"({"a.olvik": {"x": [1, {"id": 2}], "id": "f1", "revision": 3, "sha256": ")" + kSha +
             R"(", "stamp": {"size": 12, "more": {"a": [null, true]}, "secs": 1700000000, "nanos": 5}, "y": null}})",
         {{{"a.olvik", kEntry}}}},
        {"a name twice: the later wins",
         R"({"a.olvik": {"id": "old", "revision": 1, "sha256": "x"}, "a.olvik": )" + stamped + "}",
         {{{"a.olvik", kEntry}}}},
        {"negative revision",
         R"({"a.olvik": {"id": "f1", "revision": -2147483648, "sha256": ")" + kSha + R"("}})",
         {{{"a.olvik", Entry{"f1", INT32_MIN, kSha, {}}}}}},
        {"an array", "[]", {}},
        {"not JSON", "{", {}},
        {"text after the object", "{} x", {}},
        {"a string revision", R"({"a.olvik": {"id": "f1", "revision": "3", "sha256": "x"}})", {}},
        {"revision 2^31", R"({"a.olvik": {"id": "f1", "revision": 2147483648, "sha256": "x"}})", {}},
        {"a fractional revision", R"({"a.olvik": {"id": "f1", "revision": 3.0, "sha256": "x"}})", {}},
        {"no id", R"({"a.olvik": {"revision": 3, "sha256": "x"}})", {}},
        {"a key twice in an entry", R"({"a.olvik": {"id": "f1", "id": "f2", "revision": 3, "sha256": "x"}})", {}},
        {"an ignored key twice in an entry",
         R"({"a.olvik": {"x": 1, "id": "f1", "x": 2, "revision": 3, "sha256": "x"}})", {}},
        {"a key twice in a stamp",
         R"({"a.olvik": {"id": "f1", "revision": 3, "sha256": "x", "stamp": {"size": 1, "size": 2, "secs": 1, "nanos": 1}}})",
         {}},
        {"a stamp without nanos",
         R"({"a.olvik": {"id": "f1", "revision": 3, "sha256": "x", "stamp": {"size": 1, "secs": 1}}})", {}},
        {"nanos of a whole second",
         R"({"a.olvik": {"id": "f1", "revision": 3, "sha256": "x", "stamp": {"size": 1, "secs": 1, "nanos": 1000000000}}})",
         {}},
        {"a negative size",
         R"({"a.olvik": {"id": "f1", "revision": 3, "sha256": "x", "stamp": {"size": -1, "secs": 1, "nanos": 1}}})", {}},
        {"an entry that is a string", R"({"a.olvik": "f1"})", {}},
        {"a good entry beside a bad one", R"({"a.olvik": )" + stamped + R"(, "b.olvik": {"id": 1}})", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Index::parse(c.text), c.expected) << c.name;
        // load takes the folder and finds cloud.json in it by itself, so the same text must give
        // the same result by both ways in.
        write(dir_ / "cloud.json", c.text);
        EXPECT_EQ(Index::load(dir_), c.expected) << c.name << " (from the file)";
    }
    fs::remove(dir_ / "cloud.json");
    EXPECT_EQ(Index::load(dir_), Index{}) << "no file";
}

// The file as Python writes the same object: json.dumps(obj, indent=2, ensure_ascii=False), the names in
// UTF-8 byte order, each entry's keys as written.
TEST_F(CloudIndex, TheFileIsWhatPythonWritesWithNamesInByteOrder) {
    EXPECT_EQ(Index{}.text().value(), "{}");
    ASSERT_TRUE(Index{}.save(dir_));
    EXPECT_EQ(read(dir_ / "cloud.json"), "{}");
    EXPECT_EQ(Index::load(dir_), Index{});

    Index index;
    // A fixed seed gives the same numbers on each run, so a mismatch with Python can be
    // reproduced.
    std::mt19937 random(7);
    // The names cover what a JSON writer can get wrong: quotes, backslashes and control characters
    // that need escapes, characters of two, three and four UTF-8 bytes that stay as they are, and
    // capitals and punctuation whose byte order differs from dictionary order.
    const std::vector<std::string> names = {"a.olvik", "B.olvik", "Zebra.olvik", "é.olvik", "日本.olvik",
                                            "😀.olvik", "quote \" and \\ slash.olvik", "tab\tnew\nline.olvik",
                                            "\x01\x1f\x7f.olvik", "~.olvik", "_.olvik", " space.olvik"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The digest repeats one letter from a to f, so it stays valid hex; for i = 7, 7 % 6 is 1
        // and gives 64 times 'b'.
        Entry entry{"id-" + names[i], static_cast<std::int32_t>(random()) - 1000, std::string(64, 'a' + i % 6), {}};
        // Entries 0, 3, 6 and 9 go without a stamp, so both shapes are written. Sizes can pass 32
        // bits, and nanos reach at most 11 * 999 = 10989, well inside the range that load accepts.
        if (i % 3 != 0) entry.stamp = Stamp{random() * 1000ull, 1'700'000'000ull + random(), static_cast<std::uint32_t>(i * 999)};
        index.entries[names[i]] = entry;
    }
    ASSERT_TRUE(index.save(dir_));
    const std::string ours = read(dir_ / "cloud.json");
    // Byte order puts 'B' (0x42) before 'a' (0x61). The opening quote in the search text keeps it
    // from matching the id "id-a.olvik".
    EXPECT_LT(ours.find("\"B.olvik\""), ours.find("\"a.olvik\""));
    EXPECT_EQ(Index::load(dir_), index);

    // Python gets the entries as a list of pairs and builds the object itself.
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (const auto& [name, entry] : index.entries) {
        // ordered_json keeps keys in the order they are added. The plain json type would sort them
        // and turn the stamp's size, secs, nanos into nanos, secs, size, which Python would then
        // reproduce.
        nlohmann::ordered_json item = {{"id", entry.id}, {"revision", entry.revision}, {"sha256", entry.sha256}};
        if (entry.stamp)
            item["stamp"] = {{"size", entry.stamp->size}, {"secs", entry.stamp->secs}, {"nanos", entry.stamp->nanos}};
        // Since pairs is an array, the braces become a two-element array [name, item], which the
        // script unpacks as k and v.
        pairs.push_back({name, item});
    }
    write(dir_ / "pairs.json", pairs.dump());
    const std::string theirs = python(
        "import json, sys\n"
        "pairs = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "obj = {k: v for k, v in sorted(pairs, key=lambda p: p[0].encode('utf-8'))}\n"
        "sys.stdout.buffer.write(json.dumps(obj, indent=2, ensure_ascii=False).encode('utf-8'))\n",
        dir_ / "pairs.json");
    EXPECT_EQ(ours, theirs);
}

TEST_F(CloudIndex, AChangeIsJudgedByTheStampFirstAndTheContentSecond) {
    const fs::path file = dir_ / "Poster.olvik";
    write(file, "first version");
    Index index;
    EXPECT_EQ(local_change(dir_, "Poster.olvik", index).value(), Change::New);
    const std::vector<std::uint8_t> bytes = {'f', 'i', 'r', 's', 't', ' ', 'v', 'e', 'r', 's', 'i', 'o', 'n'};
    // The entry records the file as it is now, digest and stamp together. This is the baseline
    // that the later steps are judged against.
    index.entries["Poster.olvik"] = Entry{"f1", 1, sha256_hex(bytes), stamp_of(file)};
    ASSERT_TRUE(index.save(dir_));

    // Other bytes of the same length with the time put back: the stamp says unchanged, and the content is
    // not read.
    const std::string when = testing::output_of("date -r '" + file.string() + "' '+%Y-%m-%d %H:%M:%S.%N'");
    write(file, "FIRST VERSION");
    // The output of date ends in a newline, which substr drops. Nanoseconds are included because
    // the stamp compares them as well; a time restored only to the second would look like a
    // change.
    ASSERT_EQ(std::system(("touch -d '" + when.substr(0, when.size() - 1) + "' '" + file.string() + "'").c_str()), 0);
    // Guards the next check: if the stamps differed, the content would be read and the result
    // would say nothing about the shortcut.
    ASSERT_EQ(stamp_of(file), index.entries["Poster.olvik"].stamp);
    EXPECT_EQ(local_change(dir_, "Poster.olvik", index).value(), Change::Unchanged);

    // The first bytes again under a new time: read, found the same, and the new stamp kept in the file.
    write(file, "first version");
    ASSERT_EQ(std::system(("touch -d '2030-01-02 03:04:05.123456789' '" + file.string() + "'").c_str()), 0);
    const Stamp touched = stamp_of(file).value();
    // This is 03:04:05 on 2 January 2030 in UTC: 1893456000 for the start of the year, plus 86400
    // for one day, plus 11045. It holds when touch reads the time as UTC.
    EXPECT_EQ(touched.secs, 1893553445u);
    EXPECT_EQ(touched.nanos, 123456789u);
    EXPECT_EQ(local_change(dir_, "Poster.olvik", index).value(), Change::Unchanged);
    // local_change updates the index it was given as well as the saved file, so the next call can
    // settle the matter by the stamp without hashing again.
    EXPECT_EQ(index.entries["Poster.olvik"].stamp, touched);
    EXPECT_EQ(Index::load(dir_).entries["Poster.olvik"].stamp, touched);

    // Other content: changed. Without a stored stamp the content decides alone.
    write(file, "second version");
    // The new text has 14 bytes against 13, so the stamp differs by size whatever the clock says,
    // and the digest then confirms the change.
    EXPECT_EQ(local_change(dir_, "Poster.olvik", index).value(), Change::Changed);
    index.entries["Poster.olvik"].stamp.reset();
    write(file, "first version");
    EXPECT_EQ(local_change(dir_, "Poster.olvik", index).value(), Change::Unchanged);
    // A match by content fills in the missing stamp, just as it replaces an outdated one.
    EXPECT_EQ(index.entries["Poster.olvik"].stamp, stamp_of(file));

    // A file that is gone cannot be judged.
    fs::remove(file);
    index.entries["Poster.olvik"].stamp.reset();
    // A missing file is an error, not Change::Changed, so a caller must check the result before
    // using its value.
    EXPECT_FALSE(local_change(dir_, "Poster.olvik", index).ok());
    EXPECT_FALSE(stamp_of(file).has_value());
    // rfind with position 0 looks only at the start, so a result of 0 means the message begins
    // with the path and the reason.
    EXPECT_EQ(sha256_file_hex(file).error().rfind(file.string() + ": No such file", 0), 0u);
    // The path is free because the file was removed above; mkfifo fails on an existing name. No
    // process holds the other end, so an ordinary blocking open for reading would wait for a
    // writer.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(sha256_file_hex(file).error(), file.string() + " is not a regular file") << "a FIFO never hangs it";
}

TEST_F(CloudIndex, EntriesAreFoundAndForgottenByCloudId) {
    Index index;
    index.entries["b.olvik"] = Entry{"f1", 1, kSha, {}};
    // Two files share the id f1. local_name answers with the first by name, a.olvik, although it
    // was added second, and forget drops both, leaving one of the three entries.
    index.entries["a.olvik"] = Entry{"f1", 2, kSha, {}};
    index.entries["c.olvik"] = Entry{"f2", 1, kSha, {}};
    EXPECT_EQ(index.local_name("f1"), "a.olvik");
    EXPECT_EQ(index.local_name("f3"), std::nullopt);
    index.forget("f1");
    EXPECT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.local_name("f2"), "c.olvik");
}

TEST_F(CloudIndex, TheMirrorFolderBelongsToASignedInOrganisationAndLiesUnderTheRoot) {
    const fs::path root = dir_ / "config" / "olvik" / "Cloud";
    EXPECT_EQ(organization(), std::nullopt) << "signed out";
    EXPECT_EQ(dir(), std::nullopt);
    sign_in_as("org-7", false);
    EXPECT_EQ(organization(), std::nullopt) << "no profile";
    EXPECT_EQ(dir(), std::nullopt);

    sign_in_as("org-7");
    EXPECT_EQ(organization(), "org-7");
    EXPECT_EQ(dir(), (root / "org-7").string());
    // Asking for the folder also creates it, which is why the listing further down contains org-7.
    EXPECT_TRUE(fs::is_directory(root / "org-7"));

    // Hostile ids name no folder, and nothing is made for them anywhere.
    for (const std::string& id : {std::string(), std::string("."), std::string(".."), std::string("../../x"),
                                  std::string("/tmp"), std::string("a/b"), std::string("a\0b", 3), std::string(256, 'x')}) {
        sign_in_as(id);
        EXPECT_EQ(organization(), std::nullopt) << id;
        EXPECT_EQ(dir(), std::nullopt) << id;
    }
    // The listing shows whether a refused id left anything behind. Joined to the root, "../../x"
    // would resolve to config/x, still inside dir_, and would turn up here. Sorting is needed
    // because directory iteration has no set order.
    std::vector<std::string> made;
    for (const auto& item : fs::recursive_directory_iterator(dir_)) made.push_back(fs::relative(item.path(), dir_).string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"config", "config/olvik", "config/olvik/Cloud", "config/olvik/Cloud/org-7"}));
    // 255 bytes is the longest id accepted, one less than the refused 256. It comes after the
    // listing so that its folder is not counted there.
    sign_in_as(std::string(255, 'x'));
    EXPECT_EQ(dir(), (root / std::string(255, 'x')).string());

    struct Case {
        fs::path path;
        bool inside;
    };
    // The path alone decides, whichever organisation is signed in, and the files need not exist.
    // Cloudy shares the root's leading text but is another folder, and the ".." has to be resolved
    // before comparing, or that path would seem to lie inside.
    const std::vector<Case> cases = {
        {root / "org-7" / "a.olvik", true},
        {root / "other-org" / "a.olvik", true},
        {root / "a.olvik", true},
        {dir_ / "config" / "olvik" / "Cloudy" / "a.olvik", false},
        {dir_ / "config" / "olvik" / "Cloud" / ".." / "a.olvik", false},
        {dir_ / "config" / "olvik" / "a.olvik", false},
        {"relative/Cloud/a.olvik", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_cloud_path(c.path.string()), c.inside) << c.path;
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // With XDG_CONFIG_HOME unset the configuration folder would come from HOME, and a relative
    // HOME gives none. A path that counted as inside a moment ago must then be refused.
    setenv("HOME", "relative", 1);
    EXPECT_FALSE(is_cloud_path((root / "org-7" / "a.olvik").string())) << "no configuration folder";
    if (home != nullptr) setenv("HOME", home, 1);
}

TEST_F(CloudIndex, Sha256IsWhatSha256sumSays) {
    std::mt19937 random(11);
    // SHA-256 works on 64-byte blocks and pads with one byte plus an 8-byte length. 55 + 1 + 8
    // fills exactly one block, while 56 spills into a second; 63, 64 and 65 straddle the block
    // size itself.
    for (std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 1000u, 1u << 20}) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const fs::path file = dir_ / "bytes";
        write(file, std::string(bytes.begin(), bytes.end()));
        // sha256sum prints 64 hex digits and then the file name, so only the digits are kept.
        const std::string theirs = testing::output_of("sha256sum '" + file.string() + "'").substr(0, 64);
        EXPECT_EQ(sha256_hex(bytes), theirs) << size;
        EXPECT_EQ(sha256_file_hex(file).value(), theirs) << size;
    }
    // Where the processor has SHA instructions, they and libsodium agree on every length around the block
    // and padding boundaries, fed whole or in uneven pieces.
    if (!Sha256::accelerated()) GTEST_SKIP() << "no SHA instructions: one road only";
    std::vector<std::uint8_t> bytes(300);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        const std::span<const std::uint8_t> part(bytes.data(), size);
        Sha256 fast, portable, pieces;
        // The switch is made before any data is fed in, so the whole digest comes from the
        // portable code.
        portable.use_portable();
        fast.update(part);
        portable.update(part);
        // The steps run 1, 4, 13, 40, 54, 29 and so on, between 1 and 67, so pieces end at varied
        // places within a block and some exceed one. The last is cut to what remains: 20 bytes go
        // in as 1, 4, 13 and 2. For size 0 update is not called at all, and finish must still give
        // the digest of empty input.
        for (std::size_t at = 0, step = 1; at < size; at += step, step = step * 3 % 67 + 1)
            pieces.update(part.subspan(at, std::min(step, size - at)));
        const auto expected = portable.finish();
        EXPECT_EQ(fast.finish(), expected) << size;
        EXPECT_EQ(pieces.finish(), expected) << size << " in pieces";
    }
}

}  // namespace
}  // namespace olvik::cloud
