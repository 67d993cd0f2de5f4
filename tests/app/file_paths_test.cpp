/*
 * Checks how a path is split into name, extension and stem, how it is shown as text, and when two
 * paths count as the same entry. The first two tests compare results with fixed expectations. One
 * table of pairs feeds both the same_path test and, when OLVIK_ORACLE is set, a second test that
 * puts the same pairs to Python's pathlib.
 */
#include "app/disk/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "design-file/support/process.h"

namespace olvik::file {
namespace {

TEST(FilePaths, NamesAndExtensions) {
    struct Case {
        std::string path, name, extension, stem;
        bool olvik;
    };
    // A trailing "/" or "/." is dropped before the name is taken, so "/a/b/." gives "b", while a
    // path ending in ".." has no name and file_name falls back to the whole path. A leading dot
    // starts no extension: ".olvik" is all stem and not an olvik path. For the stray byte FF the
    // name holds the replacement character, but the stem keeps the raw byte.
    const Case cases[] = {
        {"/home/u/Design.olvik", "Design.olvik", "olvik", "Design", true},
        {"x.Olvik", "x.Olvik", "Olvik", "x", true},
        {"x.OLVIK", "x.OLVIK", "OLVIK", "x", true},
        {"x.olvik2", "x.olvik2", "olvik2", "x", false},
        {".olvik", ".olvik", "", ".olvik", false},
        {"/a/.html", ".html", "", ".html", false},
        {"/a/b.tar.gz", "b.tar.gz", "gz", "b.tar", false},
        {"/a/b.", "b.", "", "b", false},
        {"/a/b/", "b", "", "b", false},
        {"/a/b/.", "b", "", "b", false},
        {"/", "/", "", "", false},
        {"/a/..", "/a/..", "", "", false},
        {"..", "..", "", "", false},
        {"/a/\xFF.olvik", "\xEF\xBF\xBD.olvik", "olvik", "\xFF", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_name(c.path), c.name) << c.path;
        EXPECT_EQ(extension(c.path), c.extension) << c.path;
        EXPECT_EQ(stem(c.path), c.stem) << c.path;
        EXPECT_EQ(is_olvik_path(c.path), c.olvik) << c.path;
    }
}

TEST(FilePaths, DisplayReplacesInvalidUtf8) {
    EXPECT_EQ(display("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(display("a\xC3"), "a\xEF\xBF\xBD");
    // ED may not be followed by A0 in UTF-8, so this encoded surrogate fails byte by byte and
    // gives three replacements. The cut-off emoji below is a valid beginning of one character and
    // gives a single one.
    EXPECT_EQ(display("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(display("\xF0\x9F\x98"), "\xEF\xBF\xBD");
}

// Pairs of paths and whether they name the same entry.
struct PathPair {
    const char* a;
    const char* b;
    bool same;
};
// ".." is kept rather than resolved, so "/a/../b" and "/b" differ: where "a" is a symbolic link
// they can name different entries.
const PathPair path_pairs[] = {
    {"/a/b.olvik", "/a/b.olvik", true},   {"/a//b.olvik", "/a/b.olvik", true}, {"/a/./b.olvik", "/a/b.olvik", true},
    {"/a/b/", "/a/b", true},              {"/a/b/.", "/a/b", true},            {"a/b", "a//b/", true},
    {"/a/../b", "/b", false},             {"/a/B", "/a/b", false},             {"a", "/a", false},
    {"./a", "a", false},                  {"//a", "/a", true},                 {"/", "//", true},
    {"", "", true},                       {"a/./././b", "a/b", true},          {"./a/./b", "./a/b", true},
    {"/a/b.olvik ", "/a/b.olvik", false}, {"..", "../", true},                 {"a/..", "a", false},
};

TEST(FilePaths, SamePath) {
    for (const auto& p : path_pairs) EXPECT_EQ(same_path(p.a, p.b), p.same) << p.a << " | " << p.b;
}

// Python's pathlib.PurePosixPath equality agrees, except where POSIX leaves "//" to the system and
// pathlib drops a leading "./".
TEST(FilePathsOracle, SamePathAgainstPurePosixPath) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    std::string input;
    // Tab parts the two paths and newline ends the pair, so no path in the table may contain
    // either.
    for (const auto& p : path_pairs) input += std::string(p.a) + "\t" + p.b + "\n";
    auto ran = olvik_test::run(
        {"/usr/bin/python3", "-c",
         "import sys, pathlib\n"
         "for line in sys.stdin.read().splitlines():\n"
         "    a, b = line.split('\\t')\n"
         "    print(int(pathlib.PurePosixPath(a) == pathlib.PurePosixPath(b)))\n"},
        input);
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::size_t row = 0;
    // Each answer is one digit and a newline, so the answer for row n stands at offset 2n: row 3
    // is read at 6.
    for (std::size_t at = 0; row < std::size(path_pairs); ++row, at += 2) {
        const auto& p = path_pairs[row];
        bool theirs = ran.out[at] == '1';
        std::string a = p.a, b = p.b;
        bool listed_difference = a.rfind("./", 0) == 0 || b.rfind("./", 0) == 0 || a.rfind("//", 0) == 0 ||
                                 b.rfind("//", 0) == 0;
        if (listed_difference) continue;
        EXPECT_EQ(same_path(p.a, p.b), theirs) << p.a << " | " << p.b;
    }
    EXPECT_EQ(row, std::size(path_pairs));
}

}  // namespace
}  // namespace olvik::file
