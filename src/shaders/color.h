#pragma once
// Colours of shader parameters: CSS-like texts ("#e0eaff", rgb(), hsl()) read into four straight-alpha
// 32-bit channels. The reader never fails: what it cannot read is opaque mid grey.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shaders {

struct Color {
    float r = 0.5f, g = 0.5f, b = 0.5f, a = 1.0f;
    bool operator==(const Color&) const = default;
};

namespace color {

inline constexpr Color GREY{0.5f, 0.5f, 0.5f, 1.0f};

Color parse(std::string_view text);
// "#rrggbb", or "#rrggbbaa" when alpha is not fully opaque; lower-case digits.
std::string to_hex(Color c);

// The trimmed arguments of a functional colour ("rgb(1, 2, 3)" under `long_prefix` or `short_prefix`),
// 3 or 4 of them; nothing when the text is not such a call.
std::optional<std::vector<std::string_view>> args(std::string_view text, std::string_view long_prefix,
                                                  std::string_view short_prefix);
// The alpha of an argument list: 1 without a fourth argument, else that decimal number.
std::optional<float> alpha(const std::vector<std::string_view>& args);
// One channel of HSL to RGB (CSS Color 4 §7.1): the hue `t` wraps into 0 to 1 once each way.
double hsl_rgba(double p, double q, double t);
// The 8 hex digits of a "#" text's digits: short forms doubled, "ff" appended to six digits.
std::optional<std::string> hex_rgba(std::string_view digits);

}  // namespace color
}  // namespace shaders
