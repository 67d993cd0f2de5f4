#pragma once
// The typographic longhands: font-weight, font-size, line-height, letter-spacing and font-family.
// Keywords become fixed numbers or lengths while parsing (nothing is taken from a parent element) and
// print as those.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "design-core/css/length.h"
#include "design-core/css/value.h"

namespace design_core {

// "normal" 400, "bold" and "bolder" 700, "lighter" 300, or a number from 1 to 1000, rounded.
struct FontWeight {
    std::uint16_t weight = 400;

    static CssResult<FontWeight> parse_css(std::string_view text);
    std::string to_css() const;

    bool operator==(const FontWeight&) const = default;
};

// Any length, percentage or calc form; the size keywords become fixed lengths ('small' is 13px,
// 'larger' 1.2em). The length keywords (auto, fit-content, …) are refused.
struct FontSize {
    Dim size;

    static CssResult<FontSize> parse_css(std::string_view text);
    std::string to_css() const { return size.to_css(); }

    bool operator==(const FontSize&) const = default;
};

// "normal", a multiple of the font size (a bare number, also through calc()), or a length.
struct LineHeight {
    struct Normal {
        bool operator==(const Normal&) const = default;
    };
    struct Number {
        float multiple = 0;
        bool operator==(const Number&) const = default;
    };
    struct Length {
        Dim length;
        bool operator==(const Length&) const = default;
    };
    std::variant<Normal, Number, Length> value;

    static CssResult<LineHeight> parse_css(std::string_view text);
    std::string to_css() const;

    bool operator==(const LineHeight&) const = default;
};

// A length; "normal" is held as 0px, and any zero px spacing prints "normal".
struct LetterSpacing {
    Dim spacing;

    static CssResult<LetterSpacing> parse_css(std::string_view text);
    std::string to_css() const;

    bool operator==(const LetterSpacing&) const = default;
};

// The family names in order, held without quotes or escapes; at least one when parsed.
struct FontFamily {
    std::vector<std::string> names;

    static CssResult<FontFamily> parse_css(std::string_view text);
    // Generic and plain names bare, every other name as a CSS string.
    std::string to_css() const;

    bool operator==(const FontFamily&) const = default;
};

static_assert(CssValue<FontWeight> && CssValue<FontSize> && CssValue<LineHeight> && CssValue<LetterSpacing> &&
              CssValue<FontFamily>);

}  // namespace design_core
