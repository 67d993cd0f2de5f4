#pragma once
// The style sheets of one imported page, combined into one ordered rule collection for the import's
// cascade: style rules with CSS nesting, "@media" and "@supports" evaluated for a fixed environment,
// cascade layers, "@import" through a caller-supplied loader, and the "@font-face" and "@property"
// blocks the import needs. Nothing here reports an error: what cannot be used is dropped silently.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "design-core/css/syntax.h"
#include "design-core/selectors/selector.h"

namespace design_core {

// ---- Media queries and supports conditions ----

// The one environment an imported page is evaluated in.
struct MediaEnv {
    float width = 1440.0f;      // viewport, CSS pixels
    float height = 900.0f;
    float resolution = 2.0f;    // device pixels per CSS pixel
    bool dark = false;          // preferred colour scheme
};

// mediaqueries-4 §2: a media query list; an empty list matches. Only "all" and "screen" are media
// types that match; the discrete features answer as a desktop screen with a fine pointer that hovers.
bool media_matches(std::string_view list, const MediaEnv& env);
// One lower-cased media query.
bool media_query(std::string_view query, const MediaEnv& env);
// A media condition: groups in parentheses joined by "and"/"or", optionally negated.
bool condition(std::string_view text, const MediaEnv& env);
// The text inside one pair of parentheses: plain ('min-width: 10px') or range ('400px <= width').
bool feature(std::string_view text, const MediaEnv& env);
// "px", "em"/"rem" (16 px) and "pt"; any other text is read as a plain number of pixels.
std::optional<float> length_px(std::string_view text);
// 'a / b' or a plain number.
std::optional<float> ratio(std::string_view text);
// css-conditional-3 §6: every declaration and function test counts as supported; only "not" fails.
bool supports_matches(std::string_view text);

// ---- Loading imported sheets ----

// A loaded sheet and the URL it finally came from (after redirects): the base of its relative URLs.
struct LoadedSheet {
    std::string text;
    std::string url;
};

// Loads the sheets that "@import" names. `url` is as written in the sheet; `base` is the URL of the
// sheet that imports it (empty when unknown). Nothing when it cannot or may not be loaded.
class Loader {
public:
    virtual ~Loader() = default;
    virtual std::optional<LoadedSheet> stylesheet(std::string_view url, std::string_view base) = 0;
};

// The loader of an import given no loader: loads nothing.
class NoLoader final : public Loader {
public:
    std::optional<LoadedSheet> stylesheet(std::string_view, std::string_view) override { return std::nullopt; }
};

// Reads local sheets below one folder (the folder of the imported file) and hands http and https URLs
// to `fetch`, when given. Any other scheme, a path that leaves the folder (also through a symbolic
// link) or a file larger than the import's budget loads nothing.
class FileLoader final : public Loader {
public:
    using Fetch = std::function<std::optional<LoadedSheet>(std::string_view absolute_url)>;
    explicit FileLoader(std::filesystem::path folder, Fetch fetch = {});
    std::optional<LoadedSheet> stylesheet(std::string_view url, std::string_view base) override;

private:
    std::filesystem::path folder_;
    Fetch fetch_;
};

// RFC 3986 §5.2: `reference` resolved against `base`. A base without a scheme is a file path. A
// reference with a scheme, or any reference against an empty base, is returned unchanged.
std::string resolve_url(std::string_view base, std::string_view reference);

// Every relative 'url(...)' in a declaration value resolved against `base`; fragment-only
// ('url(#clip)') and "data:" URLs are kept. The value is unchanged when `base` is empty.
std::string resolve_urls(std::string_view value, std::string_view base);

// Bounds on what "@import" and linked sheets may pull into one collection: each URL is loaded at most once, and at most
// this many sheets with at most this much text in all.
inline constexpr std::size_t MAX_IMPORTED_SHEETS = 256;
inline constexpr std::size_t MAX_IMPORTED_BYTES = 16 * 1024 * 1024;
// Bound on the selector text that nesting may produce in one collection, all rules together.
inline constexpr std::size_t MAX_NESTED_SELECTOR_TOTAL = 16 * 1024 * 1024;
// Deepest block read: each "@media", "@supports", "@layer" block, imported sheet and nested rule adds one.
inline constexpr std::uint32_t MAX_SHEET_DEPTH = 32;

// ---- The rule collection ----

struct Rule {
    SelectorList selectors;
    std::shared_ptr<const std::vector<Declaration>> declarations;
    std::int32_t layer = -1;  // cascade-layer rank after `finish`; -1 outside any layer
    std::int32_t order = 0;   // source order across the collection
};

// One "@property" registration.
struct Registered {
    std::optional<std::string> initial_value;
    bool inherits = true;
};

struct NamedLayer;

// css-cascade-5 §6.4: the cascade layers in the order of their first declaration.
struct LayerTree {
    std::vector<NamedLayer> sublayers;

    // The path of indices to the layer named by `names` (outermost first), creating missing layers.
    std::vector<std::size_t> declare(const std::vector<std::string>& names);
};

// A sublayer and its name. A pair of its own rather than `std::pair`, whose constructors' constraints
// would ask for `LayerTree`'s while it is still being defined.
struct NamedLayer {
    std::string first;
    LayerTree second;
    NamedLayer() = default;
    NamedLayer(std::string name, LayerTree layer) : first(std::move(name)), second(std::move(layer)) {}
};

class Stylesheets {
public:
    std::vector<Rule> rules;
    std::vector<std::vector<Declaration>> font_faces;
    LayerTree layers;
    std::vector<std::vector<std::size_t>> rule_layers;
    std::unordered_map<std::string, Registered> properties;
    std::uint64_t anonymous_layers = 0;
    std::int32_t next_order = 0;

    // Add one sheet (in document order). `base` is the URL or path the sheet came from: relative
    // "@import" and 'url()' references resolve against it.
    void add(std::string_view text, const MediaEnv& env, Loader& loader, std::string_view base = {});
    // Add the sheet a page's `link` element names (`href` as written; `base` the page's address). Linked
    // sheets share the budget of "@import": each address is loaded once per collection, and they count
    // towards MAX_IMPORTED_SHEETS and MAX_IMPORTED_BYTES.
    void link(std::string_view href, const MediaEnv& env, Loader& loader, std::string_view base = {});
    // Assign every rule's layer rank, after the last `add`.
    void finish();

private:
    struct Ctx {
        std::vector<std::string> layers;
        std::optional<std::string> parent;
        std::uint32_t depth = 0;
        std::string base;
    };

    void block(std::string_view text, const Ctx& ctx, const MediaEnv& env, Loader& loader);
    void style_rule(std::string_view selector, std::string_view block, const Ctx& ctx, const MediaEnv& env,
                    Loader& loader);
    void at_rule(std::string_view text, std::optional<std::string_view> block, const Ctx& ctx,
                 const MediaEnv& env, Loader& loader);
    void nested(std::string_view block, const Ctx& ctx, const MediaEnv& env, Loader& loader);
    void import(std::string_view prelude, const Ctx& ctx, const MediaEnv& env, Loader& loader);
    std::string anonymous_layer();
    std::optional<std::string> nest(std::string_view parent, std::string_view nested);
    // The sheet at `url` (as written, relative to `base`) when its address is new to the collection and
    // it fits the budget; its `url` is then the address it finally came from.
    std::optional<LoadedSheet> load_once(std::string_view url, std::string_view base, Loader& loader);

    // Imports already loaded (requested and final URLs), and the budgets spent so far.
    std::unordered_set<std::string> loaded_;
    std::size_t imported_sheets_ = 0;
    std::size_t imported_bytes_ = 0;
    std::size_t nested_selector_bytes_ = 0;
};

}  // namespace design_core
