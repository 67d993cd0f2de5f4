/*
 * Turns a fill's parameters into the texts and numbers a panel shows, and typed or picked input
 * back into values. The functions hold no state and don't call into widgets. Numbers go out
 * through `number_text` and come back through `typed_number`, colours through `to_picker` and
 * `from_picker`, and sliders take their bounds and grid from `slider_range` and `snapped`. The
 * remaining functions compare a spec with the catalog's presets or answer what a shader's uniforms
 * say about images.
 */
#include "app/inspector/shader/values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "shaders/color.h"
#include "shaders/json.h"

namespace olvik::inspector::shader {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// `word` must already be in lower case, since only `text` is folded, and only its ASCII letters.
bool equal_lower(std::string_view text, std::string_view word) {
    return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

bool whole(double value) { return std::isfinite(value) && value == std::trunc(value); }

}  // namespace

// Every capital after the first character starts a new word of its own, so a run of capitals is
// split: "useRGB" becomes "Use r g b". Digits and other characters pass through unchanged.
std::string label(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i == 0 && c >= 'a' && c <= 'z') {
            out.push_back(char(c - 'a' + 'A'));
        } else if (i > 0 && c >= 'A' && c <= 'Z') {
            out.push_back(' ');
            out.push_back(char(c - 'A' + 'a'));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The returned view points into the catalog's strings and not into `text`, so it doesn't depend on
// how long the caller's buffer lives.
std::string_view catalog_str(std::string_view text) {
    for (const ::shaders::Shader& shader : ::shaders::catalog().shaders)
        for (const ::shaders::Control& control : shader.controls) {
            if (control.name == text) return control.name;
            if (control.options)
                for (const std::string& option : *control.options)
                    if (option == text) return option;
        }
    return {};
}

std::string number_text(double value) {
    double rounded = std::round(value * 1'000'000.0) / 1'000'000.0;
    // Multiplying by a million can overflow for huge values; the unrounded value is used then.
    if (!std::isfinite(rounded)) rounded = value;
    // A double written out without an exponent can take over 300 digits, which is why the buffer
    // is this large.
    std::array<char, 400> buffer{};
    if (whole(rounded) && std::fabs(rounded) < 1e15) {
        const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                                std::chars_format::fixed, 0);
        std::string text(buffer.data(), end);
        // A small negative value can round to minus zero: -0.0000001 becomes -0.1 after scaling,
        // rounds to -0 and would show as "-0".
        return text == "-0" ? std::string("0") : text;
    }
    if (!std::isfinite(rounded)) return std::isnan(rounded) ? "NaN" : (rounded > 0 ? "inf" : "-inf");
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded, std::chars_format::fixed);
    return std::string(buffer.data(), end);
}

std::optional<double> typed_number(std::string_view text) {
    text = trimmed(text);
    constexpr std::string_view degree = "\u00B0";
    while (text.size() >= degree.size() && text.substr(text.size() - degree.size()) == degree)
        text.remove_suffix(degree.size());
    if (text.empty()) return std::nullopt;
    std::string_view body = text;
    // The sign is split off by hand because `from_chars` refuses a leading plus. What remains must
    // not begin with another sign, so "+-5" does not read.
    double sign = 1;
    if (body.front() == '+' || body.front() == '-') {
        if (body.front() == '-') sign = -1;
        body.remove_prefix(1);
    }
    if (equal_lower(body, "inf") || equal_lower(body, "infinity")) return sign * std::numeric_limits<double>::infinity();
    if (equal_lower(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
    // `from_chars` reads the same whatever locale Qt set, and takes no sign of its own here.
    if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // The whole text must have been consumed, so "12px" is refused instead of reading as 12. An
    // out-of-range number still reports its end, which is why this test can come before the error
    // is looked at.
    if (end != body.data() + body.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as a decimal reader does.
        const bool tiny = body.find_first_of("eE") != std::string_view::npos &&
                          body.find('-', body.find_first_of("eE")) != std::string_view::npos;
        return sign * (tiny ? 0.0 : std::numeric_limits<double>::infinity());
    }
    if (error != std::errc()) return std::nullopt;
    return sign * value;
}

SliderRange slider_range(const ::shaders::Control& control) {
    SliderRange range;
    range.min = control.min.value_or(0);
    range.max = control.max.value_or(1);
    if (control.step) {
        range.step = *control.step;
    } else {
        // Without a step of its own, a control with whole bounds at least 10 apart moves in ones:
        // 0 to 360 gives 1, while 0 to 1, or 0.5 to 20, gives 0.01.
        range.step = range.max - range.min >= 10 && whole(range.min) && whole(range.max) ? 1 : 0.01;
    }
    return range;
}

double snapped(double value, double step) {
    // Written as a negated comparison so that a NaN step is caught along with zero and negative
    // ones; the value then passes through unchanged. The grid starts at zero, not at a slider's
    // minimum.
    if (!(step > 0) || !std::isfinite(value)) return value;
    return std::round(value / step) * step;
}

// Walks the presets in order and compares just the parameters a preset names, so extra parameters
// in the spec don't prevent a match. A preset without parameters therefore matches any spec, and
// of two equal presets the earlier one wins.
std::optional<std::size_t> matching_preset(const ::shaders::Shader& shader, const ::shaders::ShaderSpec& spec) {
    for (std::size_t p = 0; p < shader.presets.size(); ++p) {
        bool all = true;
        for (const auto& [name, value] : shader.presets[p].params.items()) {
            const ::shaders::Json* own = spec.get(name);
            if (own == nullptr) {
                all = false;
            } else if (own->is_number() && value.is_number()) {
                all = std::fabs(own->get<double>() - value.get<double>()) < 0.000001;
            } else {
                all = ::shaders::json_equal(*own, value);
            }
            if (!all) break;
        }
        if (all) return p;
    }
    return std::nullopt;
}

std::string image_label(const ::shaders::ShaderSpec& spec) {
    const auto image = spec.params.find("image");
    if (image == spec.params.end() || !image->is_string()) return "None";
    const std::string& text = image->get_ref<const std::string&>();
    if (text.empty()) return "None";
    if (text.rfind("data:", 0) == 0) return "Embedded image";
    const std::size_t slash = text.find_last_of("/\\");
    // Both kinds of slash count as separators: "art/sky.png" and "art\sky.png" both give
    // "sky.png".
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

bool has_image_uniform(const ::shaders::Shader& shader) {
    return std::any_of(shader.uniforms.begin(), shader.uniforms.end(),
                       [](const ::shaders::UniformRule& rule) { return rule.kind == ::shaders::RuleKind::Image; });
}

bool image_required(const ::shaders::Shader& shader) {
    return has_image_uniform(shader) &&
           std::none_of(shader.uniforms.begin(), shader.uniforms.end(),
                        [](const ::shaders::UniformRule& rule) { return rule.kind == ::shaders::RuleKind::Present; });
}

kit::Hsla to_picker(std::string_view text) {
    const ::shaders::Color c = ::shaders::color::parse(text);
    const double r = c.r, g = c.g, b = c.b;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2;
    const double d = max - min;
    double s = 0;
    // Saturation stays 0 at pure black and pure white, where the divisor would be zero.
    if (l > 0 && l < 1) s = l < 0.5 ? d / (2 * l) : d / (2 - 2 * l);
    double h = 0;
    if (d != 0) {
        if (max == r) {
            // With red as the largest channel the sector can be negative and is moved up by a full
            // turn: r 1, g 0, b 0.5 gives -0.5, then 5.5, so the hue is about 0.917. A grey has no
            // hue and keeps 0.
            double sector = std::fmod((g - b) / d, 6.0);
            if (sector < 0) sector += 6;
            h = sector / 6;
        } else if (max == g) {
            h = ((b - r) / d + 2) / 6;
        } else {
            h = ((r - g) / d + 4) / 6;
        }
    }
    return kit::Hsla{float(h), float(s), float(l), c.a};
}

// Goes from HSL to RGB by chroma `c`, second channel `x` and offset `m`. Orange with hue 1/12,
// saturation 1 and lightness 0.5 gives c 1, h6 0.5, x 0.5 and m 0, so the channels are 1, 0.5 and
// 0.
std::string from_picker(kit::Hsla color) {
    const double c = (1 - std::fabs(2.0 * color.l - 1)) * color.s;
    const double h6 = double(color.h) * 6;
    const double x = c * (1 - std::fabs(std::fmod(h6, 2.0) - 1));
    const double m = color.l - c / 2;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(std::floor(h6))) {
        case 0:
        // A hue of exactly 1 lands here with `x` at 0 and gives the same red as hue 0.
        case 6: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    // Clamping absorbs rounding errors that would push a channel slightly outside 0 to 1.
    const auto channel = [m](double v) { return float(std::clamp(v + m, 0.0, 1.0)); };
    return ::shaders::color::to_hex(::shaders::Color{channel(r), channel(g), channel(b), color.a});
}

}  // namespace olvik::inspector::shader
