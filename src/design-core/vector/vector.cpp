/*
 * Edits, measures, reads and writes vector paths stored as anchors with optional in and out
 * handles. Segments are not stored: they are derived from neighbouring anchors on demand, and
 * drawing, flattening and hit testing all go through that one derivation. A hit gives a segment
 * index and a curve parameter t, which is the pair `insert_point` takes to split that segment.
 * `parse_d` builds anchors from path text and `to_d` writes them back, both in absolute
 * coordinates apart from the origin `to_d` subtracts.
 */
#include "design-core/vector/vector.h"

#include <cmath>

#include "design-core/css/value.h"

namespace design_core {

namespace {

constexpr int kFlattenSteps = 24;
constexpr int kHitSamples = 48;  // intervals: 49 samples per segment

Point lerp(Point a, Point b, float t) {
    return Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

float distance(Point a, Point b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The cubic Bezier polynomial written out term by term, so every build gives the same bits.
Point bezier(const Segment::Cubic& c, float t) {
    // The weights add up to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125, and at t = 0 or
    // 1 only the matching end point counts.
    float u = 1.0f - t;
    float w0 = u * u * u;
    float w1 = 3.0f * u * u * t;
    float w2 = 3.0f * u * t * t;
    float w3 = t * t * t;
    return Point{w0 * c.from.x + w1 * c.c1.x + w2 * c.c2.x + w3 * c.to.x,
                 w0 * c.from.y + w1 * c.c1.y + w2 * c.c2.y + w3 * c.to.y};
}

// A closed path has one more segment, from the last anchor back to the first: three anchors give 2
// segments open and 3 closed. A single anchor has none, even when closed.
std::size_t segment_count(const VectorPath& path) {
    std::size_t n = path.points.size();
    if (n == 0) return 0;
    return path.closed && n > 1 ? n : n - 1;
}

// One handle is enough to make the segment a cubic; the missing control point then falls on its
// own anchor. Only when both facing handles are absent is it a line. `parse_d` relies on this when
// it drops controls that coincide with their anchor.
Segment segment_between(const Anchor& start, const Anchor& end) {
    if (start.out_handle) {
        return Segment::Cubic{start.point, *start.out_handle, end.in_handle.value_or(end.point), end.point};
    }
    if (end.in_handle) return Segment::Cubic{start.point, start.point, *end.in_handle, end.point};
    return Segment::Line{end.point};
}

void write_point(std::string& out, Point p, Point origin) {
    out += fmt_num(round_hundredths(p.x - origin.x));
    out += ' ';
    out += fmt_num(round_hundredths(p.y - origin.y));
}

// ---- Path data reading ----

struct Token {
    char command = 0;  // 0 for a number
    std::string_view number;
};

bool is_command(char c) {
    return c == 'M' || c == 'L' || c == 'H' || c == 'V' || c == 'C' || c == 'Z' || c == 'z';
}

// Cuts the text into command letters and number texts; none for any character outside the subset.
std::optional<std::vector<Token>> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t start = 0;
    std::size_t len = 0;  // length of the number in progress, starting at `start`
    // Does nothing when no number is in progress, so runs of separators and adjacent commands
    // yield no empty tokens.
    auto end_number = [&] {
        if (len > 0) tokens.push_back(Token{0, text.substr(start, len)});
        len = 0;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (is_command(c)) {
            end_number();
            tokens.push_back(Token{c, {}});
        } else if ((c >= '0' && c <= '9') || c == '.' || c == 'e') {
            if (len == 0) start = i;
            ++len;
        } else if (c == '-') {
            // A minus sign starts a new number unless it follows an exponent mark: 10-5 is cut
            // into 10 and -5, while 1e-5 stays whole.
            if (len > 0 && text[start + len - 1] != 'e') end_number();
            if (len == 0) start = i;
            ++len;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
            end_number();
        } else {
            return std::nullopt;
        }
    }
    end_number();
    return tokens;
}

}  // namespace

float round_hundredths(float v) {
    return std::round(v * 100.0f) / 100.0f;
}

// The closing segment is written out in full before the Z, because it may be a curve that Z alone
// could not express. `parse_d` folds the repeated first point away again.
std::string VectorPath::to_d(Point origin) const {
    std::string out;
    if (points.empty()) return out;
    out += 'M';
    write_point(out, points.front().point, origin);
    for (const Segment& s : segments()) {
        if (const auto* line = std::get_if<Segment::Line>(&s)) {
            out += " L";
            write_point(out, line->to, origin);
        } else {
            const auto& c = std::get<Segment::Cubic>(s);
            out += " C";
            write_point(out, c.c1, origin);
            out += ' ';
            write_point(out, c.c2, origin);
            out += ' ';
            write_point(out, c.to, origin);
        }
    }
    if (closed) out += " Z";
    return out;
}

std::vector<Segment> VectorPath::segments() const {
    std::vector<Segment> out;
    std::size_t count = segment_count(*this);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Segment i starts at anchor i; the modulo takes effect only on the closing segment, whose
        // end is anchor 0.
        out.push_back(segment_between(points[i], points[(i + 1) % points.size()]));
    }
    return out;
}

std::vector<Point> VectorPath::flatten() const {
    std::vector<Point> out;
    if (points.empty()) return out;
    out.push_back(points.front().point);
    for (const Segment& s : segments()) {
        if (const auto* line = std::get_if<Segment::Line>(&s)) {
            out.push_back(line->to);
            continue;
        }
        const auto& c = std::get<Segment::Cubic>(s);
        // Starts at 1 because the segment's start is already in the list, as the first anchor or
        // as the end of the segment before. A line adds one point, a cubic 24, and a closed path
        // of several anchors comes back to its first point.
        for (int k = 1; k <= kFlattenSteps; ++k) {
            out.push_back(bezier(c, static_cast<float>(k) / static_cast<float>(kFlattenSteps)));
        }
    }
    return out;
}

std::optional<SegmentHit> VectorPath::nearest_segment(Point p) const {
    std::optional<SegmentHit> best;
    std::size_t count = segment_count(*this);
    for (std::size_t i = 0; i < count; ++i) {
        Point from = points[i].point;
        Segment s = segment_between(points[i], points[(i + 1) % points.size()]);
        // Both ends are sampled, so neighbouring segments each test their shared anchor. The
        // result is the nearest sample, not the exact nearest point: t moves in steps of 1/48.
        for (int k = 0; k <= kHitSamples; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(kHitSamples);
            Point sample;
            if (const auto* line = std::get_if<Segment::Line>(&s)) {
                sample = lerp(from, line->to, t);
            } else {
                sample = bezier(std::get<Segment::Cubic>(s), t);
            }
            float d = distance(p, sample);
            // Only a strictly nearer sample wins, so ties keep the earlier segment and the smaller t;
            // a NaN distance never wins over a number.
            if (!best || d < best->distance || (std::isnan(best->distance) && !std::isnan(d))) {
                best = SegmentHit{i, t, d};
            }
        }
    }
    return best;
}

// Returns the index of the new anchor, and the anchors after it move up by one. Splitting the
// closing segment of three anchors (segment 2) appends at index 3, which keeps the anchor between
// the last and the first.
std::optional<std::size_t> VectorPath::insert_point(std::size_t segment, float t) {
    if (segment >= segment_count(*this)) return std::nullopt;
    Anchor& start = points[segment];
    Anchor& end = points[(segment + 1) % points.size()];
    Anchor fresh;
    // A straight segment stays two straight ones, since no handles are added.
    if (!start.out_handle && !end.in_handle) {
        fresh.point = lerp(start.point, end.point, t);
    } else {
        // de Casteljau's construction at t.
        Point p0 = start.point;
        Point p1 = start.out_handle.value_or(p0);
        Point p3 = end.point;
        Point p2 = end.in_handle.value_or(p3);
        // Splits the curve without changing its shape. With control points (0, 0), (0, 10), (10,
        // 10), (10, 0) and t = 0.5, q0 is (0, 5), a is (5, 10) and q2 is (10, 5); left is (2.5,
        // 7.5), right is (7.5, 7.5) and the new anchor lies at (5, 7.5).
        Point q0 = lerp(p0, p1, t);
        Point a = lerp(p1, p2, t);
        Point q2 = lerp(p2, p3, t);
        Point left = lerp(q0, a, t);
        Point right = lerp(a, q2, t);
        // Only the handles facing this segment change, so the neighbouring segments keep their
        // shape. An end that had no handle here gains one.
        start.out_handle = q0;
        end.in_handle = q2;
        fresh.in_handle = left;
        fresh.out_handle = right;
        fresh.point = lerp(left, right, t);
    }
    std::size_t at = segment + 1;
    // Inserting may move the storage and invalidates `start` and `end`, so both must be updated
    // before this.
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), fresh);
    return at;
}

void VectorPath::toggle_smooth(std::size_t anchor) {
    std::size_t n = points.size();
    if (anchor >= n) return;
    Anchor& a = points[anchor];
    // One handle is enough to count as smooth, and both are cleared, leaving a corner.
    if (a.in_handle || a.out_handle) {
        a.in_handle.reset();
        a.out_handle.reset();
        return;
    }
    // An end of an open path has no neighbour on one side; a closed path wraps around.
    std::optional<Point> prev;
    std::optional<Point> next;
    if (anchor > 0) {
        prev = points[anchor - 1].point;
    } else if (closed) {
        prev = points[n - 1].point;
    }
    if (anchor + 1 < n) {
        next = points[anchor + 1].point;
    } else if (closed) {
        next = points[0].point;
    }
    Point here = a.point;
    // A missing neighbour is replaced by the anchor itself, so at an open end the direction runs
    // along the one adjoining chord.
    Point to = next.value_or(here);
    Point from = prev.value_or(here);
    Point d{to.x - from.x, to.y - from.y};
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Neighbours at the same position give no direction, so the anchor stays a corner; the negated
    // test also stops a NaN length before the division.
    if (!(length > 0.0f)) return;
    Point u{d.x / length, d.y / length};
    // Each handle reaches a third of the way to its neighbour. With neighbours (0, 0) and (60, 0)
    // around (30, 40), both distances are 50, so the handles lie 16.67 to either side, at about
    // (13.33, 40) and (46.67, 40). On a side without a neighbour, a sixth of the chord is used.
    float in_len = prev ? distance(*prev, here) / 3.0f : length / 6.0f;
    float out_len = next ? distance(here, *next) / 3.0f : length / 6.0f;
    a.in_handle = Point{here.x - u.x * in_len, here.y - u.y * in_len};
    a.out_handle = Point{here.x + u.x * out_len, here.y + u.y * out_len};
}

void VectorPath::map(const std::function<Point(Point)>& f) {
    for (Anchor& a : points) {
        // Handles are positions, not offsets from their anchor, so they need the same mapping to
        // keep their place relative to it.
        if (a.in_handle) a.in_handle = f(*a.in_handle);
        if (a.out_handle) a.out_handle = f(*a.out_handle);
        a.point = f(a.point);
    }
}

std::optional<VectorPath> parse_d(std::string_view text) {
    if (text.empty() || text.size() > MAX_PATH_DATA_BYTES) return std::nullopt;
    auto tokens = tokenize(text);
    if (!tokens) return std::nullopt;

    VectorPath path;
    std::size_t i = 0;
    // Consumes the next token only if it is a number, so a command with too few arguments fails at
    // the following letter or at the end of the text.
    auto number = [&]() -> std::optional<float> {
        if (i >= tokens->size() || (*tokens)[i].command != 0) return std::nullopt;
        auto v = parse_decimal((*tokens)[i++].number);
        // NOTE: an overflowing coordinate would poison every bound and mapping computed from it.
        if (!v || !std::isfinite(*v)) return std::nullopt;
        return v;
    };
    auto last_point = [&]() { return path.points.empty() ? Point{0.0f, 0.0f} : path.points.back().point; };

    // Numbers before any letter are read as M coordinates.
    char command = 'M';
    while (i < tokens->size()) {
        const Token& token = (*tokens)[i];
        if (token.command == 'Z' || token.command == 'z') {
            path.closed = true;
            ++i;
            continue;
        }
        if (token.command != 0) {
            command = token.command;
            ++i;
            continue;
        }
        // A number repeats the current command with itself as the first argument.
        if (path.points.size() >= MAX_PATH_ANCHORS) return std::nullopt;
        switch (command) {
            case 'M':
            // Further pairs after an M act as line targets, so both letters append a plain anchor.
            case 'L': {
                auto x = number();
                auto y = number();
                if (!x || !y) return std::nullopt;
                path.points.push_back(Anchor{std::nullopt, std::nullopt, Point{*x, *y}});
                break;
            }
            case 'H': {
                auto x = number();
                if (!x) return std::nullopt;
                path.points.push_back(Anchor{std::nullopt, std::nullopt, Point{*x, last_point().y}});
                break;
            }
            case 'V': {
                auto y = number();
                if (!y) return std::nullopt;
                path.points.push_back(Anchor{std::nullopt, std::nullopt, Point{last_point().x, *y}});
                break;
            }
            case 'C': {
                float v[6];
                for (float& slot : v) {
                    auto n = number();
                    if (!n) return std::nullopt;
                    slot = *n;
                }
                // The first control point is stored on the anchor before, so a curve cannot come
                // first.
                if (path.points.empty()) return std::nullopt;
                Anchor& prev = path.points.back();
                Point c1{v[0], v[1]};
                Point c2{v[2], v[3]};
                Point to{v[4], v[5]};
                // A control point on its own anchor is stored as no handle, and `segment_between`
                // puts it back there. A cubic with both controls on its ends, such as M0 0 C0 0 10
                // 0 10 0, therefore becomes a line.
                if (c1 == prev.point) {
                    prev.out_handle.reset();
                } else {
                    prev.out_handle = c1;
                }
                Anchor fresh{std::nullopt, std::nullopt, to};
                if (!(c2 == to)) fresh.in_handle = c2;
                // `prev` refers into this vector and must not be used after the push.
                path.points.push_back(fresh);
                break;
            }
            default:
                return std::nullopt;
        }
    }
    if (path.points.empty()) return std::nullopt;

    // The closing segment was written out explicitly: fold its duplicate end back into the first anchor.
    if (path.closed && path.points.size() > 2 &&
        distance(path.points.back().point, path.points.front().point) <= 0.01f) {
        // The duplicate's in handle shapes the closing curve, so it moves to the first anchor
        // before the duplicate goes. M0 0 L10 0 L10 10 L0 0 Z thus ends with three anchors, not
        // four.
        path.points.front().in_handle = path.points.back().in_handle;
        path.points.pop_back();
    }
    return path;
}

}  // namespace design_core
