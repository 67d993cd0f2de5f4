#pragma once
// How tools read numbers and flags: any JSON number counts (unsigned, signed or
// floating-point) as a double, a value of another type or a missing key counts as absent; a flag is true
// only for the JSON value true.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace olvik::mcp_tools {

inline std::optional<double> arg_double(const nlohmann::ordered_json& arguments, std::string_view key) {
    if (!arguments.is_object()) return std::nullopt;
    auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A number argument of any JSON number kind, through double to float.
inline std::optional<float> arg_number(const nlohmann::ordered_json& arguments, std::string_view key) {
    const std::optional<double> value = arg_double(arguments, key);
    if (!value) return std::nullopt;
    return static_cast<float>(*value);
}

inline bool arg_flag(const nlohmann::ordered_json& arguments, std::string_view key) {
    if (!arguments.is_object()) return false;
    auto it = arguments.find(key);
    return it != arguments.end() && it->is_boolean() && it->get<bool>();
}

// The number under `key` (else `fallback`), the larger of it and `low`, then the smaller of that and
// `high`, kept as a single-precision number. NaN cannot come from JSON; an infinite double clamps.
inline float arg_clamped(const nlohmann::ordered_json& arguments, std::string_view key, double fallback, double low,
                         double high) {
    const double value = arg_double(arguments, key).value_or(fallback);
    return static_cast<float>(std::min(std::max(value, low), high));
}

// A single-precision number as JSON with its shortest decimal form (0.1f is 0.1, not 0.10000000149…);
// null when it is not finite.
inline nlohmann::ordered_json float_json(float value) {
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double exact = 0;
    std::from_chars(text, end, exact);
    return exact;
}

}  // namespace olvik::mcp_tools
