// The font matching and metrics against software nobody here wrote: fc-match for `fontconfig::best`,
// fontTools (Debian fonttools, the library behind ttx) for the per-em metrics. Run by the oracle test
// (OLVIK_ORACLE=1); skipped in unit runs.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/command_output.h"
#include "app/text/font_metrics.h"
#include "app/text/fontconfig.h"
#include "font_files.h"

namespace {

using olvik::testing::output_of;

// Being set is enough: the variable's value is not looked at.
bool oracle_run() {
    return std::getenv("OLVIK_ORACLE") != nullptr;
}

// A name as one shell word, with the characters that Fontconfig's pattern syntax reads escaped.
std::string fc_name(const std::string& name) {
    std::string escaped;
    for (char c : name) {
        // Inside single quotes the shell leaves the backslash alone, so it reaches Fontconfig:
        // "A-B" becomes 'A\-B' and is read as one family name, not as a family and a size.
        if (c == '-' || c == ':' || c == ',' || c == '\\') escaped.push_back('\\');
        // A single quote cannot stand inside a single-quoted word. The word is closed, an escaped
        // quote added and the word opened again: it's becomes 'it'\''s'.
        if (c == '\'') {
            escaped += "'\\''";
            continue;
        }
        escaped.push_back(c);
    }
    return "'" + escaped + "'";
}

// The font files of the packages whose faces the metrics are checked on.
std::vector<std::string> package_fonts() {
    // A package that is not installed only makes the list shorter, as the error output is dropped.
    // MetricsEqualFontTools checks that enough faces are left.
    std::string listed = output_of(
        "dpkg -L fonts-liberation2 fonts-urw-base35 fonts-crosextra-carlito fonts-crosextra-caladea "
        "2>/dev/null");
    std::vector<std::string> files;
    std::size_t start = 0;
    while (start < listed.size()) {
        std::size_t end = listed.find('\n', start);
        // The last line may lack its newline. `start` then moves past the end, which ends the
        // loop.
        if (end == std::string::npos) end = listed.size();
        std::string line = listed.substr(start, end - start);
        start = end + 1;
        for (const char* extension : {".ttf", ".otf", ".ttc"}) {
            // dpkg lists folders and documents too, so both the extension and the kind of file are
            // checked.
            if (line.size() > 4 && line.ends_with(extension) && std::filesystem::is_regular_file(line)) {
                files.push_back(line);
            }
        }
    }
    return files;
}

}  // namespace

TEST(FontsOracle, BestEqualsFcMatch) {
    if (!oracle_run()) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    // Names that are not installed belong here as well: fc-match answers them with some default
    // font, and `best` has to give that same font, not nothing.
    const std::vector<std::string> names = {
        "DejaVu Sans",
        "Liberation Serif",
        "Inter",
        "Carlito",
        "Nimbus Mono PS",
        "Noto Sans Arabic",
        "No Such Family",
        "Wingdings 9",
        "serif",
        "sans-serif",
        "monospace",
        "cursive",
        "fantasy",
        "system-ui",
        "math",
        "emoji",
        "dejavu sans",
        "LIBERATION MONO",
        "inter",
        "Arial",
        "Helvetica",
        "Arial Narrow",
        "Helvetica Narrow",
        "Times",
        "Times New Roman",
        "Courier",
        "Courier New",
        "Calibri",
        "Cambria",
        "Georgia",
    };
    for (const std::string& name : names) {
        // The format has no newline, so the output compares as it is. `family[0]` is the first of
        // the names a font may carry.
        std::string expected = output_of("fc-match -f '%{family[0]}|%{file}|%{index}' " + fc_name(name));
        ASSERT_FALSE(expected.empty()) << "fc-match failed for " << name;
        auto match = olvik::fontconfig::best(name);
        ASSERT_TRUE(match) << name;
        EXPECT_EQ(match->family + "|" + match->file + "|" + std::to_string(match->index), expected) << name;
    }
}

TEST(FontsOracle, MetricsEqualFontTools) {
    if (!oracle_run()) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    nlohmann::json faces = nlohmann::json::array();
    for (const std::string& file : package_fonts()) {
        // Finds the highest face index in the file. A collection that prints 0, 1 and 2 gives 2,
        // and faces 0 to 2 are added; with no output, face 0 alone is.
        std::string count = output_of("fc-query -f '%{index}\\n' '" + file + "' | sort -un | tail -1");
        int last = count.empty() ? 0 : std::atoi(count.c_str());
        for (int index = 0; index <= last; ++index) faces.push_back({file, index});
    }
    // With the packages missing, the comparison below would pass over next to nothing.
    ASSERT_GT(faces.size(), 40u) << "the font packages of scripts/install-deps.sh are needed";

    // `mkdtemp` writes the folder's name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/olvik-font-fixtures-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string input = std::string(folder) + "/faces.json";
    {
        // The list goes through a file that the shell feeds to the script. It has to be closed
        // before the command starts, or part of the text could still be in the buffer.
        std::FILE* out = std::fopen(input.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::string text = faces.dump();
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    // The interpreter whose fontTools Debian's ttx runs with.
    std::string printed = output_of(std::string("/usr/bin/python3 '") + OLVIK_TEXT_ORACLES +
                                    "/font_tables.py' '" + folder + "' < '" + input + "'");
    // With exceptions off, unreadable output gives a discarded value, which is no array and so
    // fails with the message below.
    nlohmann::json expected = nlohmann::json::parse(printed, nullptr, false);
    ASSERT_TRUE(expected.is_array()) << "fontTools gave no answer (Debian fonttools is needed)";
    // The script answers for three faces more than it was given. That is why the loop goes over
    // its answers, with the path and index each one names, and not over `faces`.
    ASSERT_EQ(expected.size(), faces.size() + 3);
    std::size_t outline_faces = 0;
    for (const auto& face : expected) {
        std::string path = face["path"];
        std::uint32_t index = face["index"];
        auto ours = olvik::text::face_metrics(olvik::testing::read_bytes(path), index);
        ASSERT_TRUE(ours) << path << " #" << index;
        // At 1000 units per em, one font unit is 0.001 em, the difference allowed for an x-height
        // measured on an outline.
        double upem = face["upem"];
        EXPECT_NEAR(ours->line_gap, face["line_gap"].get<double>(), 1e-6) << path << " #" << index;
        // An x-height from an outline may differ by the rounding of a control point to a font unit.
        double tolerance = face["outline"].get<bool>() ? 1.0 / upem + 1e-6 : 1e-6;
        if (face["outline"].get<bool>()) ++outline_faces;
        EXPECT_NEAR(ours->x_height, face["x_height"].get<double>(), tolerance) << path << " #" << index;
    }
    EXPECT_GE(outline_faces, 1u);  // the version 1 fixture at least
    std::filesystem::remove_all(folder);
}

TEST(FontsOracle, InstalledFamiliesMeasureTheirOwnFile) {
    if (!oracle_run()) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    for (const char* family : {"Liberation Sans", "Carlito", "Caladea", "Nimbus Roman", "C059"}) {
        std::string matched = output_of(std::string("fc-match -f '%{file}|%{index}' ") + fc_name(family));
        std::size_t bar = matched.find('|');
        ASSERT_NE(bar, std::string::npos) << family;
        auto expected =
            olvik::text::face_metrics(olvik::testing::read_bytes(matched.substr(0, bar)),
                                      static_cast<std::uint32_t>(std::stoul(matched.substr(bar + 1))));
        // No tolerance here: looking a family up by name has to give the very numbers of the file
        // and face that fc-match names.
        EXPECT_EQ(olvik::text::freetype_metrics(family), expected) << family;
    }
}

// A family loads at a weight and style exactly when fc-match gives a TrueType or CFF file for it there;
// the URW narrow family matches its Type 1 files first.
TEST(FontsOracle, LoadableWhereFcMatchGivesAnOpenTypeFile) {
    if (!oracle_run()) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    struct Request {
        const char* family;
        int weight;  // CSS
        bool italic;
    };
    // The expected answers are not written down: each comes from the format fc-match reports, so
    // the rows only choose requests that are likely to differ.
    const std::vector<Request> requests = {
        {"Nimbus Sans Narrow", 400, false},
        {"Nimbus Sans Narrow", 700, false},
        {"Nimbus Sans Narrow", 700, true},
        {"Nimbus Sans", 700, false},
        {"Nimbus Roman", 400, true},
        {"DejaVu Sans", 400, false},
        {"Liberation Serif", 700, true},
        {"Noto Color Emoji", 400, false},
        {"Inter", 600, false},
        {"No Such Family", 400, false},
    };
    std::size_t refused = 0;
    for (const Request& r : requests) {
        // Fontconfig's weight for a CSS weight, as FcWeightFromOpenTypeDouble maps it.
        const double fc_weight = FcWeightFromOpenTypeDouble(r.weight);
        // CSS weight 700 becomes Fontconfig's 200. The weight and slant follow the closing quote,
        // so the shell joins them to the name as one argument, and their colons, left unescaped,
        // are read as properties. Slant 100 is italic, 0 upright.
        std::string format = output_of("fc-match -f '%{fontformat}' " + fc_name(r.family) + ":weight=" +
                                       std::to_string(fc_weight) + (r.italic ? ":slant=100" : ":slant=0"));
        const bool expected = format == "TrueType" || format == "CFF";
        EXPECT_EQ(olvik::fontconfig::loadable(r.family, float(r.weight), r.italic), expected)
            << r.family << " " << r.weight << (r.italic ? " italic: " : ": ") << format;
        // Counts the rows that fc-match itself refuses. Without at least two, the test would show
        // only that fonts load, not that a Type 1 file is turned down.
        refused += !expected;
    }
    EXPECT_GE(refused, 2u) << "fonts-urw-base35 (with its Type 1 files) is needed";
}
