/*
 * Flattens SVG path data into polygon contours and tests points against them. `read` pulls
 * commands and arguments through a Reader and passes segments, already in absolute coordinates, to
 * a Builder, which tracks the pen, cuts curves into chords and gathers the contours. The two
 * public readers differ only in the fill rule and quoting they handle before calling `read`. An
 * error stops the reading but keeps the contours built so far, with the outline marked invalid.
 * Contours carry no closing point; outline_contains supplies the last edge itself.
 */
#include "app/effects/filters/path_data.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace olvik::effects {

namespace {

using design_core::Point;

// Pieces a single curve is cut into at most.
constexpr int kMostChords = 1024;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A cursor over the text, which it only views, so the text must outlive it. Failure is reported as
// nullopt, never as a value.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void skip_space() {
        while (at_ < text_.size() && is_space(text_[at_])) ++at_;
    }
    // Spaces, then one optional comma and spaces (the separator between arguments).
    void skip_separator() {
        skip_space();
        // Only one comma is taken: in "1,,2" the second stays and makes the next number() fail.
        if (at_ < text_.size() && text_[at_] == ',') {
            ++at_;
            skip_space();
        }
    }
    bool done() {
        skip_space();
        return at_ >= text_.size();
    }
    // The '\0' at the end is no digit, sign or letter, so the scanning loops stop there without a
    // bounds test of their own.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    char take() { return at_ < text_.size() ? text_[at_++] : '\0'; }
    // Whether a number starts here.
    bool number_next() {
        skip_space();
        char c = peek();
        // A look at the first character only; a lone "+" passes here and is refused by number().
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    }

    // An SVG number: sign, digits with an optional fraction, an optional exponent.
    std::optional<float> number() {
        skip_space();
        const std::size_t start = at_;
        if (peek() == '+' || peek() == '-') ++at_;
        // Counts digits on both sides of the point, so "5." and ".5" are numbers and "." is not. A
        // second point or a sign ends the number: "1.5.5" gives 1.5 and .5, "10-20" gives 10 and
        // -20.
        std::size_t digits = 0;
        while (std::isdigit(static_cast<unsigned char>(peek()))) ++at_, ++digits;
        if (peek() == '.') {
            ++at_;
            while (std::isdigit(static_cast<unsigned char>(peek()))) ++at_, ++digits;
        }
        if (digits == 0) {
            at_ = start;
            return std::nullopt;
        }
        if (peek() == 'e' || peek() == 'E') {
            // An 'e' without digits after it is not an exponent: the cursor goes back to it and
            // the number ends before it.
            std::size_t mark = at_++;
            if (peek() == '+' || peek() == '-') ++at_;
            std::size_t exponent = 0;
            while (std::isdigit(static_cast<unsigned char>(peek()))) ++at_, ++exponent;
            if (exponent == 0) at_ = mark;
        }
        // strtod needs a terminated string, which a view does not promise.
        const std::string piece(text_.substr(start, at_ - start));
        const double value = std::strtod(piece.c_str(), nullptr);
        // The bound lies well inside float's range, so the cast below stays finite. The cursor
        // remains past a refused number.
        if (!std::isfinite(value) || std::abs(value) > 1e30) return std::nullopt;
        return float(value);
    }

    // An arc flag: a single 0 or 1, which needs no separator after it.
    std::optional<bool> flag() {
        skip_space();
        char c = peek();
        if (c != '0' && c != '1') return std::nullopt;
        // Exactly one character is consumed, so "0110" in an arc reads as flag 0, flag 1 and then
        // the number 10.
        ++at_;
        return c == '1';
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Collects contours as points. `pen_` is where the next segment starts, `start_` where the current
// subpath began; every curve ends up as calls to line(), which alone extends a contour and
// advances the pen.
class Builder {
public:
    // The lower bound keeps the divisions by the tolerance from meeting zero.
    explicit Builder(float tolerance) : tolerance_(std::max(tolerance, 0.0001f)) {}

    void move(Point p) {
        // The previous subpath is stored first, even when it was never closed. A move followed by
        // no segment leaves one point, which finish() drops.
        finish();
        current_ = {p};
        start_ = pen_ = p;
    }
    void line(Point p) {
        // After close() there is no open contour, so a segment without a new moveto starts one at
        // the pen, which close() put back at the subpath's start.
        if (current_.empty()) current_ = {pen_};
        current_.push_back(p);
        pen_ = p;
    }
    void close() {
        finish();
        pen_ = start_;
    }
    void quadratic(Point c, Point to) {
        const Point from = pen_;
        // The length of the control points' second difference. With n equal steps in t a chord
        // strays at most d / (4n²) from the curve, hence the root below. For (0,0), (50,100),
        // (100,0), d is 200; a tolerance of 0.1 gives √500 ≈ 22.4, so 23 chords.
        const double d = std::hypot(double(from.x) - 2.0 * c.x + to.x, double(from.y) - 2.0 * c.y + to.y);
        const int n = chords_for(std::sqrt(d / (4 * tolerance_)));
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            line(Point{float(u * u * from.x + 2 * u * t * c.x + t * t * to.x),
                       float(u * u * from.y + 2 * u * t * c.y + t * t * to.y)});
        }
    }
    void cubic(Point c1, Point c2, Point to) {
        const Point from = pen_;
        // The same bound for a cubic, whose second derivative is at most 6 × max(d1, d2): a chord
        // strays at most 3 × max(d1, d2) / (4n²).
        const double d1 = std::hypot(double(from.x) - 2.0 * c1.x + c2.x, double(from.y) - 2.0 * c1.y + c2.y);
        const double d2 = std::hypot(double(c1.x) - 2.0 * c2.x + to.x, double(c1.y) - 2.0 * c2.y + to.y);
        const int n = chords_for(std::sqrt(3 * std::max(d1, d2) / (4 * tolerance_)));
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, e = t * t * t;
            line(Point{float(a * from.x + b * c1.x + cc * c2.x + e * to.x),
                       float(a * from.y + b * c1.y + cc * c2.y + e * to.y)});
        }
    }
    // SVG 2 §9.5.1 and the endpoint-to-centre conversion of its implementation notes.
    void arc(float rx_in, float ry_in, float rotation, bool large, bool sweep, Point to) {
        const Point from = pen_;
        // Coinciding ends determine no ellipse, so nothing is drawn; a zero radius below becomes a
        // straight line before anything divides by it.
        if (from.x == to.x && from.y == to.y) return;
        double rx = std::abs(double(rx_in)), ry = std::abs(double(ry_in));
        if (!(rx > 0) || !(ry > 0)) {
            line(to);
            return;
        }
        const double phi = double(rotation) * M_PI / 180, cos_phi = std::cos(phi), sin_phi = std::sin(phi);
        const double dx = (double(from.x) - to.x) / 2, dy = (double(from.y) - to.y) / 2;
        const double x1 = cos_phi * dx + sin_phi * dy, y1 = -sin_phi * dx + cos_phi * dy;
        // Above 1 the ellipse is too small to reach both ends, and both radii grow by √lambda
        // until it just does. From (0,0) to (10,0) with radii 4, lambda is 25/16, so the radii
        // become 5.
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // After that scaling `num` should be zero but may round to just below it; the max keeps
        // the root from giving NaN.
        double coef = den > 0 ? std::sqrt(std::max(num / den, 0.0)) : 0;
        // Two centres fit, and the sign picks one. From (0,0) to (10,0) with radii 13, coef is
        // 2.4: the centre is (5,12) when the flags differ and (5,-12) when they agree.
        if (large == sweep) coef = -coef;
        const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
        const double cx = cos_phi * cx1 - sin_phi * cy1 + (double(from.x) + to.x) / 2;
        const double cy = sin_phi * cx1 + cos_phi * cy1 + (double(from.y) + to.y) / 2;
        auto angle = [](double ux, double uy, double vx, double vy) {
            return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        };
        const double theta = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
        double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
        // atan2 gives at most half a turn either way; a full turn is added or removed so that the
        // sign follows `sweep`. With sweep set, -π/2 becomes 3π/2.
        if (!sweep && delta > 0) delta -= 2 * M_PI;
        if (sweep && delta < 0) delta += 2 * M_PI;
        // Each chord's sagitta within the tolerance on the larger radius.
        const double r = std::max(rx, ry);
        // From sagitta = r × (1 - cos(step / 2)). With r = 100 and a tolerance of 0.1 the step is
        // about 0.0895, so half a turn takes 36 chords. A radius within the tolerance would push
        // the acos argument to zero or below, so quarter turns serve instead.
        const double step = r > tolerance_ ? 2 * std::acos(1 - double(tolerance_) / r) : M_PI / 2;
        const int n = chords_for(std::abs(delta) / std::max(step, 1e-6));
        for (int i = 1; i < n; ++i) {
            const double a = theta + delta * i / n;
            const double ex = rx * std::cos(a), ey = ry * std::sin(a);
            line(Point{float(cos_phi * ex - sin_phi * ey + cx), float(sin_phi * ex + cos_phi * ey + cy)});
        }
        // The loop stops one short and the given endpoint is used as it is, so rounding in the
        // centre leaves no gap before the next segment.
        line(to);
    }

    Point pen() const { return pen_; }
    // Moves the contours out, so it is the last call on a builder. An open final subpath is stored
    // first.
    PathOutline take(FillRule rule) {
        finish();
        PathOutline outline;
        outline.contours = std::move(contours_);
        outline.rule = rule;
        return outline;
    }

private:
    static int chords_for(double estimate) {
        // Tested before the conversion to int, which has no defined result for infinity or NaN. An
        // estimate of 0, as for a straight curve, still gives one chord, so the endpoint is
        // reached.
        if (!std::isfinite(estimate)) return kMostChords;
        return std::clamp(int(std::ceil(estimate)), 1, kMostChords);
    }
    void finish() {
        // Stored contours therefore have at least two points, and outline_contains may take back()
        // of each.
        if (current_.size() >= 2) contours_.push_back(std::move(current_));
        current_.clear();
    }

    float tolerance_;
    std::vector<std::vector<Point>> contours_;
    std::vector<Point> current_;
    Point pen_{0, 0}, start_{0, 0};
};

// Reads the data; `valid` is cleared at the first error, which ends the reading.
PathOutline read(std::string_view data, float tolerance, FillRule rule, bool& valid) {
    Reader in(data);
    Builder path(tolerance);
    valid = true;
    char command = '\0';
    Point control{0, 0};  // the last curve's second control point, for S and T
    char previous = '\0';
    bool started = false;
    while (!in.done()) {
        const char c = in.peek();
        if (std::isalpha(static_cast<unsigned char>(c))) {
            // Without a letter the previous command repeats as long as a number follows; Z takes
            // no arguments, so a number after it is an error.
            command = in.take();
        } else if (command == '\0' || command == 'Z' || command == 'z' || !in.number_next()) {
            valid = false;
            break;
        }
        // Only a moveto may begin the data.
        if (!started && command != 'M' && command != 'm') {
            valid = false;
            break;
        }
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        const char upper = char(std::toupper(static_cast<unsigned char>(command)));
        // Copied before the segment moves the pen: all relative points of one segment count from
        // its start.
        const Point pen = path.pen();
        auto at = [&](float x, float y) { return relative ? Point{pen.x + x, pen.y + y} : Point{x, y}; };
        // The arguments of one segment; none read when one is missing.
        std::array<float, 7> a{};
        auto numbers = [&](int count) {
            for (int i = 0; i < count; ++i) {
                if (i > 0) in.skip_separator();
                std::optional<float> v = in.number();
                if (!v) return false;
                a[std::size_t(i)] = *v;
            }
            // The separator after the last argument goes too, so repeated argument groups may be
            // split by a comma, as in "L10 10, 20 20".
            in.skip_separator();
            return true;
        };
        bool ok = true;
        switch (upper) {
            case 'Z':
                path.close();
                break;
            case 'M':
                if ((ok = numbers(2))) {
                    // The pen begins at (0,0), so an opening 'm' acts like 'M'.
                    path.move(at(a[0], a[1]));
                    started = true;
                    // Further pairs are lines.
                    command = relative ? 'l' : 'L';
                }
                break;
            case 'L':
                if ((ok = numbers(2))) path.line(at(a[0], a[1]));
                break;
            case 'H':
                if ((ok = numbers(1))) path.line(Point{relative ? pen.x + a[0] : a[0], pen.y});
                break;
            case 'V':
                if ((ok = numbers(1))) path.line(Point{pen.x, relative ? pen.y + a[0] : a[0]});
                break;
            case 'C':
                if ((ok = numbers(6))) {
                    const Point c1 = at(a[0], a[1]), c2 = at(a[2], a[3]), to = at(a[4], a[5]);
                    path.cubic(c1, c2, to);
                    control = c2;
                }
                break;
            case 'S':
                if ((ok = numbers(4))) {
                    const bool follows = previous == 'C' || previous == 'S';
                    // The last control point mirrored in the pen: pen (10,10) and control (8,6)
                    // give (12,14). After anything but a cubic `control` is out of date, and the
                    // pen itself stands in.
                    const Point c1 = follows ? Point{2 * pen.x - control.x, 2 * pen.y - control.y} : pen;
                    const Point c2 = at(a[0], a[1]), to = at(a[2], a[3]);
                    path.cubic(c1, c2, to);
                    control = c2;
                }
                break;
            case 'Q':
                if ((ok = numbers(4))) {
                    const Point c1 = at(a[0], a[1]), to = at(a[2], a[3]);
                    path.quadratic(c1, to);
                    control = c1;
                }
                break;
            case 'T':
                if ((ok = numbers(2))) {
                    const bool follows = previous == 'Q' || previous == 'T';
                    const Point c1 = follows ? Point{2 * pen.x - control.x, 2 * pen.y - control.y} : pen;
                    path.quadratic(c1, at(a[0], a[1]));
                    // The derived point is stored so that a chain of T keeps mirroring: after "M0
                    // 0 Q5 10 10 0 T20 0 T30 0" the controls were (5,10), (15,-10) and (25,10).
                    control = c1;
                }
                break;
            case 'A': {
                // Read one by one because two of the seven are flags. Each read depends on the one
                // before, so `y` has a value only when all have.
                std::optional<float> rx = in.number();
                in.skip_separator();
                std::optional<float> ry = rx ? in.number() : std::nullopt;
                in.skip_separator();
                std::optional<float> rotation = ry ? in.number() : std::nullopt;
                in.skip_separator();
                std::optional<bool> large = rotation ? in.flag() : std::nullopt;
                in.skip_separator();
                std::optional<bool> sweep = large ? in.flag() : std::nullopt;
                in.skip_separator();
                std::optional<float> x = sweep ? in.number() : std::nullopt;
                in.skip_separator();
                std::optional<float> y = x ? in.number() : std::nullopt;
                in.skip_separator();
                ok = y.has_value();
                if (ok) path.arc(*rx, *ry, *rotation, *large, *sweep, at(*x, *y));
                break;
            }
            default:
                ok = false;
                break;
        }
        if (!ok) {
            valid = false;
            break;
        }
        // Set from the letter actually handled, so a moveto counts as 'M' here although `command`
        // has already become a lineto.
        previous = upper;
    }
    // Empty or blank data never enters the loop and would otherwise pass as valid.
    if (!started) valid = false;
    PathOutline outline = path.take(rule);
    outline.valid = valid;
    return outline;
}

}  // namespace

PathOutline read_path_data(std::string_view data, float tolerance) {
    bool valid = true;
    return read(data, tolerance, FillRule::NonZero, valid);
}


// Takes an optional fill rule with its comma, then the data, as in evenodd, "M0 0 L10 0 L10 10 Z".
// Without a rule it is nonzero.
PathOutline read_path_function(std::string_view arguments, float tolerance) {
    std::string_view rest = arguments;
    auto trim = [](std::string_view s) {
        while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
        while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
        return s;
    };
    rest = trim(rest);
    FillRule rule = FillRule::NonZero;
    for (auto [name, value] : {std::pair{std::string_view("evenodd"), FillRule::EvenOdd},
                               std::pair{std::string_view("nonzero"), FillRule::NonZero}}) {
        if (rest.size() > name.size() && rest.substr(0, name.size()) == name) {
            std::string_view after = trim(rest.substr(name.size()));
            // Without the comma the word stays in the data, where its first letter fails as an
            // opening command.
            if (!after.empty() && after.front() == ',') {
                rule = value;
                rest = trim(after.substr(1));
            }
        }
    }
    // The quoted data (its quotes may be gone already).
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) rest.remove_prefix(1);
    // Emptiness is tested again because a lone quote has already been used up by the line above.
    if (!rest.empty() && (rest.back() == '"' || rest.back() == '\'')) rest.remove_suffix(1);
    bool valid = true;
    return read(rest, tolerance, rule, valid);
}

// Sums signed crossings of a ray running right from p. In the square (0,0), (10,0), (10,10),
// (0,10) the point (5,5) meets only the edge at x = 10, so the sum is 1. No contours means
// outside.
bool outline_contains(const PathOutline& outline, Point p) {
    int winding = 0;
    for (const std::vector<Point>& contour : outline.contours) {
        // Starting from the last point makes the closing edge part of the loop.
        Point previous = contour.back();
        for (const Point& v : contour) {
            // Edges crossing the horizontal line through p, right of p.
            if ((previous.y <= p.y) != (v.y <= p.y)) {
                // The ends lie on different sides by a test that counts equality on one side only,
                // so the divisor is not zero, horizontal edges are skipped and a vertex at p's
                // height is not counted twice.
                const float x = previous.x + (p.y - previous.y) * (v.x - previous.x) / (v.y - previous.y);
                if (p.x < x) winding += v.y > previous.y ? 1 : -1;
            }
            previous = v;
        }
    }
    // Each crossing adds 1 or -1, so the sum's parity is that of the crossing count. Inside two
    // nested squares drawn the same way the sum is 2: inside for nonzero, outside for evenodd.
    return outline.rule == FillRule::EvenOdd ? (winding % 2) != 0 : winding != 0;
}

}  // namespace olvik::effects
