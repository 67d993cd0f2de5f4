/*
 * Parses, prints, compares and resolves CSS lengths, and does the parsing for plain numbers,
 * integers and aspect ratios. A length is trimmed and lower-cased once, then its first and last
 * characters choose between the keyword, plain and math readers. Math results are reduced to the
 * simplest kind that can hold them: a plain length, a sum, or an interned function node. The other
 * methods switch on that kind, and equality relies on the reduction and the interning.
 */
#include "design-core/css/length.h"

#include <cmath>
#include <limits>

namespace design_core {

namespace {

constexpr const char* LENGTH = "length";

// Arithmetic on finite inputs can still overflow to infinity or give NaN, so the coefficients of a
// result are checked, not just the numbers written.
bool all_finite(const Calc& c) {
    return std::isfinite(c.px) && std::isfinite(c.pct) && std::isfinite(c.em) && std::isfinite(c.rem) &&
           std::isfinite(c.vw) && std::isfinite(c.vh);
}

// A sum that came out of a math function, as the length it stands for.
Dim dim_from_sum(const Calc& sum) {
    // A sum with one unit becomes a plain length, so a sum of 5px prints as "5px" and equals a
    // length written that way.
    if (!sum.single_unit()) return Dim::calc(sum);
    CalcUnit u = sum.unit();
    return Dim::of(u, sum.coef(u));
}

// calc(), min(), max(), clamp() and their -webkit- forms; `t` is trimmed and lower-cased.
std::optional<Dim> parse_math_length(std::string_view t) {
    MathParser p(t);
    auto v = p.function();
    if (!v) return std::nullopt;
    while (p.pos < t.size() && is_ascii_ws(t[p.pos])) ++p.pos;
    // Anything left after the first function makes the text invalid, as in "calc(1px) calc(2px)",
    // which also ends in a parenthesis.
    if (p.pos != t.size()) return std::nullopt;
    // A bare number is not a length, even when it comes out of a math function.
    if (v->is_num()) return std::nullopt;
    if (v->is_calc()) {
        if (!all_finite(v->calc())) return std::nullopt;
        return dim_from_sum(v->calc());
    }
    const MathFn& fn = v->math();
    for (const Calc& a : fn.args) {
        if (!all_finite(a)) return std::nullopt;
    }
    // Arithmetic after the function was read (a factor of 0, a constant added to every argument) can
    // make arguments coincide or share one unit: fold them once more, so the printed form is canonical.
    MathFn owned = std::get<2>(std::move(v->v));
    // `fn` refers into `v`, which has just been moved from, so only `owned` may be used from here
    // on.
    auto folded = reduce_math(owned.op, std::move(owned.args));
    if (!folded) return std::nullopt;
    // Folding can leave a single sum, which then takes the same route as a calc() result.
    if (folded->is_calc()) return dim_from_sum(folded->calc());
    owned = std::get<2>(std::move(folded->v));
    // Equality of math lengths compares node pointers, so the node has to come from `intern`.
    const MathFn* node = MathFn::intern(owned.op, std::move(owned.args));
    if (node == nullptr) return std::nullopt;
    return Dim::math(node);
}

// A number followed by a unit, with optional white space between them.
std::optional<Dim> parse_plain_length(std::string_view t) {
    // Collects characters that may occur in a number without checking their order; `parse_decimal`
    // decides whether they form one. In "1e3px" the scan stops at the "p".
    std::size_t end = 0;
    while (end < t.size()) {
        char c = t[end];
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e')) break;
        ++end;
    }
    // "1em": the "e" belongs to the unit.
    if (end > 0 && t[end - 1] == 'e' && end < t.size() && t[end] == 'm') --end;
    if (end == 0) return std::nullopt;
    auto n = parse_decimal(t.substr(0, end));
    if (!n || !std::isfinite(*n)) return std::nullopt;
    std::string_view unit = trim_ws(t.substr(end));
    if (unit.empty()) {
        // Zero is the only number allowed without a unit, and it becomes 0px; "5" alone is
        // rejected.
        if (*n == 0) return Dim::px(*n);
        return std::nullopt;
    }
    if (unit == "%") return Dim::pct(*n);
    if (unit == "px") return Dim::px(*n);
    if (unit == "em") return Dim::em(*n);
    if (unit == "rem") return Dim::rem(*n);
    if (unit == "vw") return Dim::vw(*n);
    if (unit == "vh") return Dim::vh(*n);
    // Other absolute units are converted to px here, so the unit as written is not kept for
    // printing.
    if (auto px = absolute_px(unit, *n)) return Dim::px(*px);
    return std::nullopt;
}

// The suffix of a plain length of the given kind.
std::string_view unit_text(Dim::Kind k) {
    switch (k) {
        case Dim::Kind::Px:
            return "px";
        case Dim::Kind::Pct:
            return "%";
        case Dim::Kind::Em:
            return "em";
        case Dim::Kind::Rem:
            return "rem";
        case Dim::Kind::Vw:
            return "vw";
        case Dim::Kind::Vh:
            return "vh";
        default:
            return "";
    }
}

std::optional<Dim> keyword_length(std::string_view t) {
    using namespace std::literals;
    // "none" is stored as auto and therefore prints as "auto". The prefixed fit-content forms
    // below likewise lose their prefix.
    if (t == "auto"sv || t == "none"sv) return Dim::auto_();
    if (t == "fit-content"sv || t == "-moz-fit-content"sv || t == "-webkit-fit-content"sv)
        return Dim::fit_content();
    if (t == "min-content"sv) return Dim::min_content();
    if (t == "max-content"sv) return Dim::max_content();
    return std::nullopt;
}

}  // namespace

Dim Dim::of(CalcUnit unit, float v) {
    switch (unit) {
        case CalcUnit::Pct:
            return pct(v);
        case CalcUnit::Em:
            return em(v);
        case CalcUnit::Px:
            return px(v);
        case CalcUnit::Rem:
            return rem(v);
        case CalcUnit::Vh:
            return vh(v);
        case CalcUnit::Vw:
            return vw(v);
    }
    // Reached only if `unit` holds a number outside the enum.
    return px(v);
}

CssResult<Dim> Dim::parse_css(std::string_view text) {
    // `lowered` owns the characters that `t` views, so it must live as long as `t` is used. Errors
    // quote the original `text`.
    std::string lowered = ascii_lower(trim_ws(text));
    std::string_view t = lowered;
    std::optional<Dim> d;
    // The empty case comes first because `back()` and `t[0]` need at least one character.
    if (t.empty()) {
        d = std::nullopt;
    } else if (t.back() == ')') {
        d = parse_math_length(t);
    } else if ((t[0] >= 'a' && t[0] <= 'z') || t[0] == '-') {
        // A leading "-" can begin a prefixed keyword or a negative number, so the keywords are
        // tried first.
        d = keyword_length(t);
        if (!d) d = parse_plain_length(t);  // "-5px"
    } else {
        d = parse_plain_length(t);
    }
    if (!d) return err(CssError::invalid(LENGTH, text));
    return *d;
}

std::string Dim::to_css() const {
    switch (kind_) {
        case Kind::Px:
        case Kind::Pct:
        case Kind::Em:
        case Kind::Rem:
        case Kind::Vw:
        case Kind::Vh: {
            std::string out = fmt_num(num_);
            out += unit_text(kind_);
            return out;
        }
        case Kind::Calc:
            return "calc(" + sum_.sum_css() + ")";
        case Kind::Math:
            return fn_->to_css();
        case Kind::Auto:
            return "auto";
        case Kind::FitContent:
            return "fit-content";
        case Kind::MinContent:
            return "min-content";
        case Kind::MaxContent:
            return "max-content";
    }
    return "auto";
}

// Gives the length as a sum of units. Math functions and the sizing keywords have no such form and
// give nothing.
std::optional<Calc> Dim::as_calc() const {
    switch (kind_) {
        case Kind::Px:
            return Calc::of(CalcUnit::Px, num_);
        case Kind::Pct:
            return Calc::of(CalcUnit::Pct, num_);
        case Kind::Em:
            return Calc::of(CalcUnit::Em, num_);
        case Kind::Rem:
            return Calc::of(CalcUnit::Rem, num_);
        case Kind::Vw:
            return Calc::of(CalcUnit::Vw, num_);
        case Kind::Vh:
            return Calc::of(CalcUnit::Vh, num_);
        case Kind::Calc:
            return sum_;
        default:
            return std::nullopt;
    }
}

bool Dim::has_percent() const {
    switch (kind_) {
        case Kind::Pct:
            return true;
        case Kind::Calc:
            // A percentage whose coefficient is 0 does not count, so such a sum resolves without a
            // basis.
            return sum_.pct != 0;
        case Kind::Math:
            return fn_->has_percent();
        default:
            return false;
    }
}

std::optional<float> Dim::resolve(const LengthContext& c, std::optional<float> basis) const {
    // A percentage without a basis has no value. Past this check, the 0 used for a missing basis
    // cannot stand in for a real one.
    if (has_percent() && !basis) return std::nullopt;
    float b = basis.value_or(0.0f);
    switch (kind_) {
        case Kind::Px:
            return num_;
        case Kind::Pct:
            // 50% of a basis of 200 is 50 * 200 / 100 = 100. The viewport units below divide by
            // 100 in the same way.
            return num_ * b / 100.0f;
        case Kind::Em:
            return num_ * c.font_size;
        case Kind::Rem:
            return num_ * c.root_font_size;
        case Kind::Vw:
            return num_ * c.viewport_width / 100.0f;
        case Kind::Vh:
            return num_ * c.viewport_height / 100.0f;
        case Kind::Calc:
            return sum_.value(c, b);
        case Kind::Math:
            return fn_->resolve(c, b);
        default:
            // Auto and the content keywords have no length of their own; the caller has to work
            // out the size.
            return std::nullopt;
    }
}

// Compares only the field that the kind uses. Lengths of different kinds are unequal even where
// they would resolve to the same number, such as 16px and 1em at a font size of 16.
bool operator==(const Dim& a, const Dim& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Dim::Kind::Calc:
            return a.sum_ == b.sum_;
        case Dim::Kind::Math:
            return a.fn_ == b.fn_;
        case Dim::Kind::Auto:
        case Dim::Kind::FitContent:
        case Dim::Kind::MinContent:
        case Dim::Kind::MaxContent:
            return true;
        default:
            return a.num_ == b.num_;
    }
}

// ---- Number, Int, AspectRatio ----

CssResult<Number> Number::parse_css(std::string_view text) {
    auto n = parse_number_or_percent(text, 1.0f);
    if (!n || !std::isfinite(*n)) return err(CssError::invalid("number", text));
    return Number{*n};
}

CssResult<Int> Int::parse_css(std::string_view text) {
    // The limits passed are those of a 32-bit integer, so the cast below keeps the value.
    auto n = parse_integer(trim_ws(text), std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
    if (!n) return err(CssError::invalid("integer", text));
    return Int{static_cast<std::int32_t>(*n)};
}

CssResult<AspectRatio> AspectRatio::parse_css(std::string_view text) {
    auto fail = [&] { return err(CssError::invalid("aspect-ratio", text)); };
    std::string_view t = trim_ws(text);
    while (t.starts_with("auto")) t.remove_prefix(4);
    // Leading "auto" words are dropped and not recorded: "auto 16/9" gives the same ratio as
    // "16/9".
    t = trim_ws(t);

    std::string_view width_text = t;
    std::string_view height_text;
    bool has_height = false;
    if (auto slash = t.find('/'); slash != std::string_view::npos) {
        width_text = t.substr(0, slash);
        std::string_view rest = t.substr(slash + 1);
        height_text = rest.substr(0, rest.find('/'));
        has_height = true;
    }
    auto width = parse_decimal(trim_ws(width_text));
    // Written as a negated `>` so that NaN fails as well as zero and negative numbers.
    if (!width || !std::isfinite(*width) || !(*width > 0)) return fail();
    float height = 1;
    if (has_height) {
        auto h = parse_decimal(trim_ws(height_text));
        if (!h || !std::isfinite(*h) || !(*h > 0)) return fail();
        height = *h;
    }
    return AspectRatio{*width, height};
}

std::string AspectRatio::to_css() const {
    // A height of 1 is also what a missing height parses to, so "2 / 1" can be printed as "2" and
    // read back as the same ratio.
    if (height == 1) return fmt_num(width);
    return fmt_num(width) + " / " + fmt_num(height);
}

}  // namespace design_core
