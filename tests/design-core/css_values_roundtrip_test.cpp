// Printing a parsed value and parsing the text again must give a value that prints the same text: the
// canonical print is a fixed point. Checked over a corpus of every value type (escapes included) and
// over generated texts built from the pieces of these grammars.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "design-core/css/background.h"
#include "design-core/css/font.h"
#include "design-core/css/grid.h"
#include "design-core/css/shadow.h"

using namespace design_core;

namespace {

// Returns false when `text` does not parse; fails the test when its print is not a fixed point.
template <typename T>
bool check_fixed_point(const std::string& text) {
    auto first = T::parse_css(text);
    if (!first.ok()) return false;
    std::string printed = first.value().to_css();
    auto second = T::parse_css(printed);
    EXPECT_TRUE(second.ok()) << "`" << text << "` printed `" << printed << "`, which does not parse";
    // True means that the text was accepted. The failed check above is already recorded, and
    // value() below needs a successful result.
    if (!second.ok()) return true;
    std::string reprinted = second.value().to_css();
    EXPECT_EQ(reprinted, printed) << "from `" << text << "`";
    // Compares the second and third values, not the first, because printing may round: "1in 1pt"
    // holds 1.3333 at first but prints 1.333px. From the second value on, nothing more may be
    // lost.
    auto third = T::parse_css(reprinted);
    EXPECT_TRUE(third.ok() && third.value() == second.value()) << "`" << printed << "` reads back differently";
    return true;
}

// A refusal is a failure here, unlike in fuzz(), where generated texts are often invalid.
template <typename T>
void check_corpus(const std::vector<std::string>& corpus) {
    for (const auto& text : corpus) EXPECT_TRUE(check_fixed_point<T>(text)) << "corpus text refused: " << text;
}

TEST(ValuesRoundTrip, Corpus) {
    check_corpus<FontWeight>({"normal", "bold", "lighter", "1", "400.5", "1000"});
    check_corpus<FontSize>({"small", "smaller", "larger", "120%", "12pt", "calc(1em + 2px)", "min(10px, 2vw)"});
    check_corpus<LineHeight>({"normal", "1.25", "0", "150%", "24px", "calc(3 / 2)", "calc(1em + 1px)"});
    check_corpus<LetterSpacing>({"normal", "0", "0em", "-0.5px", "0.1em", "1mm"});
    // The doubled backslashes leave CSS escapes in the text. A space after a hex escape ends it
    // and is not part of the name, so "line\a break" holds a line feed between its two words. The
    // names with \20 and \27 at their ends check that edge spaces and apostrophes survive
    // printing.
    check_corpus<FontFamily>({
        "\"Helvetica Neue\", Arial",
        "'Open Sans', sans-serif",
        "Font_1, system-ui",
        "\"a,b\", c",
        "\"quote\\\"inside\", \"back\\\\slash\"",
        "\"line\\a break\", \"cr\\d\", \"ff\\c\"",
        "\"'apostrophes'\", \"\\27 edge\\27\"",
        "\"\\20 spaced\\20\"",
        "\"\\22\", \"\\5c\"",
        "Caf\u00e9, \"\xe6\x97\xa5\xe6\x9c\xac\"",
        "\"x\\\", y\"",
    });
    check_corpus<Shadows>({"none", "0 4px 8px rgba(0,0,0,0.2)", "red 2px 2px", "2px 2px 4px -1px inset black",
                           "1in 1pt", "1px 1px red, inset 0 0 2px blue", "currentcolor 1px 1px 1px 1px"});
    // Odd texts such as "repeat(3,)", a huge repeat count and a nested minmax() belong here
    // because the parser accepts them. Tightening the grammar would make this corpus fail.
    check_corpus<GridTracks>({"none", "1fr 1fr", "repeat(3, 1fr)", "repeat(auto-fill, minmax(100px, 1fr))",
                              "repeat(3,)", "repeat(100000000, 10px)", "[a] 100px [b] 1fr", "fit-content(20%)",
                              "minmax(minmax(1px, 2px), 3px) fit-content", "calc(100% - 1px) min-content auto"});
    check_corpus<GridLine>({"1 / 3", "-1", "span 2", "2 / span 3", "auto / -3", "span 0 / 0"});
    // The quoted URLs hold escaped quotes, commas and parentheses. In the text with "), b" inside
    // the string, that comma must not start a new layer, neither on the first reading nor after
    // printing.
    check_corpus<BgImages>({
        "none",
        "linear-gradient(red, blue)",
        "linear-gradient(0.25turn in oklab, red 10%, blue calc(100% - 10px))",
        "repeating-linear-gradient(to right top, red 0 10px, blue 10px 20px)",
        "radial-gradient(circle at top right, red, blue)",
        "radial-gradient(ellipse closest-side at 33.3% 66.7%, #abc, transparent)",
        "conic-gradient(from 1rad at 25% 75%, red 0deg, blue 0.3turn, green)",
        "repeating-conic-gradient(in oklch longer hue, red 0 10deg, blue 10deg 20deg)",
        "url(a.png), url(\"b c.png\"), url('d\\'e.png')",
        "url(\"a\\\"), b\"), url(\"back\\\\slash\"), url(\"nl\\a x\")",
        "url(\"'quoted'\"), url(\"\\20 pad\\20\")",
        "url()",
    });
}

// A small deterministic generator, so a failure names a text that can be replayed.
struct Rng {
    // The seed is the whole state, so the same seed replays the same sequence of texts.
    std::uint64_t state;
    // A linear congruential step; unsigned overflow wraps, which is the intended modulo 2^64. The
    // low bits of such a generator repeat after short periods, so only the top 31 bits are
    // returned.
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    // `n` must not be zero. The slight bias of the modulo does not matter for picking pieces.
    std::size_t below(std::size_t n) { return next() % n; }
};

std::string generate(Rng& rng, const std::vector<std::string>& pieces, std::size_t max_pieces) {
    // The single space is listed twice, so it is drawn in two of eight cases. The empty separator
    // glues neighbours together, which makes texts such as "1px50%".
    static const char* const kSeparators[] = {" ", " ", ", ", ",", "/", "", "  ", "\t"};
    std::string out;
    std::size_t n = 1 + rng.below(max_pieces);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += kSeparators[rng.below(std::size(kSeparators))];
        out += pieces[rng.below(pieces.size())];
    }
    // Close what the pieces opened, most of the time.
    if (rng.below(4) != 0) {
        // Counts every parenthesis, quoted ones too, so the result is only roughly balanced. A
        // negative depth adds nothing, and one text in four skips this step, so unclosed input is
        // tested as well.
        long depth = 0;
        for (char c : out) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        while (depth-- > 0) out += ')';
    }
    return out;
}

template <typename T>
void fuzz(const std::vector<std::string>& pieces, std::size_t max_pieces, std::uint64_t seed, int rounds,
          int min_accepted) {
    Rng rng{seed};
    int accepted = 0;
    for (int i = 0; i < rounds; ++i) {
        if (check_fixed_point<T>(generate(rng, pieces, max_pieces))) ++accepted;
        // HasFailure() covers the whole running test, so one failure also cuts later fuzz() calls
        // in that test down to a single round each. Returning here skips the acceptance check,
        // whose count would be incomplete.
        if (::testing::Test::HasFailure()) return;
    }
    // The generator must reach the accepting paths, or the test shows nothing.
    EXPECT_GE(accepted, min_accepted) << "seed " << seed;
}

// Mixes complete values with fragments that break tokens apart: lone quotes, backslashes and
// parentheses, a newline, a no-break space. Pieces are drawn by index, so adding or reordering
// entries changes every text a seed produces, and the minimum counts below may need adjusting.
const std::vector<std::string> kCommon = {
    "0", "1px", "-2.5em", "50%", "1e2", "+3", "normal", "none", "auto", "calc(1px + 2%)", "min(1px, 2em)",
    "\"", "'", "\\", "\\22 ", "\\\"", "\n", "\u00a0", "\xc3\xa9", "(", ")", "red", "#abc", "inherit",
};

TEST(ValuesRoundTrip, GeneratedFonts) {
    auto pieces = kCommon;
    for (const char* p : {"bold", "lighter", "400", "small", "larger", "1.5", "\"Helvetica Neue\"", "Arial",
                          "serif", "'a'", "Font_1", "\"a\\\"b\"", "\"x\\a y\"", "\\27", "-apple-system"}) {
        pieces.push_back(p);
    }
    // The arguments are the most pieces per text, the seed, the rounds and the fewest accepted
    // texts. The first four types hold a single value, so two pieces are enough; a font family is
    // a list and gets up to seven.
    fuzz<FontWeight>(pieces, 2, 1, 3000, 100);
    fuzz<FontSize>(pieces, 2, 2, 3000, 300);
    fuzz<LineHeight>(pieces, 2, 3, 3000, 300);
    fuzz<LetterSpacing>(pieces, 2, 4, 3000, 200);
    fuzz<FontFamily>(pieces, 7, 5, 3000, 1000);
}

TEST(ValuesRoundTrip, GeneratedShadows) {
    auto pieces = kCommon;
    for (const char* p : {"inset", "currentcolor", "rgba(0, 0, 0, 0.25)", "2px", "-1px", "4pt", "blue", "0.5px",
                          "transparent", "hsl(120 50% 50%)", "1in"}) {
        pieces.push_back(p);
    }
    // A shadow needs at least two lengths, which random pieces seldom supply, hence more rounds
    // for a modest minimum.
    fuzz<Shadows>(pieces, 5, 6, 20000, 500);
}

TEST(ValuesRoundTrip, GeneratedGrid) {
    auto pieces = kCommon;
    // The open pieces count on generate() to close them: "repeat(3,", a space and "1fr" become
    // "repeat(3, 1fr)".
    for (const char* p : {"1fr", "-0.5fr", "repeat(", "repeat(3,", "repeat(auto-fill,", "repeat(auto-fit, ",
                          "minmax(", "minmax(100px, 1fr)", "fit-content(", "fit-content", "min-content",
                          "max-content", "[a]", "[", "]", "span", "span 2", "-1", "3", "/", "65535", "70000"}) {
        pieces.push_back(p);
    }
    fuzz<GridTracks>(pieces, 4, 7, 10000, 500);
    fuzz<GridLine>(pieces, 3, 8, 10000, 300);
}

TEST(ValuesRoundTrip, GeneratedBackgrounds) {
    auto pieces = kCommon;
    for (const char* p : {"linear-gradient(", "radial-gradient(", "conic-gradient(", "repeating-linear-gradient(",
                          "repeating-conic-gradient(", "url(", "url(\"a\\\"b\")", "url('x y')", "to right",
                          "to top left", "45deg", "0.25turn", "-1rad", "100grad", "circle", "ellipse",
                          "closest-side", "at", "at top right", "at 25% 75%", "from 90deg", "from 0.5turn",
                          "in oklab", "in oklch longer hue", "red 0 50%", "blue 90deg", "green 10px",
                          "linear-gradient(red, blue)", "radial-gradient(circle at 10% 20%, red, #abc 3em)"}) {
        pieces.push_back(p);
    }
    fuzz<BgImages>(pieces, 7, 9, 10000, 300);
}

}  // namespace

namespace {

// Outside text of any size or depth gets an answer, never a crash or a stack overflow.
TEST(ValuesRoundTrip, LargeAndDeepTexts) {
    // A parser that recursed once per parenthesis would need 100000 stack frames here, and a stack
    // overflow would end the whole test program instead of failing one check.
    std::string open(100000, '(');
    std::string deep = "linear-gradient" + open + "red, blue" + std::string(100000, ')');
    EXPECT_FALSE(BgImages::parse_css(deep).ok());
    EXPECT_FALSE(BgImages::parse_css("url" + open).ok());
    EXPECT_FALSE(Shadows::parse_css("1px 1px rgb" + open).ok());
    EXPECT_FALSE(GridTracks::parse_css("repeat(2, minmax" + open + ")").ok());
    EXPECT_FALSE(GridLine::parse_css(open).ok());
    // The only deep text that is accepted: a family name may carry the unclosed parentheses.
    EXPECT_TRUE(FontFamily::parse_css("a" + open).ok());
    EXPECT_FALSE(LineHeight::parse_css("calc" + open).ok());

    std::string many;
    // The text ends in a comma. The empty item after it must not add a layer, so the count is
    // exactly 20000.
    for (int i = 0; i < 20000; ++i) many += "linear-gradient(red, blue), ";
    auto layers = BgImages::parse_css(many);
    ASSERT_TRUE(layers.ok());
    EXPECT_EQ(layers->layers.size(), 20000u);

    std::string families;
    for (int i = 0; i < 20000; ++i) families += "\"a\\\"b\", ";
    EXPECT_EQ(FontFamily::parse_css(families)->names.size(), 20000u);

    std::string tracks;
    // Each repeat stands for 131070 tracks, so the whole text asks for 2621400000, more than a
    // signed 32-bit integer holds. Parsing still succeeds, and the count stops at the limit.
    for (int i = 0; i < 20000; ++i) tracks += "repeat(65535, 1px 2px) ";
    auto grid = GridTracks::parse_css(tracks);
    ASSERT_TRUE(grid.ok());
    EXPECT_EQ(grid->track_count(), MAX_GRID_TRACKS);
}

}  // namespace
