#include "app/inspector/panel.h"

#include <algorithm>

#include "design-core/css/value.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"

namespace olvik::inspector {

using design_core::NodeId;

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The end of a direct edit: a step it opened and that changed nothing goes again, unannounced;
// anything else is announced.
void close_edit(Editor& editor, bool took) {
    design_core::Document& document = editor.document;
    if (took && !document.history_suspended() && document.unchanged_since_checkpoint()) {
        document.discard_checkpoint();
        // A later change of the same run must not merge into the step just dropped.
        editor.last_edit.reset();
        return;
    }
    editor.changed();
}

}  // namespace

// ---- Artboard presets ----

std::string preset_caption(const ArtboardPreset& preset) {
    return design_core::fmt_num(preset.width) + " × " + design_core::fmt_num(preset.height);
}

std::pair<float, float> preset_outline(const ArtboardPreset& preset) {
    const float scale = 12 / std::max(preset.width, preset.height);
    return {preset.width * scale, preset.height * scale};
}

NodeId add_preset(Editor& editor, const ArtboardPreset& preset) {
    Editor::Update update(editor);
    // 1. One undo step.
    editor.document.checkpoint();
    // 2. Right of the canvas content as it is laid out now.
    editor.ensure_layout();
    const design_core::Point at = design_core::ops::next_free_position(editor.document.roots(), editor.layout->results());
    // 3. The artboard, in the design's default font.
    const std::string css = "font-family: " + editor.default_family;
    const NodeId id =
        design_core::ops::create_artboard(editor.document, std::string(preset.name), preset.width, preset.height, at, css).first;
    // 4. Announced, selected alone and shown.
    editor.changed();
    editor.select({id});
    editor.zoom_to_fit(std::vector<NodeId>{id});
    return id;
}

// ---- The canvas colour ----

std::string canvas_text(const design_core::Document& document) {
    return document.canvas_color() ? document.canvas_color()->to_css() : std::string();
}

void set_canvas_color(Editor& editor, std::optional<design_core::Color> color, std::optional<std::string_view> key) {
    Editor::Update update(editor);
    const bool took = editor.begin_edit(key);
    editor.document.set_canvas_color(color);
    close_edit(editor, took);
}

bool commit_canvas_text(Editor& editor, std::string_view text) {
    const std::string_view typed = trimmed(text);
    if (typed.empty()) {
        set_canvas_color(editor, std::nullopt, std::nullopt);
        return true;
    }
    auto color = design_core::Color::parse(typed);
    if (!color.ok()) return false;
    set_canvas_color(editor, color.value(), std::nullopt);
    return true;
}

void reset_canvas(Editor& editor) {
    Editor::Update update(editor);
    // 1. A step of its own.
    const bool took = editor.begin_edit(std::nullopt);
    // 2. The default colour of the appearance again; the version moves as with every node edit.
    if (editor.document.canvas_color()) editor.document.set_canvas_color(std::nullopt);
    // 3. Nothing to undo when there was no colour.
    close_edit(editor, took);
}

// ---- The selection's name ----

bool rename_first(Editor& editor, std::string_view text) {
    if (editor.selection.empty()) return false;
    const NodeId id = editor.selection.front();
    const design_core::Node* node = editor.document.get(id);
    const std::string_view name = trimmed(text);
    if (node == nullptr || name.empty() || name == node->display_name()) return false;
    Editor::Update update(editor);
    editor.document.checkpoint();
    if (!design_core::ops::rename(editor.document, id, name).ok()) {
        close_edit(editor, true);
        return false;
    }
    close_edit(editor, true);
    return true;
}

HeaderIcon header_icon(const design_core::Node& node) {
    if (node.attr("data-component")) return {"icons/component.svg", true};
    if (node.attr("data-instance")) return {"icons/diamond.svg", true};
    switch (node.kind()) {
        case design_core::NodeKind::Text: return {"icons/type.svg", false};
        case design_core::NodeKind::Image: return {"icons/image.svg", false};
        case design_core::NodeKind::Svg: return {"icons/spline.svg", false};
        case design_core::NodeKind::Frame: break;
    }
    return {"icons/frame.svg", false};
}

std::string tag_badge(const design_core::Node& node) { return node.tag.empty() ? std::string("text") : node.tag; }

// ---- Tokens grouped by kind ----

bool TokenCache::refresh(const Editor& editor) {
    // 1, 2. The key: the editor's document generation and the theme's tokens revision.
    const std::pair<std::uint64_t, std::uint64_t> key{editor.reset_count, editor.document.tokens_revision()};
    if (key_ && *key_ == key) return false;
    // 3. Every token under its kind, in theme order; a spacing token under sizes first.
    std::vector<std::pair<design_core::TokenKind, TokenPairs>> building;
    auto add = [&](design_core::TokenKind kind, const design_core::Token& token) {
        auto group = std::find_if(building.begin(), building.end(), [&](const auto& g) { return g.first == kind; });
        if (group == building.end()) group = building.insert(building.end(), {kind, {}});
        group->second.emplace_back(token.name, token.value);
    };
    for (const design_core::Token& token : editor.document.theme().tokens) {
        const design_core::TokenKind kind = design_core::TokenKind::of(token.name, token.value);
        if (kind == design_core::TokenKind::Spacing) add(design_core::TokenKind::Size, token);
        add(kind, token);
    }
    // 4. Shared lists in place of the old ones.
    TokenGroups groups;
    groups.reserve(building.size());
    for (auto& [kind, pairs] : building) groups.emplace_back(kind, std::make_shared<const TokenPairs>(std::move(pairs)));
    groups_ = std::move(groups);
    key_ = key;
    ++builds_;
    return true;
}

std::shared_ptr<const TokenPairs> TokenCache::group(design_core::TokenKind kind) const {
    for (const auto& [k, pairs] : groups_)
        if (k == kind) return pairs;
    return nullptr;
}

}  // namespace olvik::inspector
