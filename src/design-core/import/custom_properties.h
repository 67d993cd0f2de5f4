#pragma once
// Custom properties of an imported page (css-variables-1): the computed value of each on an element,
// var() substitution, the variant that keeps references to design tokens, light-dark() (css-color-5
// §4.2), the page's colour scheme, and the design tokens that the root element's custom properties and
// the page's data-theme rules declare.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "design-core/style/theme.h"
#include "design-core/stylesheet/stylesheet.h"

namespace design_core::import {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// Property name (custom ones with their "--") to value text.
using PropertyValues = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
// The custom properties of one element resolved so far; an absent value is invalid at computed-value time.
using CustomResults = std::unordered_map<std::string, std::optional<std::string>, TextHash, std::equal_to<>>;
// The names whose resolution is under way, for cycle detection.
using ResolutionStack = std::unordered_set<std::string, TextHash, std::equal_to<>>;
// Whether a custom property of the element stands for a design token of the cascade's theme.
using TokenTest = std::function<bool(std::string_view name)>;

// The deepest substitution: each reference after the first and each fallback used goes one level down.
inline constexpr int MAX_VAR_DEPTH = 16;
// css-variables-1 "Safely Handling Overly-Long Variables": a substituted value longer than this is
// invalid at computed-value time, so that references doubling at each step cannot exhaust memory.
inline constexpr std::size_t MAX_SUBSTITUTED_BYTES = std::size_t{1} << 20;

// css-variables-1 (dependency cycles, var()): the computed value of custom property `name` on an element
// that declares `declared` and inherits `inherited`; nothing when it is invalid at computed-value time
// (a cycle, "initial", or a reference that cannot be substituted). Answers are recorded in `results`,
// which serves every name of one element. Works without recursion, so a chain of any length is safe.
std::optional<std::string> resolve_custom(std::string_view name, const PropertyValues& declared,
                                          const PropertyValues& inherited, CustomResults& results,
                                          ResolutionStack& stack);

// The custom values an element passes on: every name of `declared` resolved with `resolve_custom` and
// laid over `inherited`, the invalid ones removed so that children do not inherit them.
PropertyValues custom_values(const PropertyValues& declared, const PropertyValues& inherited);

// css-variables-1 (var() substitution): `value` with every var() replaced by the value `values` gives
// its name, or by its fallback, substituted in turn. Nothing when a reference has neither, a var()
// never closes, the substitution goes deeper than MAX_VAR_DEPTH or its result exceeds
// MAX_SUBSTITUTED_BYTES.
std::optional<std::string> substitute(std::string_view value, const PropertyValues& values, int depth = 0);

// As `substitute`, but a reference to a custom property that `is_token` accepts stays a var() reference
// (without its fallback), and a name with a token link takes the link. References in a row do not go
// deeper: only fallbacks do.
std::optional<std::string> keep_tokens(std::string_view value, const PropertyValues& values,
                                       const PropertyValues& token_links, const TokenTest& is_token,
                                       int depth = 0);

// css-color-5 §4.2: each light-dark(light, dark) replaced by the argument for the scheme; a call that
// does not have exactly two arguments stays as written, and so does the rest of a value after a call
// that never closes.
std::string light_dark(std::string_view value, bool dark);

// css-color-adjust-1 §2: whether the page shows in its dark scheme: only when the environment prefers
// dark, and the root's `color-scheme` (or else the body's) offers dark.
bool dark_page(const PropertyValues& root, const PropertyValues& body, bool prefers_dark);

// The mode a rule declares: its selector is exactly one attribute test [data-theme="name"] with a
// non-empty name and nothing else.
std::optional<std::string_view> theme_mode(const Rule& rule);

// The page's declared design tokens: the root element's custom properties (in the order the cascade
// met them), except the framework-internal "--tw-" ones and names that are no token names, with the
// modes that data-theme rules give them.
Theme declared_theme(const std::vector<std::pair<std::string, std::string>>& root_customs,
                     const std::vector<Rule>& rules);

// The declared tokens with the computed values the root element gives them (tokens without one are
// left out), and every mode value resolved against the declared tokens in that mode.
Theme resolved_theme(const Theme& declared, const PropertyValues& root_values);

}  // namespace design_core::import
