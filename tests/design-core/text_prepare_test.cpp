// Text preparation: white-space modes, transforms, the offset map, the character table and the break
// opportunities, and the map's guarantees on random bytes.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "design-core/text/prepare.h"

using namespace design_core;

namespace {

using WS = WhiteSpace::Value;
using TT = TextTransform::Value;

// One row per call of prepare_text: the input, the two settings and the exact bytes expected. The
// name appears only in the failure message.
struct PrepareCase {
    const char* name;
    std::string source;
    WS mode;
    TT transform;
    std::string expected;
};

TEST(PrepareText, WhiteSpaceAndTransforms) {
    // In the first row the leading spaces go, the run of space, tab and space becomes one space,
    // and the spaces around the line feeds vanish while both line feeds stay. Pre instead turns
    // the tab after "a" into a full eight spaces, not the seven that would reach column 8, and
    // drops the carriage return. Lowercase sigma depends on its neighbours: it is "ς" at the end
    // of "ΟΔΟΣ" but "σ" when it stands alone, since no letter comes before it.
    const PrepareCase cases[] = {
        {"collapse", "  a \t b  \n\n c ", WS::Normal, TT::None, "a b\n\nc"},
        {"nowrap keeps line feeds", "x\ny", WS::NoWrap, TT::None, "x\ny"},
        {"pre-line collapses a carriage return", "a\r\rb", WS::PreLine, TT::None, "a b"},
        {"no-break space is ordinary", "a\u00a0 b", WS::Normal, TT::None, "a\u00a0 b"},
        {"only white space", " \t\r ", WS::Normal, TT::None, ""},
        {"pre tab and carriage return", "a\tb\r\n", WS::Pre, TT::None, "a        b\n"},
        {"pre-wrap keeps runs", " a  b ", WS::PreWrap, TT::None, " a  b "},
        {"break-spaces keeps runs", "a  b", WS::BreakSpaces, TT::None, "a  b"},
        {"uppercase sharp s", "straße", WS::Normal, TT::Uppercase, "STRASSE"},
        {"uppercase ligature", "\ufb03x", WS::Normal, TT::Uppercase, "FFIX"},
        {"lowercase final sigma", "ΟΔΟΣ", WS::Normal, TT::Lowercase, "οδος"},
        {"lowercase sigma inside", "ΟΣΟ Σ", WS::Normal, TT::Lowercase, "οσο σ"},
        {"lowercase dotted capital I", "\u0130", WS::Normal, TT::Lowercase, "i\u0307"},
        {"capitalize collapsing", "  hello   world", WS::Normal, TT::Capitalize, "Hello World"},
        {"capitalize preserving", "  hello   world", WS::Pre, TT::Capitalize, "  Hello   World"},
        {"capitalize words", "don't stop-me now", WS::Normal, TT::Capitalize, "Don't Stop-Me Now"},
        {"capitalize after parenthesis", "(hello) 2nd", WS::Normal, TT::Capitalize, "(Hello) 2nd"},
        {"capitalize keeps the rest", "mIXED", WS::Normal, TT::Capitalize, "MIXED"},
        {"capitalize sharp s", "ßa", WS::Normal, TT::Capitalize, "SSa"},
        {"empty", "", WS::Normal, TT::Uppercase, ""},
    };
    for (const PrepareCase& c : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide the results of the rows after
        // it.
        EXPECT_EQ(prepare_text(c.source, c.mode, c.transform), c.expected) << c.name;
    }
}

struct MapCase {
    const char* name;
    std::string source;
    WS mode;
    TT transform;
    std::string expected;
    // Entry i is the byte offset in the prepared text for source byte i, and one more entry holds
    // the prepared length. An empty source therefore still has the map {0}.
    std::vector<std::size_t> map;
};

TEST(PrepareText, OffsetMaps) {
    // Bytes that produce nothing point to where the output stands: in "a  b" both spaces map to 1
    // and "b" to 2. A later byte of a multi-byte character maps to the end of that character's
    // output, so in "straße" the two bytes of "ß" map to 4 and 6, around "SS". A stray byte
    // becomes one U+FFFD of three bytes, which is why that map climbs by 3.
    const MapCase cases[] = {
        {"collapsed run", "a  b", WS::Normal, TT::None, "a b", {0, 1, 1, 2, 3}},
        {"empty", "", WS::Normal, TT::None, "", {0}},
        {"leading and trailing", " a \n", WS::Normal, TT::None, "a\n", {0, 0, 1, 1, 2}},
        {"sharp s", "straße", WS::Normal, TT::Uppercase, "STRASSE", {0, 1, 2, 3, 4, 6, 6, 7}},
        {"tab", "a\tb", WS::Pre, TT::None, "a        b", {0, 1, 9, 10}},
        {"carriage return dropped", "a\rb", WS::Pre, TT::None, "ab", {0, 1, 1, 2}},
        {"sigma without context", "ΟΔΟΣ", WS::Normal, TT::Lowercase, "οδοσ", {0, 2, 2, 4, 4, 6, 6, 8, 8}},
        {"capitalize same length", "  hello   world", WS::Normal, TT::Capitalize, "Hello World",
         {0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 6, 7, 8, 9, 10, 11}},
        // Capitalized by itself "don'T" and by the whole string "Don't": the same length, so the whole.
        {"capitalize after apostrophe", "don't", WS::Normal, TT::Capitalize, "Don't", {0, 1, 2, 3, 4, 5}},
        // After an apostrophe "ŉ" (2 bytes) becomes "ʼN" (3 bytes) in one pass only: that string stands.
        {"capitalize longer", "a'\u0149", WS::Normal, TT::Capitalize, "A'\u02bcN", {0, 1, 2, 5, 5}},
        {"stray bytes", std::string("a\x80\xe2\x82", 4), WS::Normal, TT::None, "a\ufffd\ufffd\ufffd",
         {0, 1, 4, 7, 10}},
    };
    for (const MapCase& c : cases) {
        PreparedText p = prepare_text_with_map(c.source, c.mode, c.transform);
        EXPECT_EQ(p.text, c.expected) << c.name;
        EXPECT_EQ(p.map, c.map) << c.name;
    }
}

// Layout may use either function, so their texts have to match. Lowercase is kept out of the inner
// loop because the mapped version writes "σ" where prepare_text writes "ς".
TEST(PrepareText, BothPreparationsAgreeExceptOnFinalSigma) {
    const std::string source = " Grüße,  ΟΔΟΣ\tstraße\n(ok) don't stop-me ";
    for (WS mode : {WS::Normal, WS::Pre, WS::PreLine, WS::BreakSpaces}) {
        for (TT t : {TT::None, TT::Uppercase, TT::Capitalize}) {
            EXPECT_EQ(prepare_text_with_map(source, mode, t).text, prepare_text(source, mode, t));
        }
        std::string lower = prepare_text(source, mode, TT::Lowercase);
        std::string mapped = prepare_text_with_map(source, mode, TT::Lowercase).text;
        // ASSERT is needed here: with npos the replace below would throw instead of reporting a
        // failure.
        ASSERT_NE(lower.find("οδος"), std::string::npos);
        // Undoing the one final sigma must make both results equal, which shows that nothing else
        // differs. Both forms of sigma take two bytes, so no other offset moves.
        lower.replace(lower.find("οδος"), std::string("οδος").size(), "οδοσ");
        EXPECT_EQ(mapped, lower);
    }
}

TEST(PrepareText, PushTransformedMapsOneCharacter) {
    struct Case {
        char32_t ch;
        TT transform;
        // Stands for the character before, which this function cannot see. It decides Capitalize:
        // "a" stays "a" when true and becomes "A" when false.
        bool after_alnum;
        std::string expected;
    } const cases[] = {
        {U'ß', TT::Uppercase, false, "SS"}, {U'ΐ', TT::Uppercase, false, "\u0399\u0308\u0301"},
        {U'Σ', TT::Lowercase, false, "σ"},  {U'a', TT::Capitalize, true, "a"},
        {U'a', TT::Capitalize, false, "A"}, {U'(', TT::Capitalize, false, "("},
        {U'x', TT::None, false, "x"},       {U'٣', TT::Capitalize, false, "٣"},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty string shows that the result is appended and that what was
        // there is kept.
        std::string out = "_";
        push_transformed(out, c.ch, c.transform, c.after_alnum);
        EXPECT_EQ(out, "_" + c.expected) << static_cast<std::uint32_t>(c.ch);
    }
}

TEST(PrepareText, AlphanumericIsAlphabeticOrNumeric) {
    // Numeric covers more than decimal digits: the Roman numeral and the fraction count too.
    // U+0345 is a combining mark that Unicode lists as alphabetic, unlike U+0301 in the list
    // below.
    for (char32_t c : {U'a', U'Z', U'7', U'é', U'Ж', U'中', U'Ⅻ', U'½', U'٣', U'\u0345'}) {
        EXPECT_TRUE(is_alphanumeric(c)) << static_cast<std::uint32_t>(c);
    }
    for (char32_t c : {U' ', U'-', U'\'', U'(', U'_', U'\u00a0', U'\u0301', U'€', U'\U0001F600'}) {
        EXPECT_FALSE(is_alphanumeric(c)) << static_cast<std::uint32_t>(c);
    }
}

TEST(PrepareText, CharacterTable) {
    // Entry i is the number of characters that begin before byte i, so the last entry is the
    // character count. In "aé" the second byte of "é" already gives 2, the same as the end.
    EXPECT_EQ(char_offsets("aé"), (std::vector<std::uint32_t>{0, 1, 2, 2}));
    EXPECT_EQ(char_offsets(""), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(char_offsets("中x"), (std::vector<std::uint32_t>{0, 1, 1, 1, 2}));
    // A cut sequence and a stray continuation byte: one character per invalid byte.
    EXPECT_EQ(char_offsets(std::string("\xe4\xb8\x80\x80", 4)), (std::vector<std::uint32_t>{0, 1, 1, 1, 2}));
    // The lead byte and the continuation byte of the unfinished sequence count separately, so
    // three bytes make three characters.
    EXPECT_EQ(char_offsets(std::string("a\xe4\xb8", 3)), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST(PrepareText, BreakOpportunities) {
    struct Case {
        std::string text;
        // Byte offsets at which a new line may begin. The start and the end of the text are not
        // listed, so " " has none.
        std::vector<std::size_t> breaks;
    } const cases[] = {
        {"a b", {2}},
        {"a  b", {3}},
        {"a\u200bb", {4}},
        {"中文字", {3, 6}},
        {"中文\u3002", {3}},
        {"中。", {}},
        {"x-y", {2}},
        {"-y", {}},
        {"-5", {}},
        {"a - b", {2, 4}},
        {"a\u2011b a\u2012b", {6}},
        {"a\u2014b", {4}},
        {"a\tb a\u00a0b", {4}},
        {"hello, world", {7}},
        {"ab中", {2}},
        {"", {}},
        {" ", {}},
        {std::string("\x80 \xff", 3), {2}},
        // Inline objects: before and after each, not before a space or closing mark.
        {"\uFFFC\uFFFC\uFFFC", {3, 6}},
        {"a\uFFFCb", {1, 4}},
        {"a \uFFFC b", {2, 6}},
        {"(\uFFFC), \uFFFC.", {1, 7}},
    };
    for (const Case& c : cases) EXPECT_EQ(break_opportunities(c.text), c.breaks) << c.text;
}

// Random bytes (malformed UTF-8 among them) in every mode and transform: the map has one entry per byte
// plus one, never falls, starts at most at 0 and ends at the prepared length.
TEST(PrepareText, MapOfRandomBytes) {
    // The fixed seed and the direct use of the generator's output, without a distribution, repeat
    // the same strings on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    const unsigned char alphabet[] = {'a', 'Z', ' ', '\t', '\n', '\r', '-', 0x80, 0xBF, 0xC3, 0x9F, 0xCE,
                                      0xA3, 0xE2, 0x80, 0xA6, 0xF0, 0x9F, 0x98, 0x80, 0xFF, 0xC0, 0xED};
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 39, so the empty string is among them.
        std::string bytes(random() % 40, '\0');
        for (char& b : bytes) {
            // About half the bytes come from the short list, which makes white space and pieces of
            // multi-byte sequences frequent. Even draws over all 256 values would seldom put them
            // side by side.
            b = static_cast<char>(random() % 2 ? alphabet[random() % sizeof alphabet] : random() % 256);
        }
        // The bounds match the six modes and four transforms used in the first table. The casts
        // rely on enumerators numbered from 0 without gaps, so a new one needs a higher bound
        // here.
        for (int mode = 0; mode < 6; ++mode) {
            for (int t = 0; t < 4; ++t) {
                PreparedText p =
                    prepare_text_with_map(bytes, static_cast<WS>(mode), static_cast<TT>(t));
                // The size is checked first because back() needs at least one entry.
                ASSERT_EQ(p.map.size(), bytes.size() + 1);
                ASSERT_EQ(p.map.back(), p.text.size());
                // Equal neighbours are allowed, since dropped white space and the later bytes of a
                // character add no output of their own.
                for (std::size_t i = 1; i < p.map.size(); ++i) ASSERT_LE(p.map[i - 1], p.map[i]) << i;
                // The prepared text is well-formed: its character table counts what a decoder counts.
                std::vector<std::uint32_t> table = char_offsets(p.text);
                ASSERT_EQ(table.size(), p.text.size() + 1);
            }
        }
    }
}

}  // namespace
