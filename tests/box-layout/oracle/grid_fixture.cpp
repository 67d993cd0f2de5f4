/*
 * Reads the text of CSS grid declarations into the grid fields of a BoxStyle. apply_grid_property
 * picks a value parser by property name; the parsers cut the value with split and pass each word
 * down, for tracks from track to min_sizing and max_sizing and on to length_percentage. A parser
 * answers false for text it can't read, and only apply_grid_property turns that into an error
 * message. Outputs may be partly written by then, so a style has no meaning once an error is set.
 */
#include "grid_fixture.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace oracle {

using namespace box_layout;

namespace {

// std::isspace needs the cast, because a negative char is undefined behaviour there. A string of
// spaces ends with a == b and gives an empty string.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Splits at top-level `sep` (space when sep is ' ').
std::vector<std::string> split(const std::string& v, char sep) {
    std::vector<std::string> out;
    std::string cur;
    // Separators inside parentheses don't split, so "minmax(10px, 1fr) auto" gives two words at
    // spaces, not three.
    int depth = 0;
    for (char c : v) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        const bool at_sep =
            depth == 0 && (sep == ' ' ? std::isspace(static_cast<unsigned char>(c)) != 0 : c == sep);
        if (at_sep) {
            // A run of spaces makes no empty words, but between other separators an empty part is
            // kept: "1 / / 2" gives three parts, and the empty one then fails in the caller's
            // parser.
            if (!trim(cur).empty() || sep != ' ') out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The part after the last separator is kept even when empty, so "1 /" has two parts. A blank
    // value with no separator gives an empty vector, which callers have to handle before they use
    // parts[0].
    if (!trim(cur).empty() || (sep != ' ' && !out.empty())) out.push_back(trim(cur));
    return out;
}

// Succeeds only when strtof consumes the whole string, so "12abc" fails. `out` may be overwritten
// on failure too.
bool number(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

// Only the exact text "0" may go without a unit; "5" fails. Percentages are stored as fractions:
// "12.5%" becomes 0.125.
bool length_percentage(const std::string& s, LengthPercentage& out) {
    float v;
    if (s == "0") {
        out = LengthPercentage::length(0);
        return true;
    }
    if (s.size() > 2 && s.ends_with("px") && number(s.substr(0, s.size() - 2), v)) {
        out = LengthPercentage::length(v);
        return true;
    }
    if (s.size() > 1 && s.ends_with("%") && number(s.substr(0, s.size() - 1), v)) {
        out = LengthPercentage::percent(v / 100);
        return true;
    }
    return false;
}

// Takes the text between the parentheses of a call to `fn`, untrimmed. For "minmax(1px, 1fr)" that
// is 16 - 6 - 2 = 8 characters from index 7. The two tests guarantee at least fn.size() + 2
// characters, so the subtraction can't wrap.
bool inner(const std::string& s, const std::string& fn, std::string& out) {
    if (!s.starts_with(fn + "(") || !s.ends_with(")")) return false;
    out = s.substr(fn.size() + 1, s.size() - fn.size() - 2);
    return true;
}

// Has no branch for fr or fit-content(), so both end in false; track relies on this to refuse
// minmax(1fr, 100px).
bool min_sizing(const std::string& s, MinTrackSizing& out) {
    LengthPercentage lp;
    if (s == "auto")
        out = MinTrackSizing::auto_();
    else if (s == "min-content")
        out = MinTrackSizing::min_content();
    else if (s == "max-content")
        out = MinTrackSizing::max_content();
    else if (length_percentage(s, lp))
        out = MinTrackSizing::length(lp);
    else
        return false;
    return true;
}

// Serves both the second argument of minmax() and a track size that stands alone, which is why it
// takes fr and fit-content() as well.
bool max_sizing(const std::string& s, MaxTrackSizing& out) {
    float fr;
    std::string arg;
    LengthPercentage lp;
    if (s.size() > 2 && s.ends_with("fr") && number(s.substr(0, s.size() - 2), fr))
        out = MaxTrackSizing::flex(fr);
    else if (s == "auto")
        out = MaxTrackSizing::auto_();
    else if (s == "min-content")
        out = MaxTrackSizing::min_content();
    else if (s == "max-content")
        out = MaxTrackSizing::max_content();
    else if (inner(s, "fit-content", arg) && length_percentage(trim(arg), lp))
        out = MaxTrackSizing::fit_content(lp);
    else if (length_percentage(s, lp))
        out = MaxTrackSizing::length(lp);
    else
        return false;
    return true;
}

bool track(const std::string& s, TrackSizing& out) {
    std::string arg;
    if (inner(s, "minmax", arg)) {
        auto parts = split(arg, ',');
        // A flexible minimum is invalid.
        return parts.size() == 2 && min_sizing(parts[0], out.min) && max_sizing(parts[1], out.max);
    }
    // A size without minmax() is read as a maximum, the wider of the two grammars, and the minimum
    // is derived from it: "100px" gives 100px on both sides, "2fr" gives an auto minimum with a
    // 2fr maximum.
    MaxTrackSizing max;
    if (!max_sizing(s, max)) return false;
    out.max = max;
    switch (max.kind) {
        case MaxTrackSizing::Kind::Fr:
        case MaxTrackSizing::Kind::FitContent:
            out.min = MinTrackSizing::auto_();
            break;
        case MaxTrackSizing::Kind::Fixed:
            out.min = MinTrackSizing::length(max.fixed);
            break;
        case MaxTrackSizing::Kind::Auto:
            out.min = MinTrackSizing::auto_();
            break;
        case MaxTrackSizing::Kind::MinContent:
            out.min = MinTrackSizing::min_content();
            break;
        case MaxTrackSizing::Kind::MaxContent:
            out.min = MinTrackSizing::max_content();
            break;
    }
    return true;
}

// css-grid-2 §7.2.3: <fixed-size>: a fixed breadth, or minmax() with a fixed breadth on one side (and no
// flexible minimum).
bool is_fixed_size(const TrackSizing& t) {
    const bool fixed_min = t.min.kind == MinTrackSizing::Kind::Fixed;
    const bool fixed_max = t.max.kind == MaxTrackSizing::Kind::Fixed;
    // With an fr maximum only the minimum can make the size fixed: minmax(100px, 1fr) passes,
    // while a plain 1fr has an auto minimum and fails.
    if (t.max.kind == MaxTrackSizing::Kind::Fr || t.max.kind == MaxTrackSizing::Kind::FitContent)
        return fixed_min && t.max.kind == MaxTrackSizing::Kind::Fr;
    return fixed_min || fixed_max;
}

// A list with an auto repetition is an <auto-track-list>: one auto repeat of fixed sizes, every other track
// of a fixed size too. Browsers drop a declaration that breaks this.
bool is_valid_track_list(const std::vector<TemplateComponent>& list) {
    int autos = 0;
    for (const TemplateComponent& c : list) {
        if (c.kind == TemplateComponent::Kind::Repeat && c.repeat.kind != RepeatCount::Kind::Count) ++autos;
    }
    // Without an auto repetition no size needs to be fixed, so "1fr auto" passes unchecked.
    if (autos == 0) return true;
    if (autos > 1) return false;
    // Tracks inside counted repetitions are held to the rule too: "repeat(2, 1fr)
    // repeat(auto-fill, 100px)" fails because of its 1fr tracks.
    for (const TemplateComponent& c : list) {
        if (c.kind == TemplateComponent::Kind::Single && !is_fixed_size(c.single)) return false;
        for (const TrackSizing& t : c.tracks) {
            if (!is_fixed_size(t)) return false;
        }
    }
    return true;
}

bool track_list(const std::string& v, std::vector<TemplateComponent>& result) {
    // Collected apart from `result`, so that a value that fails or is dropped leaves the earlier
    // list in place.
    std::vector<TemplateComponent> out;
    if (v == "none") {
        result.clear();
        return true;
    }
    for (const std::string& w : split(v, ' ')) {
        std::string arg;
        if (inner(w, "repeat", arg)) {
            // The comma of a nested minmax() is below the top level, so "2, minmax(10px, 1fr)"
            // still gives exactly two parts.
            auto parts = split(arg, ',');
            if (parts.size() != 2) return false;
            RepeatCount count;
            // The count is capped at 4000000000 before the cast, because converting a float beyond
            // the range of uint32_t is undefined.
            float n;
            if (parts[0] == "auto-fill")
                count.kind = RepeatCount::Kind::AutoFill;
            else if (parts[0] == "auto-fit")
                count.kind = RepeatCount::Kind::AutoFit;
            else if (number(parts[0], n) && n >= 1)
                count.count = n > 4.0e9f ? 4000000000u : static_cast<std::uint32_t>(n);
            else
                return false;
            std::vector<TrackSizing> tracks;
            for (const std::string& t : split(parts[1], ' ')) {
                TrackSizing one;
                if (!track(t, one)) return false;
                tracks.push_back(one);
            }
            out.push_back(TemplateComponent::repetition(count, tracks));
        } else {
            TrackSizing one;
            if (!track(w, one)) return false;
            out.push_back(TemplateComponent::track(one));
        }
    }
    // A readable list that breaks the auto-repeat rule still returns true: it is dropped as in a
    // browser and sets no error. False is kept for words that can't be read.
    if (is_valid_track_list(out)) result = std::move(out);
    return true;
}

// Unlike track_list, this clears `out` first, fails on a blank value and takes no repeat(), since
// track refuses it.
bool auto_tracks(const std::string& v, std::vector<TrackSizing>& out) {
    out.clear();
    for (const std::string& w : split(v, ' ')) {
        TrackSizing one;
        if (!track(w, one)) return false;
        out.push_back(one);
    }
    return !out.empty();
}

bool grid_line(const std::string& raw, GridLine& out) {
    const std::string s = trim(raw);
    if (s == "auto") {
        out = GridLine::auto_();
        return true;
    }
    auto words = split(s, ' ');
    float n;
    if (words.size() == 2 && words[0] == "span" && number(words[1], n) && n >= 1) {
        // Clamped before the cast to int16_t, which would be undefined out of range: "span 40000"
        // becomes a span of 32767. Line numbers below are clamped at both ends.
        out = GridLine::span(static_cast<std::int16_t>(n > 32767 ? 32767 : n));
        return true;
    }
    if (words.size() == 1 && number(words[0], n) && n != 0) {
        out = GridLine::line(static_cast<std::int16_t>(n > 32767 ? 32767 : (n < -32768 ? -32768 : n)));
        return true;
    }
    return false;
}

// grid-column / grid-row: `a` or `a / b`; a single line number also sets the end to auto.
bool placement(const std::string& v, GridPlacement& out) {
    auto parts = split(v, '/');
    // A blank value splits into nothing; putting it back lets grid_line refuse it, so that it is
    // reported.
    if (parts.empty()) parts.push_back(v);
    if (parts.size() > 2) return false;
    if (!grid_line(parts[0], out.start)) return false;
    // Resetting the end makes the shorthand replace an end set by an earlier declaration.
    out.end = GridLine::auto_();
    return parts.size() < 2 || grid_line(parts[1], out.end);
}

}  // namespace

// The result says whether the name is a grid property, not whether the value was good: a bad value
// returns true and sets `error`. Shorthands and longhands write the same fields, so declarations
// have to be applied in source order for the last one to win.
bool apply_grid_property(BoxStyle& s, const std::string& name, const std::string& v, std::string& error) {
    bool ok = true;
    if (name == "grid-template-columns")
        ok = track_list(v, s.grid_template_columns);
    else if (name == "grid-template-rows")
        ok = track_list(v, s.grid_template_rows);
    else if (name == "grid-auto-columns")
        ok = auto_tracks(v, s.grid_auto_columns);
    else if (name == "grid-auto-rows")
        ok = auto_tracks(v, s.grid_auto_rows);
    else if (name == "grid-auto-flow") {
        // Whole strings are compared, so the two-word values need this word order and a single
        // space.
        if (v == "row")
            s.grid_auto_flow = GridAutoFlow::Row;
        else if (v == "column")
            s.grid_auto_flow = GridAutoFlow::Column;
        else if (v == "row dense" || v == "dense")
            s.grid_auto_flow = GridAutoFlow::RowDense;
        else if (v == "column dense")
            s.grid_auto_flow = GridAutoFlow::ColumnDense;
        else
            ok = false;
    } else if (name == "grid-column")
        ok = placement(v, s.grid_column);
    else if (name == "grid-row")
        ok = placement(v, s.grid_row);
    else if (name == "grid-column-start")
        ok = grid_line(v, s.grid_column.start);
    else if (name == "grid-column-end")
        ok = grid_line(v, s.grid_column.end);
    else if (name == "grid-row-start")
        ok = grid_line(v, s.grid_row.start);
    else if (name == "grid-row-end")
        ok = grid_line(v, s.grid_row.end);
    else if (name == "grid-area") {
        // The order is row start, column start, row end, column end: "1 / 2 / 3 / 4" spans rows 1
        // to 3 and columns 2 to 4. Lines left out keep GridLine's default value.
        auto parts = split(v, '/');
        if (parts.empty()) parts.push_back(v);
        GridLine l[4] = {};
        for (std::size_t i = 0; i < parts.size() && i < 4 && ok; ++i) ok = grid_line(parts[i], l[i]);
        if (parts.size() > 4) ok = false;
        s.grid_row = {l[0], l[2]};
        s.grid_column = {l[1], l[3]};
    } else {
        return false;
    }
    // An error already set is kept, so the first bad declaration is the one reported.
    if (!ok && error.empty()) error = "bad " + name + ": " + v;
    return true;
}

}  // namespace oracle
