/*
 * Turns colour texts into four float channels and back into hex. parse() trims the text, picks a
 * reader by its prefix, replaces a failed read with GREY and clamps the channels to 0 to 1. The
 * readers therefore hand on values above 1, even infinite ones, as they are. The rgb and hsl
 * readers share args() to split the call and alpha() for the optional fourth argument, while hex
 * texts go through hex_rgba().
 */
#include "shaders/color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "shaders/text.h"

namespace shaders::color {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A run of ASCII digits of any length as a number; runs past the float range read as infinity, which the
// clamping then turns into 1.
double digits_value(std::string_view s) {
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return end == s.data() + s.size() ? value : 0.0;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// std::clamp would pass NaN through. NaN can come from parse_hsl, where an infinite percentage can
// lead to infinity minus infinity.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

Color clamped(Color c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)}; }

std::optional<Color> parse_hex(std::string_view digits) {
    const std::optional<std::string> full = hex_rgba(digits);
    if (!full) return std::nullopt;
    float channels[4];
    for (int i = 0; i < 4; ++i) {
        const int hi = hex_digit((*full)[2 * i]), lo = hex_digit((*full)[2 * i + 1]);
        // hex_rgba checks only the length, so characters that aren't hex digits are caught here.
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::optional<Color> parse_rgb(std::string_view text) {
    const auto list = args(text, "rgba", "rgb");
    if (!list) return std::nullopt;
    float channels[3];
    for (int i = 0; i < 3; ++i) {
        // Only whole numbers pass: "12.5", "-1" and "50%" reject the text. 300 passes as about
        // 1.18 and is cut to 1 in parse().
        if (!all_digits((*list)[i])) return std::nullopt;
        channels[i] = static_cast<float>(digits_value((*list)[i]) / 255.0);
    }
    const std::optional<float> a = alpha(*list);
    if (!a) return std::nullopt;
    return Color{channels[0], channels[1], channels[2], *a};
}

std::optional<Color> parse_hsl(std::string_view text) {
    const auto list = args(text, "hsla", "hsl");
    if (!list) return std::nullopt;
    const auto percent = [](std::string_view s) -> std::optional<double> {
        if (s.empty() || s.back() != '%' || !all_digits(s.substr(0, s.size() - 1))) return std::nullopt;
        return digits_value(s.substr(0, s.size() - 1));
    };
    if (!all_digits((*list)[0])) return std::nullopt;
    const std::optional<double> s = percent((*list)[1]), l = percent((*list)[2]);
    const std::optional<float> a = alpha(*list);
    if (!s || !l || !a) return std::nullopt;
    // NOTE: doubles in between: percentages far above 100 cancel in q and p, and 32-bit intermediates
    // would then stray from what browsers compute by up to 1e-4.
    const double h = digits_value((*list)[0]) / 360.0, sat = *s / 100.0, light = *l / 100.0;
    // Besides skipping the hue, this keeps an infinite light infinite: light * sat below would be
    // infinity times 0, a NaN that clamps to 0.
    if (sat == 0.0) return Color{float(light), float(light), float(light), *a};
    // For hsl(0, 100%, 50%) q is 1 and p is 0: red, at hue 1/3, gets q, while green at 0 and blue
    // at 2/3 get p.
    const double q = light < 0.5 ? light * (1.0 + sat) : light + sat - light * sat;
    const double p = 2.0 * light - q;
    return Color{float(hsl_rgba(p, q, h + 1.0 / 3.0)), float(hsl_rgba(p, q, h)), float(hsl_rgba(p, q, h - 1.0 / 3.0)), *a};
}

}  // namespace

std::optional<std::string> hex_rgba(std::string_view digits) {
    std::string full;
    // "abc" becomes "aabbcc" and then "aabbccff"; "abcd" becomes "aabbccdd" and keeps its own
    // alpha.
    if (digits.size() == 3 || digits.size() == 4) {
        for (char c : digits) full.append(2, c);
    } else {
        full = digits;
    }
    if (full.size() == 6) full += "ff";
    if (full.size() != 8) return std::nullopt;
    return full;
}

// The returned views point into text and must not outlive it.
std::optional<std::vector<std::string_view>> args(std::string_view text, std::string_view long_prefix,
                                                  std::string_view short_prefix) {
    const auto starts_with_lower = [&](std::string_view prefix) {
        if (text.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    std::string_view rest;
    // The long prefix is tried first: "rgba(" also starts with "rgb", and the leftover "a(" would
    // fail the parenthesis test.
    if (starts_with_lower(long_prefix)) {
        rest = text.substr(long_prefix.size());
    } else if (starts_with_lower(short_prefix)) {
        rest = text.substr(short_prefix.size());
    } else {
        return std::nullopt;
    }
    // Only the front is trimmed here: the text's last character must be the closing parenthesis.
    rest = trim_start(rest);
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return std::nullopt;
    const std::string_view inner = rest.substr(1, rest.size() - 2);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs one step past the end to store the last piece, which no comma closes. Empty
    // pieces count as arguments.
    for (std::size_t i = 0; i <= inner.size(); ++i) {
        if (i == inner.size() || inner[i] == ',') {
            if (parts.size() == 4) return std::nullopt;
            parts.push_back(trim(inner.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (parts.size() < 3) return std::nullopt;
    return parts;
}

std::optional<float> alpha(const std::vector<std::string_view>& list) {
    if (list.size() < 4) return 1.0f;
    const std::string_view a = list[3];
    if (a.empty() || !std::all_of(a.begin(), a.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), value);
    if (ec == std::errc::result_out_of_range && end == a.data() + a.size()) return 1.0f;  // huge: clamps to 1
    // "1.2.3" stops at the second point and "." holds no number, so both are refused.
    if (ec != std::errc() || end != a.data() + a.size()) return std::nullopt;
    return static_cast<float>(value);
}

double hsl_rgba(double p, double q, double t) {
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    // The channel climbs from p to q over the first sixth, stays at q up to one half, falls back
    // to p by two thirds and then stays there. At 1/12 it is halfway.
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

Color parse(std::string_view text) {
    text = trim(text);
    std::optional<Color> c;
    if (text.starts_with("#")) {
        c = parse_hex(text.substr(1));
    } else if (text.starts_with("rgb")) {
        c = parse_rgb(text);
    } else if (text.starts_with("hsl")) {
        c = parse_hsl(text);
    }
    return clamped(c.value_or(GREY));
}

std::string to_hex(Color c) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    const auto byte = [](float v) {
        // 0.5 gives 127.5, which rounds away from zero to 128, so GREY prints as "#808080".
        const float scaled = std::round(clamp01(v) * 255.0f);
        return static_cast<unsigned>(std::clamp(scaled, 0.0f, 255.0f));
    };
    std::string out = "#";
    const unsigned a = byte(c.a);
    for (const unsigned v : {byte(c.r), byte(c.g), byte(c.b), a}) {
        out += DIGITS[v >> 4];
        out += DIGITS[v & 15];
    }
    // The test uses the rounded byte, so an alpha of 0.999 (254.7, rounded to 255) also drops its
    // two digits.
    if (a == 255) out.resize(7);
    return out;
}

}  // namespace shaders::color
