/*
 * Reads and prints grid track lists and grid line placements, and works out how many tracks a list
 * yields. Parsing keeps repeats as written, so a list prints in its short form and grows into
 * single tracks only in `expand`. Counting and expanding both stop at MAX_GRID_TRACKS, which
 * bounds the memory a huge repeat count can claim. For a list with auto repeats, the caller picks
 * a repetition number, with `max_auto_repetitions` as the upper bound, and passes the same one to
 * `track_count` and `expand`. Placements are parsed separately, as a start and an optional end.
 */
#include "design-core/css/grid.h"

#include <algorithm>
#include <cmath>

namespace design_core {

// A Track can itself hold a TrackMinMax, so the two sides live on the heap; held by value, the
// types would contain each other without end.
TrackMinMax::TrackMinMax(Track min, Track max)
    : min(std::make_unique<Track>(std::move(min))), max(std::make_unique<Track>(std::move(max))) {}

// Copies the tracks and not the pointers, so each object owns its own sides. Both sides of `other`
// must be set.
TrackMinMax::TrackMinMax(const TrackMinMax& other)
    : min(std::make_unique<Track>(*other.min)), max(std::make_unique<Track>(*other.max)) {}

TrackMinMax& TrackMinMax::operator=(const TrackMinMax& other) {
    if (this != &other) {
        min = std::make_unique<Track>(*other.min);
        max = std::make_unique<Track>(*other.max);
    }
    return *this;
}

// Defined here, where Track is complete, because unique_ptr needs the full type to delete it.
TrackMinMax::~TrackMinMax() = default;

// Compares the tracks pointed to, so two separate copies are equal; nested pairs recurse through
// Track's own comparison.
bool operator==(const TrackMinMax& a, const TrackMinMax& b) { return *a.min == *b.min && *a.max == *b.max; }

namespace {

// The text between `prefix(` and a final ")", when `t` has that form with something in between or, with
// `allow_empty`, nothing.
std::optional<std::string_view> call_inner(std::string_view t, std::string_view prefix, bool allow_empty) {
    if (!t.starts_with(prefix) || !t.ends_with(')')) return std::nullopt;
    // `prefix` includes its "(", so the one extra character is the ")". "fit-content()" is 12 + 1
    // characters long and is refused unless `allow_empty` is set.
    if (t.size() < prefix.size() + 1 || (!allow_empty && t.size() == prefix.size() + 1)) return std::nullopt;
    return t.substr(prefix.size(), t.size() - prefix.size() - 1);
}

// `depth` counts the functions already entered around this text. It grows by one for each side of
// a minmax, so the recursion is bounded.
std::optional<Track> parse_track_at(std::string_view text, int depth) {
    std::string t = ascii_lower(trim_ws(text));
    if (t == "auto") return Track{Track::Auto{}};
    if (t == "min-content") return Track{Track::MinContent{}};
    if (t == "max-content") return Track{Track::MaxContent{}};

    if (t.ends_with("fr")) {
        // The unit is cut off before the number is read: "1.5fr" leaves "1.5".
        auto n = parse_decimal(trim_ws(std::string_view(t).substr(0, t.size() - 2)));
        if (!n || !std::isfinite(*n)) return std::nullopt;
        return Track{Track::Fr{*n}};
    }

    if (t.starts_with("minmax(")) {
        // Each level copies and splits its text; the limit keeps a deep nest from costing more.
        if (depth >= MAX_CSS_NESTING) return std::nullopt;
        auto inner = call_inner(t, "minmax(", true);
        if (!inner) return std::nullopt;
        auto parts = split_commas(*inner);
        // Exactly two sides are needed, which also refuses the empty call let through above.
        if (parts.size() != 2) return std::nullopt;
        auto min = parse_track_at(parts[0], depth + 1);
        if (!min) return std::nullopt;
        auto max = parse_track_at(parts[1], depth + 1);
        if (!max) return std::nullopt;
        return Track{TrackMinMax(std::move(*min), std::move(*max))};
    }

    if (t.starts_with("fit-content(")) {
        auto inner = call_inner(t, "fit-content(", false);
        if (!inner) return std::nullopt;
        auto limit = Dim::parse_css(*inner);
        if (!limit) return std::nullopt;
        return Track{Track::FitContent{*limit}};
    }

    auto dim = Dim::parse_css(t);
    if (!dim || dim->is_auto()) return std::nullopt;
    // A track length takes no negative value; a math function that comes out negative stays one.
    if (dim->is_plain() && dim->number() < 0) {
        // The closing parenthesis tells the two cases apart: "-10px" is refused, while a calc(10px
        // - 20px) that was reduced to -10px is put back into calc form.
        if (!t.ends_with(')')) return std::nullopt;
        return Track{Track::Length{Dim::calc(*dim->as_calc())}};
    }
    return Track{Track::Length{*dim}};
}

// Takes the text inside "repeat(…)", already lower-cased by the caller, which is why the keywords
// are compared directly.
std::optional<TrackRepeat> parse_repeat(std::string_view inner) {
    // Only the first comma separates count from pattern. In "2, minmax(0, 1fr)" the second one
    // belongs to the track.
    auto comma = inner.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    TrackRepeat repeat;
    std::string_view count = trim_ws(inner.substr(0, comma));
    if (count == "auto-fill") {
        repeat.count.kind = RepeatCount::Kind::AutoFill;
    } else if (count == "auto-fit") {
        repeat.count.kind = RepeatCount::Kind::AutoFit;
    } else {
        // NOTE: the count is kept as written; consumers expand through the clamped helpers below.
        auto n = parse_integer(count, 0, UINT32_MAX);
        if (!n) return std::nullopt;
        repeat.count = RepeatCount{RepeatCount::Kind::Count, static_cast<std::uint32_t>(*n)};
    }
    for (std::string_view token : split_ws(inner.substr(comma + 1))) {
        // Starts at depth 1 because the surrounding repeat counts as a level.
        auto track = parse_track_at(token, 1);
        if (!track) return std::nullopt;
        repeat.tracks.push_back(std::move(*track));
    }
    return repeat;
}

bool is_auto_repeat(const TrackRepeat& r) { return r.count.kind != RepeatCount::Kind::Count; }

// Tracks one entry contributes, in 64 bits: a count as written times a pattern never overflows it.
std::uint64_t entry_tracks(const TrackEntry& entry, std::uint32_t auto_repetitions) {
    if (std::holds_alternative<Track>(entry)) return 1;
    const auto& r = std::get<TrackRepeat>(entry);
    return std::uint64_t{r.count.repetitions(auto_repetitions)} * r.tracks.size();
}

}  // namespace

std::optional<Track> parse_track(std::string_view text) { return parse_track_at(text, 0); }

// `decay_t` strips const and reference so the alternatives can be compared by type. The final
// branch stands for TrackMinMax and recurses into both sides; a new alternative needs its own
// branch before it.
std::string track_to_css(const Track& track) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Track::Length>) {
                return v.length.to_css();
            } else if constexpr (std::is_same_v<T, Track::Fr>) {
                return fmt_num(v.fr) + "fr";
            } else if constexpr (std::is_same_v<T, Track::Auto>) {
                return "auto";
            } else if constexpr (std::is_same_v<T, Track::MinContent>) {
                return "min-content";
            } else if constexpr (std::is_same_v<T, Track::MaxContent>) {
                return "max-content";
            } else if constexpr (std::is_same_v<T, Track::FitContent>) {
                return "fit-content(" + v.limit.to_css() + ")";
            } else {
                return "minmax(" + track_to_css(*v.min) + ", " + track_to_css(*v.max) + ")";
            }
        },
        track.size);
}

CssResult<GridTracks> GridTracks::parse_css(std::string_view text) {
    GridTracks out;
    // An empty entry list stands for "none", and `to_css` prints it as such.
    if (ascii_iequals(trim_ws(text), "none")) return out;
    // The error carries the whole text, not just the token that failed.
    auto fail = [&] { return err(CssError::invalid("grid tracks", text)); };
    for (std::string_view token : split_ws(text)) {
        // Line names are dropped. Brackets do not group: '[a b]' leaves 'b]', which fails below.
        if (token.starts_with('[')) continue;
        std::string lower = ascii_lower(token);
        if (lower.size() > 7 && lower.starts_with("repeat(") && lower.ends_with(')')) {
            // Drops the 7 characters of "repeat(" and the final ")": "repeat(2, 1fr)" has 14
            // characters and leaves the 6 of "2, 1fr".
            auto repeat = parse_repeat(std::string_view(lower).substr(7, lower.size() - 8));
            if (!repeat) return fail();
            out.entries.emplace_back(std::move(*repeat));
            continue;
        }
        auto track = parse_track(lower);
        if (!track) return fail();
        out.entries.emplace_back(std::move(*track));
    }
    return out;
}

std::string GridTracks::to_css() const {
    if (entries.empty()) return "none";
    std::string out;
    for (const auto& entry : entries) {
        if (!out.empty()) out += ' ';
        if (const auto* track = std::get_if<Track>(&entry)) {
            out += track_to_css(*track);
            continue;
        }
        const auto& r = std::get<TrackRepeat>(entry);
        out += "repeat(";
        switch (r.count.kind) {
            case RepeatCount::Kind::AutoFill: out += "auto-fill"; break;
            case RepeatCount::Kind::AutoFit: out += "auto-fit"; break;
            case RepeatCount::Kind::Count: out += std::to_string(r.count.count); break;
        }
        out += ", ";
        for (std::size_t i = 0; i < r.tracks.size(); ++i) {
            if (i > 0) out += ' ';
            out += track_to_css(r.tracks[i]);
        }
        out += ')';
    }
    return out;
}

std::uint32_t GridTracks::track_count(std::uint32_t auto_repetitions) const {
    std::uint64_t total = 0;
    for (const auto& entry : entries) {
        total += entry_tracks(entry, auto_repetitions);
        // Stopping at the cap keeps the running sum small however many entries follow, and makes
        // the cast below lossless.
        if (total >= MAX_GRID_TRACKS) return MAX_GRID_TRACKS;
    }
    return static_cast<std::uint32_t>(total);
}

std::vector<Track> GridTracks::expand(std::uint32_t auto_repetitions) const {
    std::vector<Track> out;
    // The count is already capped, so a list such as "repeat(4294967295, 1fr)" reserves no more
    // than MAX_GRID_TRACKS places.
    out.reserve(track_count(auto_repetitions));
    for (const auto& entry : entries) {
        if (out.size() >= MAX_GRID_TRACKS) break;
        if (const auto* track = std::get_if<Track>(&entry)) {
            out.push_back(*track);
            continue;
        }
        const auto& r = std::get<TrackRepeat>(entry);
        // Without this, a large count over an empty pattern would loop billions of times and add
        // nothing.
        if (r.tracks.empty()) continue;
        for (std::uint32_t i = 0, n = r.count.repetitions(auto_repetitions); i < n; ++i) {
            for (const auto& t : r.tracks) {
                // Tested for each track, since the cap can fall in the middle of a pattern.
                if (out.size() >= MAX_GRID_TRACKS) return out;
                out.push_back(t);
            }
        }
    }
    return out;
}

// Finds how often the auto patterns can repeat beside the fixed tracks without passing the cap.
// For "100px repeat(auto-fill, 50px 1fr)" there is 1 fixed track and a pattern of 2, which gives
// (MAX_GRID_TRACKS - 1) / 2, rounded down. Several auto repeats share one number, so their
// patterns are added up.
std::uint32_t GridTracks::max_auto_repetitions() const {
    std::uint64_t fixed = 0;
    std::uint64_t pattern = 0;
    for (const auto& entry : entries) {
        const auto* r = std::get_if<TrackRepeat>(&entry);
        if (r && is_auto_repeat(*r)) {
            pattern += r->tracks.size();
        } else {
            fixed += entry_tracks(entry, 0);
        }
    }
    // With no auto pattern the number has no effect on the count, and the division below would be
    // by zero.
    if (pattern == 0) return MAX_GRID_TRACKS;
    // The comparison comes first because the unsigned subtraction would wrap round when the fixed
    // tracks exceed the cap.
    std::uint64_t room = fixed >= MAX_GRID_TRACKS ? 0 : MAX_GRID_TRACKS - fixed;
    // At least one repetition is reported even when no room is left; `expand` then cuts the list
    // at the cap.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, room / pattern));
}

std::optional<GridPlace> parse_place(std::string_view text) {
    std::string t = ascii_lower(trim_ws(text));
    if (t == "auto") return GridPlace::auto_();
    if (t.starts_with("span")) {
        // The limits passed here and for lines below match the target types, so the casts lose
        // nothing and larger numbers are refused rather than wrapped.
        auto n = parse_integer(trim_ws(std::string_view(t).substr(4)), 0, UINT16_MAX);
        if (!n) return std::nullopt;
        return GridPlace::span(static_cast<std::uint16_t>(*n));
    }
    // Negative line numbers are read too, but a named line is no integer and is refused.
    auto n = parse_integer(t, INT16_MIN, INT16_MAX);
    if (!n) return std::nullopt;
    return GridPlace::line(static_cast<std::int16_t>(*n));
}

std::string place_to_css(const GridPlace& place) {
    switch (place.kind) {
        case GridPlace::Kind::Auto: return "auto";
        case GridPlace::Kind::Line: return std::to_string(place.number);
        case GridPlace::Kind::Span: return "span " + std::to_string(place.number);
    }
    // Reached only if `kind` holds none of the listed values.
    return "auto";
}

CssResult<GridLine> GridLine::parse_css(std::string_view text) {
    auto fail = [&] { return err(CssError::invalid("grid line", text)); };
    auto slash = text.find('/');
    // Without a slash the position is npos, and substr then takes the whole text.
    auto start = parse_place(text.substr(0, slash));
    if (!start) return fail();
    GridLine line{*start, GridPlace::auto_()};
    if (slash != std::string_view::npos) {
        std::string_view rest = text.substr(slash + 1);
        // Reading ends at a second slash, so "1 / 3 / 5" gives 1 and 3.
        auto end = parse_place(rest.substr(0, rest.find('/')));
        if (!end) return fail();
        line.end = *end;
    }
    return line;
}

std::string GridLine::to_css() const {
    // An auto end is left out because parsing fills it in again: "2 / auto" prints "2", which
    // reads back as the same pair.
    if (end.kind == GridPlace::Kind::Auto) return place_to_css(start);
    return place_to_css(start) + " / " + place_to_css(end);
}

}  // namespace design_core
