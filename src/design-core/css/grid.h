#pragma once
// Grid layout values: the track lists of grid-template-columns/-rows and grid-auto-columns/-rows, and the
// placement of an item in grid-column and grid-row. A practical subset of CSS grid: sizes, fr, the content
// keywords, minmax(), fit-content() and repeat() with a count, auto-fill or auto-fit; line names are
// skipped, named lines and areas are not supported.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "design-core/css/length.h"
#include "design-core/css/value.h"

namespace design_core {

// css-grid-2 "Clamping Overly Large Grids" (#overlarge-grids) lets a user agent bound the grid. We bound
// the expanded track list of one axis to 10,000 tracks, the least the CSS working group recommends and
// what Firefox supports (Chromium allows 10,000,000), so that no repeat() count written in a document makes
// a consumer allocate per repetition beyond it.
inline constexpr std::uint32_t MAX_GRID_TRACKS = 10000;

struct Track;

// minmax(min, max). Owns its two tracks; copies are deep.
struct TrackMinMax {
    std::unique_ptr<Track> min;
    std::unique_ptr<Track> max;

    TrackMinMax(Track min, Track max);
    TrackMinMax(const TrackMinMax& other);
    TrackMinMax(TrackMinMax&&) noexcept = default;
    TrackMinMax& operator=(const TrackMinMax& other);
    TrackMinMax& operator=(TrackMinMax&&) noexcept = default;
    ~TrackMinMax();

    friend bool operator==(const TrackMinMax& a, const TrackMinMax& b);
};

// One track size.
struct Track {
    struct Length {
        Dim length;  // never Auto
        bool operator==(const Length&) const = default;
    };
    struct Fr {
        float fr = 1;  // finite, any sign
        bool operator==(const Fr&) const = default;
    };
    struct Auto {
        bool operator==(const Auto&) const = default;
    };
    struct MinContent {
        bool operator==(const MinContent&) const = default;
    };
    struct MaxContent {
        bool operator==(const MaxContent&) const = default;
    };
    struct FitContent {
        Dim limit;
        bool operator==(const FitContent&) const = default;
    };
    using MinMax = TrackMinMax;

    std::variant<Length, Fr, Auto, MinContent, MaxContent, FitContent, MinMax> size;

    bool operator==(const Track&) const = default;
};

// A repeat() count as written: a number, auto-fill or auto-fit.
struct RepeatCount {
    enum class Kind : std::uint8_t { Count, AutoFill, AutoFit };
    Kind kind = Kind::Count;
    std::uint32_t count = 1;  // for Count, as written (0 included)

    // How many times to lay out the pattern: the count as written, or for auto-fill and auto-fit the
    // `auto_repetitions` the layout computed from the available space.
    std::uint32_t repetitions(std::uint32_t auto_repetitions) const {
        return kind == Kind::Count ? count : auto_repetitions;
    }

    bool operator==(const RepeatCount&) const = default;
};

// repeat(count, tracks…); the pattern may be empty.
struct TrackRepeat {
    RepeatCount count;
    std::vector<Track> tracks;

    bool operator==(const TrackRepeat&) const = default;
};

using TrackEntry = std::variant<Track, TrackRepeat>;

// A track list; empty is "none".
struct GridTracks {
    std::vector<TrackEntry> entries;

    static CssResult<GridTracks> parse_css(std::string_view text);
    std::string to_css() const;

    // The number of tracks the list expands to, at most MAX_GRID_TRACKS, computed without expanding.
    // `auto_repetitions` stands for the repetitions of auto-fill and auto-fit repeats.
    std::uint32_t track_count(std::uint32_t auto_repetitions = 1) const;

    // The tracks one by one, repeats unrolled, cut after MAX_GRID_TRACKS tracks (the tracks past the limit
    // are dropped, as browsers drop them).
    std::vector<Track> expand(std::uint32_t auto_repetitions = 1) const;

    // The most auto-fill/auto-fit repetitions that still fit the limit beside the list's other tracks,
    // for a layout that computes repetitions from the available space (at least 1 when the pattern fits).
    std::uint32_t max_auto_repetitions() const;

    bool operator==(const GridTracks&) const = default;
};

// One end of a placement: auto, a line number (negative counts from the end) or a span of tracks.
struct GridPlace {
    enum class Kind : std::uint8_t { Auto, Line, Span };
    Kind kind = Kind::Auto;
    std::int32_t number = 0;  // Line: a signed 16-bit line, Span: an unsigned 16-bit track count

    static constexpr GridPlace auto_() { return GridPlace{}; }
    static constexpr GridPlace line(std::int16_t n) { return GridPlace{Kind::Line, n}; }
    static constexpr GridPlace span(std::uint16_t n) { return GridPlace{Kind::Span, n}; }

    bool operator==(const GridPlace&) const = default;
};

// grid-column / grid-row: start and end.
struct GridLine {
    GridPlace start;
    GridPlace end;

    static CssResult<GridLine> parse_css(std::string_view text);
    std::string to_css() const;

    bool operator==(const GridLine&) const = default;
};

// One track size; nothing when the text is not one. minmax() nesting stops at MAX_CSS_NESTING.
std::optional<Track> parse_track(std::string_view text);
std::string track_to_css(const Track& track);

std::optional<GridPlace> parse_place(std::string_view text);
std::string place_to_css(const GridPlace& place);

static_assert(CssValue<GridTracks> && CssValue<GridLine>);

}  // namespace design_core
