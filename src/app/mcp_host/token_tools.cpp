/*
 * Answers the token tools from the theme of the editor's document. get_tokens only reads, and
 * set_tokens passes its change to editor.edit_theme. set_theme_mode and replace_tokens work on the
 * document directly, so after a successful operation they mark the touched layers and call
 * changed() themselves. Arguments are checked before an edit begins, and a successful answer pairs
 * a sentence for the agent with JSON data.
 */
#include "app/mcp_host/token_tools.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/editor/edits.h"
#include "app/mcp_host/layer_tools.h"
#include "app/mcp_host/transaction.h"
#include "design-core/css/value.h"
#include "design-core/ops/tokens.h"
#include "design-core/style/theme.h"

namespace olvik::mcp_host {

namespace {

using design_core::NodeId;
using design_core::TokenKind;
using json = ordered_json;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The group labels, in the order of the kinds.
constexpr std::array<std::string_view, 12> kKindLabels = {
    "Colors", "Fonts",   "Font sizes", "Font weights", "Line heights", "Letter spacing",
    "Spacing", "Radii", "Shadows",    "Sizes",        "Opacity",      "Other",
};

bool blank(std::string_view text) { return design_core::trim_ws(text).empty(); }

json id_list(const std::vector<NodeId>& ids) {
    json list = json::array();
    for (NodeId id : ids) list.push_back(id.to_string());
    return list;
}

// An object argument's entries whose values are strings, in the call's order.
Pairs string_entries(const json& arguments, std::string_view key) {
    Pairs pairs;
    auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_object()) return pairs;
    // Entries of another type are dropped without an error: {"a": "b", "c": 1} gives only the pair
    // a, b.
    for (auto entry = found->begin(); entry != found->end(); ++entry)
        if (entry->is_string()) pairs.emplace_back(entry.key(), entry->get<std::string>());
    return pairs;
}

// Every token entry, converted as style values are: strings as they are, null as the empty text,
// anything else as its compact JSON text.
Pairs token_entries(const json& arguments) {
    auto found = arguments.find("tokens");
    return found == arguments.end() ? Pairs{} : style_pairs(*found);
}

}  // namespace

ToolResult get_tokens(Editor& editor, const json&) {
    const auto usage = editor.token_usage();
    const design_core::Theme& theme = editor.document.theme();
    // A token that no layer uses has no entry in the usage map and counts as 0.
    auto uses = [&](const std::string& name) -> std::size_t {
        auto found = usage.find(name);
        return found == usage.end() ? 0 : found->second.size();
    };
    if (theme.tokens.empty())
        return text_data("The document has no tokens yet. Add some with set_tokens.",
                                  json{{"tokens", json::array()}});

    // The kind follows from a token's name and value, so it is worked out once before the grouping
    // passes; kinds[i] belongs to theme.tokens[i].
    std::vector<TokenKind::Value> kinds;
    kinds.reserve(theme.tokens.size());
    for (const design_core::Token& token : theme.tokens) kinds.push_back(TokenKind::of(token.name, token.value).value);

    std::string text;
    // One pass over the tokens for each label keeps the theme's order inside a group. The label
    // index is compared with the kind's number, so kKindLabels must follow the order of
    // TokenKind::Value; a kind past its end would be missing from the text. The header waits for
    // the first match, so empty groups do not show.
    for (std::size_t kind = 0; kind < kKindLabels.size(); ++kind) {
        bool header = false;
        for (std::size_t i = 0; i < theme.tokens.size(); ++i) {
            if (static_cast<std::size_t>(kinds[i]) != kind) continue;
            const design_core::Token& token = theme.tokens[i];
            if (!header) {
                text.append(kKindLabels[kind]).append(":\n");
                header = true;
            }
            text.append("  ").append(token.name).append(": ").append(token.value);
            // A mode that does not override the token adds nothing. With one override and one use
            // a line reads "bg: white  [dark: black]  (1 layer)", indented by two spaces.
            for (const design_core::Mode& mode : theme.modes)
                for (const design_core::Token& value : mode.overrides)
                    if (value.name == token.name) {
                        text.append("  [").append(mode.name).append(": ").append(value.value).append("]");
                        break;
                    }
            const std::size_t count = uses(token.name);
            text.append("  (").append(std::to_string(count)).append(count == 1 ? " layer)\n" : " layers)\n");
        }
    }
    if (!theme.modes.empty()) {
        text.append("Modes: ");
        for (std::size_t i = 0; i < theme.modes.size(); ++i) {
            if (i > 0) text.append(", ");
            text.append(theme.modes[i].name);
        }
        text.append(" (put layers in one with set_theme_mode)\n");
    }

    json tokens = json::array();
    for (const design_core::Token& token : theme.tokens)
        tokens.push_back(json{{"name", token.name}, {"value", token.value}, {"usage_count", uses(token.name)}});
    json modes = json::object();
    for (const design_core::Mode& mode : theme.modes) {
        json values = json::object();
        // A mode holds only the tokens it overrides, as in {"dark": {"bg": "black"}}; the base
        // values are in `tokens`.
        for (const design_core::Token& value : mode.overrides) values[value.name] = value.value;
        modes[mode.name] = std::move(values);
    }
    return text_data(std::move(text), json{{"tokens", std::move(tokens)}, {"modes", std::move(modes)}});
}

ToolResult set_tokens(Editor& editor, const json& arguments) {
    Pairs renames = string_entries(arguments, "rename");
    Pairs values = token_entries(arguments);
    if (renames.empty() && values.empty()) return design_core::err(std::string("pass `tokens` and/or `rename`"));
    // Counted now because both lists are moved into the edit below. It is the number of entries
    // asked for, so one rename and two values give 3, whether or not a value differs from before.
    const std::size_t count = renames.size() + values.size();

    std::optional<std::string_view> mode = arg_str(arguments, "mode");
    // A blank mode counts as none, and the call goes on to the base theme.
    if (mode && !blank(*mode)) {
        if (!renames.empty())
            return design_core::err(std::string("rename tokens without `mode`; their mode values follow"));
        auto done = editor.edit_theme(theme_changes::set_tokens_in_mode(std::string(*mode), std::move(values)));
        if (!done) return design_core::err(done.error());
        return text_data(
            "Updated " + std::to_string(count) + " token(s) in the `" + std::string(*mode) + "` mode.",
            json{{"updated_count", count}, {"mode", *mode}});
    }
    auto done = editor.edit_theme(theme_changes::set_tokens(std::move(renames), std::move(values)));
    if (!done) return design_core::err(done.error());
    return text_data("Updated " + std::to_string(count) + " token(s).", json{{"updated_count", count}});
}

ToolResult set_theme_mode(Editor& editor, const json& arguments) {
    // Tested on the raw argument, so a missing, empty or non-array `node_ids` fails before an id
    // is read.
    auto given = arguments.find("node_ids");
    if (given == arguments.end() || !given->is_array() || given->empty())
        return design_core::err(std::string("pass `node_ids`"));
    auto ids = arg_ids(editor, arguments, "node_ids");
    if (!ids) return design_core::err(ids.error());

    // Stays empty for a missing or blank mode, which set_mode receives as nullopt; " dark "
    // becomes "dark".
    std::optional<std::string> mode;
    if (auto text = arg_str(arguments, "mode"); text && !blank(*text))
        mode = std::string(design_core::trim_ws(*text));
    auto set = design_core::ops::set_mode(editor.document, *ids,
                                          mode ? std::optional<std::string_view>(*mode) : std::nullopt);
    if (!set) return design_core::err(set.error().message);

    // The layers that descendants() gives are marked, not just the named ids. Naming a layer and
    // another one inside it lists the inner one's descendants twice.
    std::vector<NodeId> touched;
    for (NodeId id : *ids)
        for (NodeId inside : editor.document.descendants(id)) touched.push_back(inside);
    editor.mark_agent_touched(touched);
    editor.changed();

    const std::string where = mode ? "the `" + *mode + "` mode" : std::string("the base theme");
    // The count and `node_ids` cover the layers named in the call, not those collected in
    // `touched`.
    return text_data(std::to_string(ids->size()) + " layer(s) now use " + where + ".",
                              json{{"node_ids", id_list(*ids)}, {"mode", mode ? json(*mode) : json(nullptr)}});
}

ToolResult replace_tokens(Editor& editor, const json& arguments) {
    auto ids = arg_ids(editor, arguments, "node_ids");
    if (!ids) return design_core::err(ids.error());
    Pairs pairs = string_entries(arguments, "tokens");
    // A `tokens` object without a string value arrives here as an empty list and gets the same
    // error as a missing one.
    if (ids->empty() || pairs.empty()) return design_core::err(std::string("pass `node_ids` and `tokens`"));

    auto changed = design_core::ops::replace_tokens(editor.document, *ids, pairs);
    if (!changed) return design_core::err(changed.error().message);
    // The marks and the reply use the ids that the operation returned, which need not be the ones
    // passed in.
    editor.mark_agent_touched(*changed);
    editor.changed();
    return text_data("Restyled " + std::to_string(changed->size()) + " layer(s).",
                              json{{"node_ids", id_list(*changed)}});
}

}  // namespace olvik::mcp_host
