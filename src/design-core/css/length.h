#pragma once
// Lengths and the plain numeric values. A `Dim` keeps a length symbolic (percentages, font- and
// viewport-relative units, calc sums and min/max/clamp stay as written) until a consumer resolves it;
// absolute units other than px become px while parsing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "design-core/base/check.h"
#include "design-core/css/math.h"
#include "design-core/css/value.h"

namespace design_core {

class Dim {
  public:
    enum class Kind : std::uint8_t {
        Px,
        Pct,  // as written: 50 for 50%
        Em,
        Rem,
        Vw,
        Vh,
        Calc,  // a sum with at least two non-zero terms when parsed
        Math,  // an interned min(), max() or clamp()
        Auto,  // also what "none" parses to
        FitContent,
        MinContent,
        MaxContent,
    };

    // 0px.
    constexpr Dim() : kind_(Kind::Px), num_(0) {}

    static constexpr Dim px(float v) { return Dim(Kind::Px, v); }
    static constexpr Dim pct(float v) { return Dim(Kind::Pct, v); }
    static constexpr Dim em(float v) { return Dim(Kind::Em, v); }
    static constexpr Dim rem(float v) { return Dim(Kind::Rem, v); }
    static constexpr Dim vw(float v) { return Dim(Kind::Vw, v); }
    static constexpr Dim vh(float v) { return Dim(Kind::Vh, v); }
    static constexpr Dim calc(const Calc& sum) { return Dim(sum); }
    // `fn` must come from MathFn::intern (it is never freed).
    static constexpr Dim math(const MathFn* fn) { return Dim(fn); }
    static constexpr Dim auto_() { return Dim(Kind::Auto, 0); }
    static constexpr Dim fit_content() { return Dim(Kind::FitContent, 0); }
    static constexpr Dim min_content() { return Dim(Kind::MinContent, 0); }
    static constexpr Dim max_content() { return Dim(Kind::MaxContent, 0); }
    // The plain length of one unit of a sum.
    static Dim of(CalcUnit unit, float v);

    static CssResult<Dim> parse_css(std::string_view text);
    std::string to_css() const;

    constexpr Kind kind() const { return kind_; }
    constexpr bool is(Kind k) const { return kind_ == k; }
    constexpr bool is_auto() const { return kind_ == Kind::Auto; }
    // Px, Pct, Em, Rem, Vw or Vh.
    constexpr bool is_plain() const { return kind_ <= Kind::Vh; }
    // Neither a keyword nor a function: Px to Vh, or Calc.
    constexpr bool is_linear() const { return kind_ <= Kind::Calc; }
    // The keywords: Auto, FitContent, MinContent, MaxContent.
    constexpr bool is_keyword() const { return kind_ >= Kind::Auto; }

    // The number of a plain length (Px to Vh).
    float number() const {
        OLVIK_CHECK(is_plain(), "length number of a non-plain length");
        return num_;
    }
    const Calc& sum() const {
        OLVIK_CHECK(kind_ == Kind::Calc, "length sum of a non-calc length");
        return sum_;
    }
    const MathFn& fn() const {
        OLVIK_CHECK(kind_ == Kind::Math, "length function of a non-math length");
        return *fn_;
    }
    // A plain length or a sum as one sum; nothing for functions and keywords.
    std::optional<Calc> as_calc() const;

    // Needs a percentage basis to resolve: a percentage, or a sum or function with a percentage term.
    bool has_percent() const;

    // Pixels against the context and the basis. Nothing for keywords, and when a percentage basis is
    // needed but none is given; otherwise a missing basis counts as 0.
    std::optional<float> resolve(const LengthContext& c, std::optional<float> basis) const;

    // Same kind and payload; functions compare by their interned node.
    friend bool operator==(const Dim& a, const Dim& b);

  private:
    constexpr Dim(Kind k, float v) : kind_(k), num_(v) {}
    constexpr explicit Dim(const Calc& s) : kind_(Kind::Calc), sum_(s) {}
    constexpr explicit Dim(const MathFn* f) : kind_(Kind::Math), fn_(f) {}

    Kind kind_;
    union {
        float num_;
        Calc sum_;
        const MathFn* fn_;
    };
};

// flex-grow, flex-shrink, opacity: "50%" is 0.5, "none" is 0.
struct Number {
    float value = 0;

    static CssResult<Number> parse_css(std::string_view text);
    std::string to_css() const { return fmt_num(value); }

    bool operator==(const Number&) const = default;
};

// z-index, order.
struct Int {
    std::int32_t value = 0;

    static CssResult<Int> parse_css(std::string_view text);
    std::string to_css() const { return std::to_string(value); }

    bool operator==(const Int&) const = default;
};

// width / height, both finite and positive when parsed.
struct AspectRatio {
    float width = 1;
    float height = 1;

    static CssResult<AspectRatio> parse_css(std::string_view text);
    std::string to_css() const;

    float ratio() const { return width / height; }

    bool operator==(const AspectRatio&) const = default;
};

// Copied with every style: a tag and six floats at most, no ownership.
static_assert(std::is_trivially_copyable_v<Dim> && sizeof(Dim) <= 32);
static_assert(CssValue<Dim> && CssValue<Number> && CssValue<Int> && CssValue<AspectRatio>);

}  // namespace design_core
