/*
 * Reads sheet text into one collection of rules, cascade layers, registered properties and font
 * faces, deciding media, supports and import conditions as it goes. `add` and `link` start
 * `block`, which splits the text into items for `at_rule` and `style_rule`; these recurse with a
 * context holding the layer path, parent selector, depth and base address. Layer paths are stored
 * beside the rules, index by index. `finish` has to run after the last sheet, because a later
 * sheet can still add layers and shift the ranks. The budgets for sheets, bytes and nested
 * selectors are shared by the whole collection.
 */
#include "design-core/stylesheet/stylesheet.h"

#include <map>

#include "design-core/css/quote.h"
#include "design-core/css/value.h"
#include "design-core/css/var.h"

namespace design_core {

namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

// A dotted layer name ('components.buttons') as its trimmed pieces.
std::vector<std::string> split_layer_name(std::string_view name) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        auto dot = name.find('.', start);
        // After the last dot the count is npos, which takes the rest of the name.
        out.emplace_back(trim_ws(name.substr(start, dot == std::string_view::npos ? dot : dot - start)));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

std::vector<std::string> joined(const std::vector<std::string>& outer, std::vector<std::string> inner) {
    std::vector<std::string> out = outer;
    for (auto& n : inner) out.push_back(std::move(n));
    return out;
}

// Number the layers in cascade order (css-cascade-5 §6.4.2): sublayers first, then the layer itself.
void number_layers(const LayerTree& tree, std::vector<std::size_t>& path, std::int32_t& next,
                   std::map<std::vector<std::size_t>, std::int32_t>& ranks) {
    for (std::size_t i = 0; i < tree.sublayers.size(); ++i) {
        path.push_back(i);
        number_layers(tree.sublayers[i].second, path, next, ranks);
        // Numbered after the recursion, so a layer ranks above its own sublayers: with a, a.b and
        // c declared in that order, a.b gets 0, a gets 1 and c gets 2.
        ranks[path] = next++;
        path.pop_back();
    }
}

}  // namespace

// Finds or creates each level and answers the indices leading to it: on an empty tree, a.b gives
// {0, 0} and a following c gives {1}. Sublayers are appended and not reordered, so paths already
// stored for rules stay valid.
std::vector<std::size_t> LayerTree::declare(const std::vector<std::string>& names) {
    std::vector<std::size_t> path;
    LayerTree* level = this;
    for (const auto& name : names) {
        std::size_t i = 0;
        while (i < level->sublayers.size() && level->sublayers[i].first != name) ++i;
        if (i == level->sublayers.size()) level->sublayers.emplace_back(name, LayerTree{});
        path.push_back(i);
        // Taken after the append, which may have moved the elements of that vector.
        level = &level->sublayers[i].second;
    }
    return path;
}

void Stylesheets::add(std::string_view text, const MediaEnv& env, Loader& loader, std::string_view base) {
    Ctx ctx;
    ctx.base = std::string(base);
    // The stripped text lives until `block` returns, which the views cut from it depend on.
    block(strip_comments(text), ctx, env, loader);
}

// Turns each rule's stored path into its rank; a rule outside layers gets -1. All ranks are
// computed afresh, so it can run again after more sheets were added.
void Stylesheets::finish() {
    std::map<std::vector<std::size_t>, std::int32_t> ranks;
    std::vector<std::size_t> path;
    std::int32_t next = 0;
    number_layers(layers, path, next, ranks);
    for (std::size_t i = 0; i < rules.size() && i < rule_layers.size(); ++i) {
        const auto& p = rule_layers[i];
        auto it = p.empty() ? ranks.end() : ranks.find(p);
        rules[i].layer = it == ranks.end() ? -1 : it->second;
    }
}

std::string Stylesheets::anonymous_layer() {
    ++anonymous_layers;
    // The leading zero byte keeps the name apart from ordinary layer names, and the counter keeps
    // two anonymous layers from merging. The byte is built separately because a literal beginning
    // with it would be read as empty.
    return std::string(1, '\0') + "anon" + std::to_string(anonymous_layers);
}

std::optional<std::string> Stylesheets::nest(std::string_view parent, std::string_view nested_text) {
    auto resolved = nest_selector(parent, nested_text);
    // A nested selector that repeats "&" can double in length at every level, so the total over
    // all sheets is bounded. A refused selector is not charged to the total.
    if (!resolved || nested_selector_bytes_ + resolved->size() > MAX_NESTED_SELECTOR_TOTAL) return std::nullopt;
    nested_selector_bytes_ += resolved->size();
    return resolved;
}

void Stylesheets::block(std::string_view text, const Ctx& ctx, const MediaEnv& env, Loader& loader) {
    if (ctx.depth > MAX_SHEET_DEPTH) return;
    std::string_view rest = text;
    while (true) {
        rest = ltrim_ws(rest);
        if (rest.empty()) return;
        Item item = next_item(rest);
        rest = item.rest;
        std::string_view head = trim_ws(item.head);
        // At-rules are passed on with or without a block, since "@import" and "@layer a, b;" have
        // none; any other item without a block is dropped.
        if (head.starts_with("@")) {
            at_rule(head.substr(1), item.block, ctx, env, loader);
        } else if (item.block) {
            style_rule(head, *item.block, ctx, env, loader);
        }
    }
}

// css-nesting-1 §2: a style rule, its declarations, then the rules nested in it.
void Stylesheets::style_rule(std::string_view selector, std::string_view block_text, const Ctx& ctx,
                             const MediaEnv& env, Loader& loader) {
    if (ctx.depth > MAX_SHEET_DEPTH) return;
    std::string selector_text;
    if (ctx.parent) {
        auto resolved = nest(*ctx.parent, selector);
        if (!resolved) return;
        selector_text = std::move(*resolved);
    } else {
        selector_text = std::string(selector);
    }

    std::vector<Declaration> decls;
    // Nested rules wait until the rule's own declarations are stored, so they get higher order
    // numbers and win over them at equal specificity.
    std::vector<std::pair<std::string_view, std::string_view>> nested_rules;
    std::string_view rest = block_text;
    while (true) {
        rest = skip_separators(rest);
        if (rest.empty()) break;
        Item item = next_item(rest);
        rest = item.rest;
        if (item.block) {
            nested_rules.emplace_back(trim_ws(item.head), *item.block);
        } else if (auto decl = declaration(item.head)) {
            // Resolved while the sheet's base is at hand; rules of sheets from different addresses
            // end up in one list.
            decl->value = resolve_urls(decl->value, ctx.base);
            decls.push_back(std::move(*decl));
        }
    }

    if (!decls.empty()) {
        // A selector list that does not parse loses its declarations, but the rules nested in it
        // are still visited below.
        if (auto selectors = SelectorList::parse(selector_text)) {
            Rule rule;
            rule.selectors = std::move(*selectors);
            rule.declarations = std::make_shared<const std::vector<Declaration>>(std::move(decls));
            rule.layer = -1;
            // One counter serves all sheets, so an imported sheet's rules are ordered where its
            // "@import" stands.
            rule.order = next_order++;
            rules.push_back(std::move(rule));
            // Pushed for every rule, with an empty path when there is no layer, because `finish`
            // pairs the two lists by index.
            rule_layers.push_back(ctx.layers.empty() ? std::vector<std::size_t>{} : layers.declare(ctx.layers));
        }
    }

    for (const auto& [head, inner] : nested_rules) {
        if (head.starts_with("@")) {
            // The selector goes along as parent, so declarations directly inside a nested "@media"
            // apply to this rule's elements.
            Ctx child{ctx.layers, selector_text, ctx.depth + 1, ctx.base};
            at_rule(head.substr(1), inner, child, env, loader);
        } else {
            auto resolved = nest(selector_text, head);
            if (!resolved) continue;
            // The selector is already resolved against its parent; leaving the parent unset keeps
            // `style_rule` from nesting it a second time.
            Ctx child{ctx.layers, std::nullopt, ctx.depth + 1, ctx.base};
            style_rule(*resolved, inner, child, env, loader);
        }
    }
}

// Inside a style rule the block's content is read as a body of the parent selector, as in "a {
// @media print { color: red } }"; at the top level it is a list of rules. The parent is cleared
// because its text is already fully resolved.
void Stylesheets::nested(std::string_view block_text, const Ctx& ctx, const MediaEnv& env, Loader& loader) {
    if (ctx.parent) {
        Ctx as_rule{ctx.layers, std::nullopt, ctx.depth, ctx.base};
        style_rule(*ctx.parent, block_text, as_rule, env, loader);
    } else {
        block(block_text, ctx, env, loader);
    }
}

void Stylesheets::at_rule(std::string_view text, std::optional<std::string_view> block_text, const Ctx& ctx,
                          const MediaEnv& env, Loader& loader) {
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t at = end;
        char32_t c = decode_utf8(text, end);
        // Quotes and parentheses end the name too, so "@import" directly followed by a quoted
        // address, or "@media" by "(", is recognised.
        if (is_css_ws(c) || c == '"' || c == '\'' || c == '(') {
            end = at;
            break;
        }
    }
    std::string name = ascii_lower(text.substr(0, end));
    if (name.empty()) return;
    std::string_view prelude = trim_ws(text.substr(end));
    Ctx deeper{ctx.layers, ctx.parent, ctx.depth + 1, ctx.base};

    if (name == "media") {
        if (block_text && media_matches(prelude, env)) nested(*block_text, deeper, env, loader);
    } else if (name == "supports") {
        if (block_text && supports_matches(prelude)) nested(*block_text, deeper, env, loader);
    } else if (name == "layer") {
        if (block_text) {
            std::vector<std::string> names = prelude.empty() ? std::vector<std::string>{anonymous_layer()}
                                                             : split_layer_name(prelude);
            deeper.layers = joined(ctx.layers, std::move(names));
            // Layer paths nest the layer tree; bound them like any other nesting of outside text.
            if (deeper.layers.size() > static_cast<std::size_t>(MAX_CSS_NESTING)) return;
            // Declared even if the block yields no rules, because the first mention of a layer
            // fixes its place in the order.
            layers.declare(deeper.layers);
            nested(*block_text, deeper, env, loader);
        } else {
            // The statement form adds no rules; it sets the order of the listed layers ahead of
            // their blocks.
            for (std::string_view piece : split_commas(prelude)) {
                auto path = joined(ctx.layers, split_layer_name(piece));
                if (path.size() <= static_cast<std::size_t>(MAX_CSS_NESTING)) layers.declare(path);
            }
        }
    } else if (name == "import") {
        // Gets `ctx`, not `deeper`, because `import` adds the level itself. An import inside a
        // style rule is ignored.
        if (!block_text && !ctx.parent) import(prelude, ctx, env, loader);
    } else if (name == "property") {
        if (!block_text) return;
        Registered reg;
        for (const auto& d : declarations(*block_text)) {
            if (d.name == "inherits") {
                // Any value other than "false" counts as inheriting.
                reg.inherits = trim_ws(d.value) != "false";
            } else if (d.name == "initial-value") {
                reg.initial_value = d.value;
            }
        }
        // A later registration of the same name replaces the earlier one whole.
        properties[std::string(prelude)] = std::move(reg);
    } else if (name == "font-face") {
        if (!block_text) return;
        auto decls = declarations(*block_text);
        for (auto& d : decls) d.value = resolve_urls(d.value, ctx.base);
        font_faces.push_back(std::move(decls));
    }
}

// css-cascade-5 §6.3: "@import" with its layer, supports and media conditions.
void Stylesheets::import(std::string_view prelude, const Ctx& ctx, const MediaEnv& env, Loader& loader) {
    if (prelude.empty()) return;
    std::string_view url;
    std::string_view conditions;
    if (starts_with_ci(prelude, "url(")) {
        auto close = prelude.find(')');
        if (close == std::string_view::npos) return;
        url = strip_quotes(trim_ws(prelude.substr(4, close - 4)));
        conditions = trim_ws(prelude.substr(close + 1));
    } else if (prelude.front() == '"' || prelude.front() == '\'') {
        auto close = prelude.find(prelude.front(), 1);
        if (close == std::string_view::npos) return;
        url = prelude.substr(1, close - 1);
        conditions = trim_ws(prelude.substr(close + 1));
    } else {
        return;
    }

    std::optional<std::vector<std::string>> import_layers;
    // Conditions are consumed from the front in fixed order: layer, then supports, then whatever
    // is left as a media list. All are decided before loading, so a sheet whose conditions fail is
    // not asked for.
    if (ascii_iequals(conditions, "layer") || starts_with_ci(conditions, "layer ")) {
        import_layers = joined(ctx.layers, {anonymous_layer()});
        conditions = trim_ws(conditions.substr(5));
    } else if (starts_with_ci(conditions, "layer(")) {
        auto close = conditions.find(')');
        if (close == std::string_view::npos) return;
        // In "layer(base) print" the parenthesis closes at index 10, so 4 bytes from index 6 give
        // "base".
        import_layers = joined(ctx.layers, split_layer_name(conditions.substr(6, close - 6)));
        conditions = trim_ws(conditions.substr(close + 1));
    }
    if (import_layers && import_layers->size() > static_cast<std::size_t>(MAX_CSS_NESTING)) return;
    if (starts_with_ci(conditions, "supports(")) {
        auto close = matching_paren(conditions, 8);
        if (!close) return;
        // Index 8 is the opening parenthesis of "supports("; both parentheses are kept, so
        // "supports(display: grid)" is judged as the term "(display: grid)".
        if (!supports_matches(conditions.substr(8, *close - 8 + 1))) return;
        conditions = trim_ws(conditions.substr(*close + 1));
    }
    if (!conditions.empty() && !media_matches(conditions, env)) return;

    // Each sheet is read at most once per collection, within a budget of sheets and bytes: a sheet that
    // imports itself or fans out to the same sheets cannot multiply the work.
    if (ctx.depth + 1 > MAX_SHEET_DEPTH) return;
    auto sheet = load_once(url, ctx.base, loader);
    if (!sheet) return;

    // Declared before the sheet is read, so its layer is placed ahead of any sublayers or later
    // layers even when the sheet turns out empty.
    if (import_layers) layers.declare(*import_layers);
    // The imported sheet's own address becomes the base, so its relative addresses resolve against
    // it and not against the importing sheet.
    Ctx child{import_layers.value_or(ctx.layers), std::nullopt, ctx.depth + 1, std::move(sheet->url)};
    block(strip_comments(sheet->text), child, env, loader);
}

// Linked sheets share the loaded set and budgets with imports, so a sheet that was already
// imported is not read again.
void Stylesheets::link(std::string_view href, const MediaEnv& env, Loader& loader, std::string_view base) {
    auto sheet = load_once(href, base, loader);
    if (!sheet) return;
    Ctx ctx;
    ctx.base = std::move(sheet->url);
    block(strip_comments(sheet->text), ctx, env, loader);
}

std::optional<LoadedSheet> Stylesheets::load_once(std::string_view url, std::string_view base, Loader& loader) {
    std::string requested = resolve_url(base, url);
    if (loaded_.contains(requested) || imported_sheets_ >= MAX_IMPORTED_SHEETS) return std::nullopt;
    // Marked before loading, so a sheet that fails to load is not asked for again.
    loaded_.insert(requested);
    auto sheet = loader.stylesheet(url, base);
    if (!sheet) return std::nullopt;
    // The loader may report another address than the one requested, as after a redirect. That one
    // is marked too, and if it was already there the same sheet has been read under another name
    // and is skipped.
    if (!sheet->url.empty() && sheet->url != requested && !loaded_.insert(sheet->url).second) return std::nullopt;
    if (imported_bytes_ + sheet->text.size() > MAX_IMPORTED_BYTES) return std::nullopt;
    ++imported_sheets_;
    imported_bytes_ += sheet->text.size();
    // Without a reported address the requested one is filled in, because callers use it as the
    // base.
    if (sheet->url.empty()) sheet->url = std::move(requested);
    return sheet;
}

}  // namespace design_core
