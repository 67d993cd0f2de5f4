/*
 * Checks grid track lists and grid line placements, from text to model to canonical print, along
 * with the limits that keep hostile sizes manageable. Parsing keeps a repeat count as written; the
 * limit on tracks applies only when a consumer asks track_count() or expand(), so the tests look
 * at both sides of that split. Nesting of minmax() is bounded during parsing instead. The track
 * and line tables share one row type and the same pattern of refusal and round trip.
 */
#include "design-core/css/grid.h"

#include <gtest/gtest.h>

#include <string>

using namespace design_core;

namespace {

struct Row {
    const char* in;
    const char* out;  // nullptr: refused
};

TEST(GridTracks, Table) {
    // Line names in brackets are accepted and dropped, but a bracket with white space inside is
    // refused. Repeat counts must fit an unsigned 32-bit integer: 4294967295 passes and 4294967296
    // does not. A repeat may be empty or have a count of zero, yet it may not contain another
    // repeat, while minmax() may nest. Lengths are normalised on the way, so 2in becomes 2 * 96 =
    // 192px.
    Row rows[] = {
        {"none", "none"},
        {"NONE", "none"},
        {"", "none"},
        {"   ", "none"},
        {"1fr 1fr", "1fr 1fr"},
        {"1.5FR", "1.5fr"},
        {"-1fr", "-1fr"},
        {"0fr", "0fr"},
        {"1 fr", nullptr},
        {"fr", nullptr},
        {"repeat(3, 1fr)", "repeat(3, 1fr)"},
        {"REPEAT(auto-fill, minmax(100px, 1fr))", "repeat(auto-fill, minmax(100px, 1fr))"},
        {"repeat(auto-fill, minmax(100px, 1fr))", "repeat(auto-fill, minmax(100px, 1fr))"},
        {"repeat( auto-fit ,100px)", "repeat(auto-fit, 100px)"},
        {"repeat(+2, 10px 20px)", "repeat(2, 10px 20px)"},
        {"repeat(0, 1fr)", "repeat(0, 1fr)"},
        {"repeat(3,)", "repeat(3, )"},
        {"repeat(65536, 1fr)", "repeat(65536, 1fr)"},
        {"repeat(100000000, 10px)", "repeat(100000000, 10px)"},
        {"repeat(4294967295, 1px)", "repeat(4294967295, 1px)"},
        {"repeat(4294967296, 1px)", nullptr},
        {"repeat(-1, 1fr)", nullptr},
        {"repeat(3 1fr)", nullptr},
        {"repeat(3, bogus)", nullptr},
        {"repeat(auto, 1fr)", nullptr},
        {"repeat(3, repeat(2, 1px))", nullptr},
        {"100px [main-start] 1fr", "100px 1fr"},
        {"[full-start] minmax(1em, 1fr) [main-start] minmax(0, 40em) [main-end]",
         "minmax(1em, 1fr) minmax(0px, 40em)"},
        {"[a b] 1fr", nullptr},
        {"minmax(auto, 1FR)", "minmax(auto, 1fr)"},
        {"minmax(min-content, max-content)", "minmax(min-content, max-content)"},
        {"minmax(1fr)", nullptr},
        {"minmax(1px, 2px, 3px)", nullptr},
        {"minmax()", nullptr},
        {"minmax(minmax(1px, 2px), 3px)", "minmax(minmax(1px, 2px), 3px)"},
        {"fit-content(200px)", "fit-content(200px)"},
        {"fit-content(50%)", "fit-content(50%)"},
        {"fit-content(bogus)", nullptr},
        {"fit-content()", nullptr},
        {"fit-content", "fit-content"},
        {"50%", "50%"},
        {"min-content", "min-content"},
        {"auto auto", "auto auto"},
        {"calc(100% - 10px) 2in", "calc(100% - 10px) 192px"},
        {"subgrid", nullptr},
        {"masonry", nullptr},
        {"none 1fr", nullptr},
    };
    for (const auto& row : rows) {
        auto parsed = GridTracks::parse_css(row.in);
        if (!row.out) {
            ASSERT_FALSE(parsed.ok()) << row.in << " gave " << parsed.value().to_css();
            // The quoted text is the original input, even if the bad part sits deep inside a
            // repeat.
            EXPECT_EQ(parsed.error().message(), std::string("invalid grid tracks value `") + row.in + "`");
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << row.in << ": " << parsed.error().message();
        EXPECT_EQ(parsed.value().to_css(), row.out) << row.in;
    }
}

TEST(GridTracks, Model) {
    auto tracks = GridTracks::parse_css("100px repeat(auto-fill, minmax(100px, 1fr)) 2fr").value();
    ASSERT_EQ(tracks.entries.size(), 3u);
    // Entries are either a Track or a TrackRepeat, and std::get throws if the repeat was held as
    // anything else. The reference points into tracks, which must outlive it.
    const auto& repeat = std::get<TrackRepeat>(tracks.entries[1]);
    EXPECT_EQ(repeat.count.kind, RepeatCount::Kind::AutoFill);
    ASSERT_EQ(repeat.tracks.size(), 1u);
    const auto& mm = std::get<Track::MinMax>(repeat.tracks[0].size);
    EXPECT_EQ(*mm.min, Track{Track::Length{Dim::px(100)}});
    EXPECT_EQ(*mm.max, Track{Track::Fr{1}});
    EXPECT_EQ(std::get<Track>(tracks.entries[2]), Track{Track::Fr{2}});

    // Copies are deep and compare by value.
    GridTracks copy = tracks;
    EXPECT_EQ(copy, tracks);
    // The limits of a minmax sit behind pointers, so &* takes the address of the track pointed to.
    // Different addresses with equal values show that the copy owns its own tracks; a shared one
    // would let a change reach the original.
    EXPECT_NE(&*std::get<Track::MinMax>(std::get<TrackRepeat>(copy.entries[1]).tracks[0].size).min, &*mm.min);
    EXPECT_NE(GridTracks::parse_css("minmax(1px, 2px)").value(), GridTracks::parse_css("minmax(1px, 3px)").value());
}

TEST(GridTracks, MinMaxNestingIsBounded) {
    // Nests in the first argument: nest(2) gives `minmax(minmax(1px, 2px), 2px)`. Apart from its
    // depth the text is well formed, so a refusal can only come from the nesting limit.
    auto nest = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "minmax(";
        text += "1px";
        for (int i = 0; i < depth; ++i) text += ", 2px)";
        return text;
    };
    // The limit is inclusive: exactly MAX_CSS_NESTING levels parse and one more is refused.
    // parse_track has to hold the same limit when called directly.
    EXPECT_TRUE(GridTracks::parse_css(nest(MAX_CSS_NESTING)).ok());
    EXPECT_FALSE(GridTracks::parse_css(nest(MAX_CSS_NESTING + 1)).ok());
    EXPECT_FALSE(parse_track(nest(MAX_CSS_NESTING + 1)));

    // A parser that recursed to the bottom before checking could run out of stack at this depth.
    // It has to end in an ordinary error instead.
    std::string deep = nest(100000);
    auto parsed = GridTracks::parse_css(deep);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().kind, std::string_view("grid tracks"));
    // Never closed, so a search for the matching parenthesis fails at each level it tries; this
    // too must end in a refusal.
    std::string open;
    for (int i = 0; i < 100000; ++i) open += "minmax(";
    EXPECT_FALSE(GridTracks::parse_css(open).ok());
}

TEST(GridTracks, RepeatCountsAreClampedForConsumers) {
    auto huge = GridTracks::parse_css("repeat(100000000, 10px)").value();
    // The model keeps the written count, which lets the text print back unchanged; only the two
    // calls below clamp it.
    EXPECT_EQ(std::get<TrackRepeat>(huge.entries[0]).count.count, 100000000u);
    EXPECT_EQ(huge.track_count(), MAX_GRID_TRACKS);
    auto expanded = huge.expand();
    EXPECT_EQ(expanded.size(), MAX_GRID_TRACKS);
    EXPECT_EQ(expanded.back(), Track{Track::Length{Dim::px(10)}});

    struct Case {
        const char* text;
        // Stands in for the number of times an auto-fill or auto-fit repeat runs, which the text
        // alone does not settle.
        std::uint32_t auto_repetitions;
        std::uint32_t count;
        // The most auto repetitions that still fit under the track limit; with no auto repeat in
        // the list it is the limit itself.
        std::uint32_t max_auto;
    } cases[] = {
        {"none", 1, 0, MAX_GRID_TRACKS},
        {"1px 2px", 1, 2, MAX_GRID_TRACKS},
        {"repeat(3, 1px 2px) 5px", 1, 7, MAX_GRID_TRACKS},
        {"repeat(0, 1fr) repeat(3, )", 1, 0, MAX_GRID_TRACKS},
        {"10px repeat(auto-fill, 1px 2px)", 4, 9, 4999},
        {"repeat(auto-fit, 1px)", 20000, MAX_GRID_TRACKS, 10000},
        {"repeat(4294967295, 1px 2px 3px) repeat(4294967295, 1px)", 1, MAX_GRID_TRACKS, MAX_GRID_TRACKS},
        {"repeat(9999, 1px) repeat(auto-fill, 1px 2px)", 1, MAX_GRID_TRACKS, 1},
    };
    for (const auto& c : cases) {
        auto tracks = GridTracks::parse_css(c.text).value();
        // For `10px repeat(auto-fill, 1px 2px)` with 4 repetitions the count is 1 + 4 * 2 = 9.
        // Counts such as 4294967295 * 3 exceed 32 bits, and the result still has to be the limit
        // rather than a wrapped number.
        EXPECT_EQ(tracks.track_count(c.auto_repetitions), c.count) << c.text;
        // Both calls must agree, so a consumer can size its storage from track_count() and fill it
        // from expand().
        EXPECT_EQ(tracks.expand(c.auto_repetitions).size(), c.count) << c.text;
        // With a limit of 10000, one fixed track leaves 9999 places, and 9999 / 2 rounds down to
        // 4999. After 9999 fixed tracks no pair fits, but the answer stays at 1 and the count is
        // cut at the limit instead.
        EXPECT_EQ(tracks.max_auto_repetitions(), c.max_auto) << c.text;
    }

    // The tracks past the limit are the ones dropped.
    auto cut = GridTracks::parse_css("repeat(9999, 1px) 7px 8px").value().expand();
    ASSERT_EQ(cut.size(), MAX_GRID_TRACKS);
    // 9999 tracks plus 7px fill the limit exactly, so 8px is the one dropped.
    EXPECT_EQ(cut.back(), Track{Track::Length{Dim::px(7)}});
}

TEST(GridLine, Table) {
    Row rows[] = {
        {"1 / 3", "1 / 3"},
        {" 1/ -1 ", "1 / -1"},
        {"-1 / -3", "-1 / -3"},
        {"span 2", "span 2"},
        {"SPAN2", "span 2"},
        {"span +2", "span 2"},
        {"span 0", "span 0"},
        {"2 / span 3", "2 / span 3"},
        {"span 2 / -1", "span 2 / -1"},
        {"3 / auto", "3"},
        {"auto / 3", "auto / 3"},
        {"auto", "auto"},
        {"1 / 2 / 3", "1 / 2"},
        {"0", "0"},
        {"+4", "4"},
        {"-32768 / 32767", "-32768 / 32767"},
        {"span 65535", "span 65535"},
        {"span", nullptr},
        {"span -1", nullptr},
        {"span 65536", nullptr},
        {"header", nullptr},
        {"1 /", nullptr},
        {"/ 2", nullptr},
        {"", nullptr},
        {"40000", nullptr},
        {"-32769", nullptr},
        {"1.5", nullptr},
        {"span 2 span", nullptr},
    };
    for (const auto& row : rows) {
        auto parsed = GridLine::parse_css(row.in);
        if (!row.out) {
            ASSERT_FALSE(parsed.ok()) << row.in << " gave " << parsed.value().to_css();
            EXPECT_EQ(parsed.error().message(), std::string("invalid grid line value `") + row.in + "`");
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << row.in << ": " << parsed.error().message();
        EXPECT_EQ(parsed.value().to_css(), row.out) << row.in;
    }
    EXPECT_EQ(GridLine::parse_css("2 / span 3").value(), (GridLine{GridPlace::line(2), GridPlace::span(3)}));
    // A missing end is filled in as auto, which makes `-1` and `-1 / auto` the same value.
    EXPECT_EQ(GridLine::parse_css("-1").value(), (GridLine{GridPlace::line(-1), GridPlace::auto_()}));
}

}  // namespace
