/*
 * Turns the CSS text of filters, clip paths, blend modes, outlines and transforms into typed
 * values and 2-D matrices. effects_of gathers everything except the matrix, for which it records
 * just a flag; box_transform computes the matrix separately because percentages and the origin
 * need the element's box. Both fetch their text through find_decl, and filter and transform lists
 * are both cut into calls by FunctionScan. Lengths pass through len, which resolves them against a
 * LengthContext and a percentage basis. Unusable input comes back as an empty optional, and each
 * caller decides what that costs: a filter list loses one function, a transform list is refused
 * whole.
 */
#include "design-core/style/effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "design-core/css/quote.h"
#include "design-core/css/value.h"
#include "design-core/css/var.h"

namespace design_core {

namespace {

// This is pi / 180, so 90 degrees becomes about 1.5708 radians.
constexpr float kRadiansPerDegree = 0.017453292f;

// ---- Reading declarations and arguments ----

// The first declaration of that exact name, trimmed; an empty value counts as absent.
std::optional<std::string_view> find_decl(DeclarationSpan declarations, std::string_view name) {
    // The search ends at the first entry with this name even when its value is empty, so a later
    // duplicate is not consulted. The result is a view into the declaration's text and must not
    // outlive it.
    for (const auto& [n, v] : declarations) {
        if (n != name) continue;
        std::string_view value = trim_ws(v);
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// NOTE: non-finite numbers ("nan", "inf", overflow) are refused wherever an effect reads a number: they
// would spread into every matrix and pixel computed from them.
std::optional<float> finite(std::optional<float> v) {
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<float> number(std::string_view text) {
    return finite(parse_decimal(text));
}

// A number, or a number followed by "%" (divided by 100).
std::optional<float> number_or_percent(std::string_view text) {
    // "50%" gives 0.5, and so does "50 %", since the part before the sign is trimmed.
    if (!text.empty() && text.back() == '%') {
        auto n = number(trim_ws(text.substr(0, text.size() - 1)));
        if (!n) return std::nullopt;
        return *n / 100.0f;
    }
    return number(text);
}

// "0" or a CSS angle, in degrees.
std::optional<float> angle_deg(std::string_view text) {
    if (text == "0") return 0.0f;
    return finite(parse_angle_deg(text));
}

std::optional<float> angle_rad(std::string_view text) {
    auto deg = angle_deg(text);
    if (!deg) return std::nullopt;
    return *deg * kRadiansPerDegree;
}

// A successful result may still be a keyword rather than a length; callers that need a number
// check is_keyword() before resolving.
std::optional<Dim> dim(std::string_view text) {
    auto d = Dim::parse_css(text);
    if (!d.ok()) return std::nullopt;
    return d.value();
}

// One function of a filter or transform list: its lower-cased name and its trimmed arguments.
struct FunctionCall {
    std::string name;
    std::string_view args;
    bool closed = true;  // false when the text ended before the matching ")"
};

// Walks "name(args) name(args) ...". Text between one ")" and the next "(" is part of the next name.
class FunctionScan {
  public:
    explicit FunctionScan(std::string_view text) : text_(text) {}

    // For "blur(2px) sepia(1)" the first call yields "blur" with "2px" and leaves pos_ just after
    // the ")", and the second yields "sepia" with "1". The arguments are views into the scanned
    // text, while the name is an own copy because it is lower-cased.
    std::optional<FunctionCall> next() {
        std::size_t open = text_.find('(', pos_);
        if (open == std::string_view::npos) return std::nullopt;
        FunctionCall call;
        call.name = ascii_lower(trim_ws(text_.substr(pos_, open - pos_)));
        auto close = matching_paren(text_, open);
        if (close) {
            call.args = trim_ws(text_.substr(open + 1, *close - open - 1));
            pos_ = *close + 1;
        } else {
            call.args = trim_ws(text_.substr(open + 1));
            call.closed = false;
            // Moving to the end makes the next call find no "(" and stop, so an unclosed function
            // is the last one returned.
            pos_ = text_.size();
        }
        return call;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// ---- Filters ----

// A length of a non-negative argument (a blur, an outline width): none when it is written negative, 0
// when a math function comes out negative, as CSS clamps it.
std::optional<float> non_negative_len(std::string_view text, const LengthContext& context) {
    std::string_view t = trim_ws(text);
    auto v = finite(len(t, context, 0.0f));
    if (!v || *v >= 0) return v;
    // The closing parenthesis tells a computed value from a written one: "-4px" is refused, while
    // a math function that resolves to -4 becomes 0.
    if (t.ends_with(')')) return 0.0f;
    return std::nullopt;
}

// Each token is tried as a zero, then as a length, then as a colour, so the colour may stand
// before or after the lengths. Lengths are taken by position: "2px 3px 4px red" gives x 2, y 3,
// blur 4. Fewer than two lengths yield no filter, a missing blur is 0, and a missing colour stays
// empty for the consumer to settle.
std::optional<Filter> drop_shadow(std::string_view args, const LengthContext& context) {
    std::vector<float> lengths;
    std::optional<Color> color;
    for (std::string_view token : split_ws(args)) {
        if (token == "0") {
            lengths.push_back(0.0f);
            continue;
        }
        // Keywords are kept out of the length branch so that such a token still gets its chance as
        // a colour.
        if (auto d = dim(token); d && !d->is_keyword()) {
            // The third length is the blur, which takes no negative value.
            if (lengths.size() == 2) {
                auto blur = non_negative_len(token, context);
                if (!blur) return std::nullopt;
                lengths.push_back(*blur);
                continue;
            }
            if (auto px = finite(d->resolve(context, 0.0f))) lengths.push_back(*px);
            continue;
        }
        if (auto c = Color::parse(token); c.ok()) color = c.value();
    }
    if (lengths.size() < 2) return std::nullopt;
    return Filter::DropShadow{color, lengths[0], lengths[1], lengths.size() > 2 ? lengths[2] : 0.0f};
}

// One filter function; none when its name is unknown or its argument is unusable.
std::optional<Filter> filter_function(std::string_view name, std::string_view args,
                                      const LengthContext& context) {
    if (name == "blur") {
        // An unusable radius is no blur; a negative one makes the function invalid.
        const std::optional<float> radius = finite(len(args, context, 0.0f));
        if (!radius) return Filter::Blur{0.0f};
        if (*radius < 0 && !trim_ws(args).ends_with(')')) return std::nullopt;
        return Filter::Blur{std::max(*radius, 0.0f)};
    }
    // An absent or unreadable angle becomes a turn of 0 degrees, so the function stays in the list
    // instead of being dropped.
    if (name == "hue-rotate") return Filter::HueRotate{angle_deg(args).value_or(0.0f)};
    if (name == "drop-shadow") return drop_shadow(args, context);

    // An omitted argument stands for 1, so "sepia()" is the full effect; an argument that is
    // present but unreadable drops the function.
    std::optional<float> amount = 1.0f;
    if (!args.empty()) amount = number_or_percent(args);
    if (!amount) return std::nullopt;
    float v = *amount;
    // The cap serves the four filters that have nothing beyond a full effect: "grayscale(150%)"
    // becomes 1, while "brightness(150%)" keeps 1.5.
    float capped = std::min(v, 1.0f);
    if (name == "brightness") return Filter::Brightness{v};
    if (name == "contrast") return Filter::Contrast{v};
    if (name == "saturate") return Filter::Saturate{v};
    if (name == "grayscale") return Filter::Grayscale{capped};
    if (name == "invert") return Filter::Invert{capped};
    if (name == "opacity") return Filter::Opacity{capped};
    if (name == "sepia") return Filter::Sepia{capped};
    return std::nullopt;
}

// ---- Transforms ----

std::vector<std::string_view> transform_args(std::string_view args) {
    // Commas are tried first. With fewer than two parts the text is split on white space instead,
    // so "10px 20px" and "10px, 20px" both give two arguments.
    auto parts = split_commas(args);
    if (parts.size() < 2) parts = split_ws(args);
    for (auto& p : parts) p = trim_ws(p);
    return parts;
}

std::optional<float> resolved_len(std::string_view text, const LengthContext& context, float basis) {
    return finite(len(text, context, basis));
}

// The 2-D matrix of one transform function; none when the function makes the list invalid.
std::optional<Affine> transform_function(std::string_view name, std::string_view raw,
                                         const LengthContext& context, float width, float height) {
    // Names are matched in lower case, as FunctionScan delivers them, hence "translatex". The
    // helpers below return nothing for an index past the end as well as for unreadable text, so
    // one value_or covers both an omitted and a bad optional argument. A required argument that is
    // missing returns nullopt, which makes parse_transform refuse the list.
    auto args = transform_args(raw);
    auto arg = [&](std::size_t i) -> std::string_view {
        return i < args.size() ? args[i] : std::string_view();
    };
    auto x_len = [&](std::size_t i) {
        return i < args.size() ? resolved_len(args[i], context, width) : std::nullopt;
    };
    auto y_len = [&](std::size_t i) {
        return i < args.size() ? resolved_len(args[i], context, height) : std::nullopt;
    };
    auto scale_arg = [&](std::size_t i) {
        return i < args.size() ? number_or_percent(args[i]) : std::nullopt;
    };
    auto angle_arg = [&](std::size_t i) { return i < args.size() ? angle_rad(args[i]) : std::nullopt; };

    if (name == "translate" || name == "translate3d") {
        auto tx = x_len(0);
        if (!tx) return std::nullopt;
        // Percentages resolve against the width for x and the height for y: "translate(50%, 10px)"
        // in a box 200 wide moves by (100, 10). The third argument of translate3d is not read.
        return Affine::translate(*tx, y_len(1).value_or(0.0f));
    }
    if (name == "translatex") {
        auto tx = x_len(0);
        if (!tx) return std::nullopt;
        return Affine::translate(*tx, 0);
    }
    if (name == "translatey") {
        auto ty = y_len(0);
        if (!ty) return std::nullopt;
        return Affine::translate(0, *ty);
    }
    if (name == "scale" || name == "scale3d") {
        auto sx = scale_arg(0);
        if (!sx) return std::nullopt;
        // A lone factor applies to both axes, so "scale(2)" doubles width and height. The third
        // argument of scale3d is not read.
        return Affine::scale(*sx, scale_arg(1).value_or(*sx));
    }
    if (name == "scalex") {
        auto sx = scale_arg(0);
        if (!sx) return std::nullopt;
        return Affine::scale(*sx, 1);
    }
    if (name == "scaley") {
        auto sy = scale_arg(0);
        if (!sy) return std::nullopt;
        return Affine::scale(1, *sy);
    }
    if (name == "rotate" || name == "rotatez") {
        auto theta = angle_arg(0);
        if (!theta) return std::nullopt;
        return Affine::rotate(*theta);
    }
    if (name == "rotate3d") {
        if (args.size() < 4) return std::nullopt;
        auto theta = angle_arg(3);
        if (!theta) return std::nullopt;
        // Only the z component of the axis matters in 2-D: it decides the direction of the turn.
        float z = number(arg(2)).value_or(1.0f);
        // Just the sign of z is used, not its size: an axis of 0, 0, -1 with 90deg turns by -90
        // degrees. The x and y components are not read, and an unreadable z counts as 1.
        return Affine::rotate(std::signbit(z) ? -*theta : *theta);
    }
    if (name == "skew") {
        auto ax = angle_arg(0);
        if (!ax) return std::nullopt;
        float ay = angle_arg(1).value_or(0.0f);
        // The x angle lands in the third member because apply adds c * y to x: a skew of 45
        // degrees in x takes the point (0, 10) to about (10, 10). An omitted second angle leaves y
        // unskewed.
        return Affine{1, std::tan(ay), std::tan(*ax), 1, 0, 0};
    }
    if (name == "skewx") {
        auto ax = angle_arg(0);
        if (!ax) return std::nullopt;
        return Affine{1, 0, std::tan(*ax), 1, 0, 0};
    }
    if (name == "skewy") {
        auto ay = angle_arg(0);
        if (!ay) return std::nullopt;
        return Affine{1, std::tan(*ay), 0, 1, 0, 0};
    }
    if (name == "matrix" || name == "matrix3d") {
        // matrix3d is column-major: its 2-D part sits in entries 1, 2, 5, 6, 13 and 14.
        static constexpr std::size_t k2d[6] = {0, 1, 2, 3, 4, 5};
        static constexpr std::size_t k3d[6] = {0, 1, 4, 5, 12, 13};
        bool is3d = name == "matrix3d";
        // The highest index read for matrix3d is 13, so 14 arguments suffice and the last two are
        // not looked at.
        if (args.size() < (is3d ? 14u : 6u)) return std::nullopt;
        float m[6];
        for (int i = 0; i < 6; ++i) {
            auto v = number(args[is3d ? k3d[i] : k2d[i]]);
            if (!v) return std::nullopt;
            m[i] = *v;
        }
        return Affine{m[0], m[1], m[2], m[3], m[4], m[5]};
    }
    if (name == "translatez" || name == "rotatex" || name == "rotatey" || name == "perspective") {
        // These leave the flat picture alone here. Returning the identity instead of nullopt keeps
        // the rest of the list valid, and their arguments are not checked.
        return Affine::identity();
    }
    return std::nullopt;
}

// ---- Clip paths ----

std::optional<ClipPath> inset_shape(std::string_view args) {
    std::string_view sides = args;
    std::optional<std::string_view> round_part;
    if (auto at = args.find(" round "); at != std::string_view::npos) {
        sides = args.substr(0, at);
        // The 7 is the length of " round " with both spaces, so "10px round 4px" splits into
        // "10px" and "4px".
        round_part = args.substr(at + 7);
    }
    std::vector<Dim> v;
    for (std::string_view token : split_ws(sides)) {
        if (auto d = dim(token)) v.push_back(*d);
    }
    ClipPath::Inset inset;
    // The usual CSS box order applies: "1px 2px 3px" sets top 1, right and left 2, bottom 3. No
    // readable value, or more than four, refuses the shape.
    switch (v.size()) {
        case 1:
            inset.top = inset.right = inset.bottom = inset.left = v[0];
            break;
        case 2:
            inset.top = inset.bottom = v[0], inset.right = inset.left = v[1];
            break;
        case 3:
            inset.top = v[0], inset.right = inset.left = v[1], inset.bottom = v[2];
            break;
        case 4:
            inset.top = v[0], inset.right = v[1], inset.bottom = v[2], inset.left = v[3];
            break;
        default:
            return std::nullopt;
    }
    inset.round = Dim::px(0);
    if (round_part) {
        auto tokens = split_ws(*round_part);
        // One radius serves the whole shape: the first token after "round" is used and later ones
        // are ignored. If it cannot be read, the 0px set above stays.
        if (auto r = dim(tokens.empty() ? std::string_view("0") : tokens.front())) inset.round = *r;
    }
    return inset;
}

// The "<radius> at <position>" split of circle() and ellipse().
std::pair<std::string_view, std::string> radius_and_centre(std::string_view args) {
    auto at = args.find("at");
    if (at == std::string_view::npos) return {trim_ws(args), "center"};
    // "40% at 10px 20px" gives "40%" and "10px 20px". The radius stays a view into the arguments,
    // while the centre is copied as text and is not resolved here.
    return {trim_ws(args.substr(0, at)), std::string(trim_ws(args.substr(at + 2)))};
}

std::optional<ClipPath> polygon_shape(std::string_view args) {
    // css-shapes-1 §3.1: polygon( <'fill-rule'>? , [<length-percentage> <length-percentage>]# ).
    ClipPath::Polygon polygon;
    bool first = true;
    for (std::string_view part : split_commas(args)) {
        const std::string word = ascii_lower(trim_ws(part));
        // std::exchange clears the flag on the first part whatever that part holds, so a fill rule
        // is accepted in first place only. "evenodd, 0 0, 10px 0, 0 10px" sets even_odd and leaves
        // three points.
        if (std::exchange(first, false) && (word == "nonzero" || word == "evenodd")) {
            polygon.even_odd = word == "evenodd";
            continue;
        }
        auto tokens = split_ws(part);
        if (tokens.size() < 2) continue;
        auto x = dim(tokens[0]);
        auto y = dim(tokens[1]);
        if (x && y) polygon.points.emplace_back(*x, *y);
    }
    // Parts without two readable coordinates were skipped above, so this counts usable points;
    // fewer than three enclose no area.
    if (polygon.points.size() < 3) return std::nullopt;
    return polygon;
}

}  // namespace

// ---- Affine ----

Affine Affine::rotate(float radians) {
    // With the layout that apply uses, a quarter turn takes (1, 0) to (0, 1), which is clockwise
    // when y points down.
    float cos = std::cos(radians);
    float sin = std::sin(radians);
    return Affine{cos, sin, -sin, cos, 0, 0};
}

// The right operand acts first: (A * B).apply(p) equals A.apply(B.apply(p)). A translation by (10,
// 0) times a scale of 2 takes (1, 0) to (12, 0), whereas the other order would give (22, 0).
// parse_transform and box_transform rely on this order.
Affine Affine::operator*(const Affine& m) const {
    return Affine{a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
                  b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

Point Affine::apply(Point p) const {
    return Point{a * p.x + c * p.y + e, b * p.x + d * p.y + f};
}

// The result is the upright rectangle around the four mapped corners, so a rotated box grows to
// its bounds. A unit square at the origin turned by 90 degrees gives about x -1, y 0, width 1,
// height 1.
Rect Affine::map_rect(Rect r) const {
    const Point corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}};
    float nan = std::numeric_limits<float>::quiet_NaN();
    float left = nan, top = nan, right = nan, bottom = nan;
    bool any = false;
    for (Point corner : corners) {
        Point p = apply(corner);
        if (std::isnan(p.x) || std::isnan(p.y)) continue;
        // The first usable corner seeds all four bounds. Without it they would stay NaN, because
        // std::min and std::max keep their first argument when a comparison with NaN is false.
        if (!any) {
            left = right = p.x;
            top = bottom = p.y;
            any = true;
            continue;
        }
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // When no corner maps to a usable point the result is all NaN, so callers can tell this from
    // an empty rectangle.
    if (!any) return Rect{nan, nan, nan, nan};
    return Rect{left, top, right - left, bottom - top};
}

// ---- Values ----

BlendMode BlendMode::parse(std::string_view text) {
    auto k = Keyword<BlendModeSet>::parse_css(text);
    // Unreadable text falls back to a default-constructed BlendMode instead of reporting failure.
    return k.ok() ? BlendMode(k.value()) : BlendMode();
}

// One distance is returned for all four sides, and it is the largest single reach, not the sum. A
// shadow with x 4, y -6 and blur 2 needs 3 * 2 + 6 = 12; beside an outline of width 3 and offset
// 2, which needs 5, the answer is 12. Backdrop filters do not count towards it.
float Effects::outset() const {
    float reach = 0.0f;
    auto take = [&](float v) {
        if (!std::isnan(v)) reach = std::max(reach, v);
    };
    for (const Filter& f : filters) {
        if (const auto* s = std::get_if<Filter::DropShadow>(&f)) {
            take(3.0f * s->blur + std::max(std::fabs(s->x), std::fabs(s->y)));
        } else if (const auto* b = std::get_if<Filter::Blur>(&f)) {
            take(3.0f * b->radius);
        }
    }
    // A negative offset pulls the outline inwards and is counted as 0, so the full width is still
    // reserved.
    if (outline) take(outline->width + std::max(outline->offset, 0.0f));
    return reach;
}

// The basis is what percentages resolve against: "50%" with a basis of 200 gives 100. Keywords
// such as "auto" have no length and yield nothing. The number is not tested for being finite here;
// resolved_len adds that test.
std::optional<float> len(std::string_view text, const LengthContext& context, float basis) {
    std::string_view t = trim_ws(text);
    if (t == "0") return 0.0f;
    auto d = dim(t);
    if (!d || d->is_keyword()) return std::nullopt;
    return d->resolve(context, basis);
}

std::vector<Filter> parse_filters(std::string_view text, const LengthContext& context) {
    std::vector<Filter> out;
    if (ascii_iequals(trim_ws(text), "none")) return out;
    FunctionScan scan(text);
    while (auto call = scan.next()) {
        // An unusable function is left out and the others keep their order, so "blur(2px) foo(1)
        // sepia(1)" yields two filters.
        if (auto f = filter_function(call->name, call->args, context)) out.push_back(std::move(*f));
    }
    return out;
}

std::optional<ClipPath> parse_clip_path(std::string_view text) {
    std::string_view t = trim_ws(text);
    auto open = t.find('(');
    // The last ")" is paired with the first "(", so parentheses nested in the arguments stay
    // inside them. Text where the last ")" comes before the first "(" is refused below, which also
    // keeps the substr length from wrapping around.
    auto close = t.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    std::string name = ascii_lower(trim_ws(t.substr(0, open)));
    std::string_view args = trim_ws(t.substr(open + 1, close - open - 1));

    if (name == "inset") return inset_shape(args);
    if (name == "circle") {
        auto [radius, at] = radius_and_centre(args);
        // A radius that cannot be read is stored as absent and does not refuse the shape; the
        // ellipse below treats each of its two radii the same way.
        return ClipPath::Circle{dim(radius), std::move(at)};
    }
    if (name == "ellipse") {
        auto [radii, at] = radius_and_centre(args);
        auto tokens = split_ws(radii);
        std::optional<Dim> rx = tokens.size() > 0 ? dim(tokens[0]) : std::nullopt;
        std::optional<Dim> ry = tokens.size() > 1 ? dim(tokens[1]) : std::nullopt;
        return ClipPath::Ellipse{rx, ry, std::move(at)};
    }
    if (name == "polygon") return polygon_shape(args);
    if (name == "path") {
        // The path data is copied without its quotes and is not checked here.
        return ClipPath::Path{std::string(strip_quotes(args))};
    }
    return std::nullopt;
}

// Nothing is returned for empty text, for "none", and for a list with any bad function. Text that
// holds no "(" at all is different: the loop does not run and the identity comes back.
std::optional<Affine> parse_transform(std::string_view text, const LengthContext& context, float width,
                                      float height) {
    std::string_view t = trim_ws(text);
    if (t.empty() || ascii_iequals(t, "none")) return std::nullopt;
    Affine m = Affine::identity();
    FunctionScan scan(t);
    while (auto call = scan.next()) {
        // AD-HOC: an unclosed last function is still read when some ")" follows its "(" (the text then ends
        // inside a nested parenthesis); only a "(" with no ")" at all after it spoils the list.
        if (!call->closed && call->args.find(')') == std::string_view::npos) return std::nullopt;
        auto f = transform_function(call->name, call->args, context, width, height);
        if (!f) return std::nullopt;
        // Multiplying on the right keeps the CSS order, in which the last function acts on the
        // point first: "translate(10px) scale(2)" takes x = 1 to 2 and then to 12.
        m = m * *f;
    }
    return m;
}

// Side keywords set their own axis wherever they stand, while a length goes to x if that is still
// open and to y otherwise. "20px" for a box of 100 by 50 at (0, 0) gives (20, 25), because an axis
// left open falls back to the middle. The box position is added, so the point is in the same
// coordinates as the box.
Point parse_origin(std::string_view text, const LengthContext& context, Rect box) {
    std::optional<float> x, y;
    for (std::string_view raw : split_ws(text)) {
        std::string token = ascii_lower(raw);
        if (token == "left") {
            x = 0.0f;
        } else if (token == "right") {
            x = box.w;
        } else if (token == "top") {
            y = 0.0f;
        } else if (token == "bottom") {
            y = box.h;
        } else if (token == "center") {
            // "center" names no axis, so it fills x if that is open and y otherwise: "left center"
            // gives x 0 and y half the height, "top center" gives x half the width and y 0.
            if (!x) {
                x = box.w / 2.0f;
            } else {
                y = box.h / 2.0f;
            }
        } else if (!x) {
            x = len(token, context, box.w);
        } else if (!y) {
            y = len(token, context, box.h);
        }
    }
    return Point{box.x + x.value_or(box.w / 2.0f), box.y + y.value_or(box.h / 2.0f)};
}

// The matrix is built from the separate properties in a fixed order and then moved to act around
// the origin. An unreadable translate, rotate or scale gives up the whole result, whereas an
// unreadable transform just adds nothing to the steps before it. The box supplies the percentage
// bases and the origin.
std::optional<Affine> box_transform(DeclarationSpan declarations, const LengthContext& context, Rect box) {
    auto present = [&](std::string_view name) -> std::optional<std::string_view> {
        auto v = find_decl(declarations, name);
        if (!v || *v == "none") return std::nullopt;
        return v;
    };
    Affine m = Affine::identity();
    bool any = false;

    // css-transforms-2 §6: translate, then rotate, then scale, then transform.
    if (auto value = present("translate")) {
        auto tokens = split_ws(*value);
        if (tokens.empty()) return std::nullopt;
        auto tx = resolved_len(tokens[0], context, box.w);
        if (!tx) return std::nullopt;
        float ty = tokens.size() > 1 ? resolved_len(tokens[1], context, box.h).value_or(0.0f) : 0.0f;
        m = m * Affine::translate(*tx, ty);
        any = true;
    }
    if (auto value = present("rotate")) {
        // An axis ("x", "0 0 1") may come first: the first token that reads as an angle is the angle.
        std::optional<float> theta;
        for (std::string_view token : split_ws(*value)) {
            if ((theta = angle_rad(token))) break;
        }
        if (!theta) return std::nullopt;
        m = m * Affine::rotate(*theta);
        any = true;
    }
    if (auto value = present("scale")) {
        auto tokens = split_ws(*value);
        auto sx = tokens.empty() ? std::nullopt : number_or_percent(tokens[0]);
        if (!sx) return std::nullopt;
        // A second factor that is missing or unreadable repeats the first, so "scale: 2" scales
        // both axes.
        float sy = tokens.size() > 1 ? number_or_percent(tokens[1]).value_or(*sx) : *sx;
        m = m * Affine::scale(*sx, sy);
        any = true;
    }
    if (auto value = find_decl(declarations, "transform")) {
        if (auto t = parse_transform(*value, context, box.w, box.h)) {
            m = m * *t;
            any = true;
        }
    }
    // A combination that comes out exactly as the identity is reported as no transform, so
    // "rotate: 0" gives nullopt.
    if (!any || m == Affine::identity()) return std::nullopt;

    // css-transforms-1 §6: translate(origin) · M · translate(−origin).
    std::string_view origin_text = find_decl(declarations, "transform-origin").value_or("50% 50%");
    Point o = parse_origin(origin_text, context, box);
    // This writes the product out in place; a, b, c and d do not change, and e and f are each read
    // before being replaced. Scaling by 2 about (50, 50) gives e = 50 + 0 - 100 = -50, so x = 50
    // maps to 2 * 50 - 50 = 50 and the origin stays fixed.
    m.e = o.x + m.e - (m.a * o.x + m.c * o.y);
    m.f = o.y + m.f - (m.b * o.x + m.d * o.y);
    return m;
}

Shared<Effects> effects_of(DeclarationSpan declarations, const LengthContext& context) {
    Effects fx;
    if (auto v = find_decl(declarations, "filter")) fx.filters = parse_filters(*v, context);
    auto backdrop = find_decl(declarations, "backdrop-filter");
    // The prefixed name is consulted only when the standard one is missing or empty; a standard
    // value that later fails to parse does not bring it back. The clip path below follows the same
    // rule.
    if (!backdrop) backdrop = find_decl(declarations, "-webkit-backdrop-filter");
    if (backdrop) fx.backdrop_filters = parse_filters(*backdrop, context);
    auto clip = find_decl(declarations, "clip-path");
    if (!clip) clip = find_decl(declarations, "-webkit-clip-path");
    if (clip) fx.clip_path = parse_clip_path(*clip);
    if (auto v = find_decl(declarations, "mix-blend-mode")) fx.blend_mode = BlendMode::parse(*v);
    for (std::string_view name : {"transform", "translate", "rotate", "scale"}) {
        auto v = find_decl(declarations, name);
        if (v && *v != "none") {
            // The flag records that a value other than "none" is present, not that it can be read,
            // so box_transform may still return nothing when it is set.
            fx.has_transform = true;
            break;
        }
    }
    if (auto style_text = find_decl(declarations, "outline-style")) {
        auto style = BorderStyle::parse_css(*style_text);
        // An outline exists only with a visible style; without one, its width, colour and offset
        // are not read at all.
        if (style.ok() && style.value() != BorderStyle::None && style.value() != BorderStyle::Hidden) {
            Outline outline;
            outline.style = style.value();
            if (auto w = find_decl(declarations, "outline-width")) {
                if (*w == "thin") {
                    outline.width = 1;
                } else if (*w == "medium") {
                    outline.width = 3;
                } else if (*w == "thick") {
                    outline.width = 5;
                } else {
                    // An unreadable or negatively written width falls back to 3, the same as
                    // "medium". When the property is absent altogether, the width that Outline
                    // starts with is kept.
                    outline.width = non_negative_len(*w, context).value_or(3.0f);
                }
            }
            if (auto c = find_decl(declarations, "outline-color")) {
                if (auto color = Color::parse(*c); color.ok()) outline.color = color.value();
            }
            if (auto off = find_decl(declarations, "outline-offset")) {
                // Negative offsets are kept here, unlike negative widths; outset is where they are
                // raised to 0.
                outline.offset = finite(len(*off, context, 0.0f)).value_or(0.0f);
            }
            fx.outline = outline;
        }
    }

    // When nothing is set an empty handle is returned and no Effects is allocated. A field added
    // to Effects and filled above must also be tested here, or a record in which it alone is set
    // would be lost.
    if (fx.filters.empty() && fx.backdrop_filters.empty() && !fx.clip_path &&
        fx.blend_mode == BlendMode::Normal && !fx.has_transform && !fx.outline) {
        return {};
    }
    return Shared<Effects>::make(std::move(fx));
}

}  // namespace design_core
