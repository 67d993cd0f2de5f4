#pragma once
// Tailwind CSS v4 value classes: a CSS value turned back into the utility suffix that produces it — a
// theme variable of a known namespace, a multiple of `--spacing`, a fixed keyword — or else an arbitrary
// value in square brackets. All functions are pure and never fail.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace design_core::react {

// The name (with its "--") of a bare `var(--name)` reference: no fallback, no nested call.
std::optional<std::string> token(std::string_view value);

// The value in Tailwind's arbitrary-value form: "_" escaped, double quotes as apostrophes, white-space
// runs as "_", trimmed.
std::string arb(std::string_view value);

// The arbitrary-property class "[name:V]".
std::string property(std::string_view name, std::string_view value);

// N of `calc(var(--spacing) * N)`, as written.
std::optional<std::string> spacing_step(std::string_view value);

std::string length_class(std::string_view prefix, std::string_view value);
std::string color_class(std::string_view prefix, std::string_view value);
// P-T for a token of `space` ("--text-" ...), else P-[hint V].
std::string scale_class(std::string_view prefix, std::string_view space, std::string_view hint,
                        std::string_view value);
std::string border_width(std::string_view prefix, std::string_view value);
std::string radius(std::string_view prefix, std::string_view value);

// One to four pieces spread over top, right, bottom, left (corners: top-left clockwise).
std::optional<std::array<std::string, 4>> four(std::string_view value);

// Padding ("p") or margin ("m") as one, two or four classes, or the arbitrary-property class.
std::vector<std::string> sides(std::string_view letter, std::string_view property_name,
                               std::string_view value);

}  // namespace design_core::react
