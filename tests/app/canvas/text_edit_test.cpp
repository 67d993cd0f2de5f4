// The in-place text edit's model: caret and selection moves, grapheme clusters against every line of the
// Unicode Consortium's GraphemeBreakTest.txt (Debian unicode-data), words, hard lines, UTF-16 offsets
// against Qt's own conversion over random text with astral characters, and the offset map over
// collapsed white space and an uppercase transform that grows the text.

#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/canvas/text/text_edit.h"
#include "design-core/text/prepare.h"

namespace olvik::canvas {
namespace {

TextEdit edit_of(std::string text) {
    TextEdit edit;
    edit.text = std::move(text);
    return edit;
}

std::string utf8(char32_t ch) {
    std::string out;
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
    return out;
}

TEST(TextEditModel, MoveToExtendsFromTheAnchorAndClampsIntoCharacters) {
    TextEdit edit = edit_of("abcdefghij");
    edit.move_to(5, false);
    edit.move_to(2, true);
    EXPECT_EQ(edit.start, 2u);
    EXPECT_EQ(edit.end, 5u);
    EXPECT_TRUE(edit.reversed);
    EXPECT_EQ(edit.caret(), 2u);
    edit.move_to(7, true);
    EXPECT_EQ(edit.start, 5u);
    EXPECT_EQ(edit.end, 7u);
    EXPECT_FALSE(edit.reversed);
    edit.move_to(99, false);
    EXPECT_EQ(edit.caret(), 10u);
    // Byte 1 of "é" lies inside the character: back to 0.
    TextEdit accent = edit_of("\xC3\xA9");
    accent.move_to(1, false);
    EXPECT_EQ(accent.caret(), 0u);
}

TEST(TextEditModel, GraphemeClustersMoveAsOneUnit) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t from;
        std::size_t next;
    };
    const std::string family = utf8(0x1F468) + utf8(0x200D) + utf8(0x1F469) + utf8(0x200D) + utf8(0x1F467);
    const Case cases[] = {
        {"e with a combining acute", "e" + utf8(0x301) + "x", 0, 3},
        {"a family joined by zero-width joiners", family + "!", 0, family.size()},
        {"a flag of two regional indicators", utf8(0x1F1EB) + utf8(0x1F1F7) + "a", 0, 8},
        {"CR LF", "\r\nb", 0, 2},
        {"the end", "ab", 2, 2},
    };
    for (const Case& c : cases) {
        const TextEdit edit = edit_of(c.text);
        EXPECT_EQ(edit.next(c.from), c.next) << c.what;
        EXPECT_EQ(edit.previous(c.next), c.from == c.next ? edit.previous(c.from) : c.from) << c.what;
    }
    EXPECT_EQ(edit_of("ab").previous(0), 0u);
}

// Every line of GraphemeBreakTest.txt: "÷ 0020 × 0308 ÷ # ...", where ÷ marks a boundary.
TEST(TextEditModel, EveryLineOfTheUnicodeGraphemeBreakTest) {
    std::ifstream file("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
    if (!file) GTEST_SKIP() << "needs Debian's unicode-data";
    std::string line;
    int lines = 0;
    while (std::getline(file, line)) {
        const std::string body = line.substr(0, line.find('#'));
        if (body.find_first_not_of(" \t") == std::string::npos) continue;
        std::istringstream words(body);
        std::string word;
        std::string text;
        std::vector<std::size_t> boundaries;
        while (words >> word) {
            if (word == "\xC3\xB7") {  // ÷
                boundaries.push_back(text.size());
            } else if (word != "\xC3\x97") {  // ×
                text += utf8(char32_t(std::stoul(word, nullptr, 16)));
            }
        }
        ++lines;
        const TextEdit edit = edit_of(text);
        // next from each boundary is the following boundary; previous from it the one before.
        for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
            EXPECT_EQ(edit.next(boundaries[i]), boundaries[i + 1]) << line;
            EXPECT_EQ(edit.previous(boundaries[i + 1]), boundaries[i]) << line;
        }
        // From inside a cluster: next goes to its end, previous to its start.
        for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
            for (std::size_t at = boundaries[i] + 1; at < boundaries[i + 1]; ++at) {
                if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
                EXPECT_EQ(edit.next(at), boundaries[i + 1]) << line << " from " << at;
                EXPECT_EQ(edit.previous(at), boundaries[i]) << line << " from " << at;
            }
        }
    }
    EXPECT_GT(lines, 500);
}

TEST(TextEditModel, WordsSkipNonWordCharactersThenWordCharacters) {
    const TextEdit edit = edit_of("  hello world");
    EXPECT_EQ(edit.word_right(0), 7u);
    EXPECT_EQ(edit.word_right(7), 13u);
    EXPECT_EQ(edit.word_right(4), 7u);
    EXPECT_EQ(edit.word_left(13), 8u);
    EXPECT_EQ(edit.word_left(8), 2u);
    EXPECT_EQ(edit.word_left(2), 0u);
    EXPECT_EQ(edit_of("foo_bar").word_at(3), (ByteRange{0, 3}));
    EXPECT_EQ(edit_of("a  b").word_at(2), (ByteRange{2, 2}));
    EXPECT_EQ(edit_of("hello world").word_at(5), (ByteRange{0, 5}));
    EXPECT_EQ(edit_of("hello world").word_at(7), (ByteRange{6, 11}));
    // Letters and digits of any script are word characters.
    EXPECT_EQ(edit_of("stra\xC3\x9F"
                      "e 42")
                  .word_right(0),
              7u);
    EXPECT_EQ(edit_of("\xD9\xA3\xD9\xA4 x").word_right(0), 4u);  // Arabic-Indic digits
}

TEST(TextEditModel, LinesAreHardLineBreaksOnly) {
    const TextEdit edit = edit_of("ab\ncd");
    EXPECT_EQ(edit.line_start(4), 3u);
    EXPECT_EQ(edit.line_end(4), 5u);
    EXPECT_EQ(edit.line_end(2), 2u);
    EXPECT_EQ(edit.line_start(2), 0u);
    EXPECT_EQ(edit.line_start(3), 3u);
}

TEST(TextEditModel, Utf16OffsetsCountAstralCharactersTwice) {
    const TextEdit edit = edit_of("a" + utf8(0x1F600) + "b");
    EXPECT_EQ(edit.range_to_utf16({0, 5}), (ByteRange{0, 3}));
    EXPECT_EQ(edit.range_from_utf16({0, 3}), (ByteRange{0, 5}));
    EXPECT_EQ(edit.range_from_utf16({2, 2}), (ByteRange{5, 5}));
    EXPECT_EQ(edit.range_from_utf16({0, 99}), (ByteRange{0, 6}));
}

// Against Qt's decoder: the UTF-16 length of every prefix, and back, over 10,000 random strings.
TEST(TextEditModel, Utf16OffsetsAgreeWithQtOverRandomText) {
    std::mt19937 random(1234);
    const char32_t pool[] = {'a',    'Z',    ' ',     '\n',    0xE9,    0x301,
                             0x4E2D, 0x200D, 0x1F600, 0x1F468, 0x10348, 0xFFFD};
    for (int round = 0; round < 10000; ++round) {
        std::string text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i) text += utf8(pool[random() % std::size(pool)]);
        const TextEdit edit = edit_of(text);
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
            const auto units = std::size_t(QString::fromUtf8(text.data(), qsizetype(at)).size());
            ASSERT_EQ(edit.range_to_utf16({at, at}).first, units) << text << " at " << at;
            ASSERT_EQ(edit.range_from_utf16({units, units}).first, at) << text << " at " << at;
        }
    }
}

TEST(TextEditModel, TheOffsetMapFollowsCollapsedSpacesAndAGrowingTransform) {
    // "a   b" collapses to "a b": the three spaces all map to the one kept, "b" to 2.
    const std::string spaces = "a   b";
    const design_core::PreparedText collapsed = design_core::prepare_text_with_map(
        spaces, design_core::WhiteSpace::Normal, design_core::TextTransform::None);
    ASSERT_EQ(collapsed.text, "a b");
    const OffsetMap map(spaces, collapsed.map);
    EXPECT_EQ(map.prepared_offsets(), (std::vector<std::size_t>{0, 1, 1, 1, 2, 3}));
    EXPECT_EQ(map.to_prepared(4), 2u);
    EXPECT_EQ(map.to_raw(1), 1u);
    EXPECT_EQ(map.to_raw(2), 4u);  // the first raw boundary that lands at "b" or after
    EXPECT_EQ(map.to_raw(3), 5u);
    EXPECT_EQ(map.to_prepared(99), 3u);
    // "straße" in uppercase is "STRASSE": ß (2 bytes) becomes SS; no prepared offset is skipped on the
    // way back, and a prepared offset inside "SS" goes to the raw character after ß.
    const std::string strasse =
        "stra\xC3\x9F"
        "e";
    const design_core::PreparedText upper = design_core::prepare_text_with_map(
        strasse, design_core::WhiteSpace::Normal, design_core::TextTransform::Uppercase);
    ASSERT_EQ(upper.text, "STRASSE");
    const OffsetMap grown(strasse, upper.map);
    EXPECT_FALSE(grown.boundaries()[5]);
    EXPECT_EQ(grown.to_raw(4), 4u);
    EXPECT_EQ(grown.to_raw(5), 6u);
    EXPECT_EQ(grown.to_raw(7), 7u);
    EXPECT_EQ(grown.to_raw(99), 7u);
    EXPECT_EQ(OffsetMap("", {}).to_raw(3), 0u);
    EXPECT_EQ(OffsetMap("", {}).to_prepared(3), 0u);
}

}  // namespace
}  // namespace olvik::canvas
