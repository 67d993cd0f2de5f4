#include "app/canvas/transfer/copy.h"

#include <QApplication>
#include <QClipboard>

#include <algorithm>
#include <set>

#include "app/canvas/canvas_view.h"
#include "app/clipboard/copied_images.h"
#include "design-core/html/standalone.h"
#include "design-core/ops/insert.h"

namespace olvik::canvas {
namespace {

using design_core::NodeId;

// The picture sources of one node: its image, a shader's input picture, its url background layers.
void sources_of(const design_core::Node& node, std::vector<std::string>& out) {
    if (const std::string* src = node.content.image_src()) {
        out.push_back(*src);
    } else if (node.attr("data-shader")) {
        if (auto input = node.attr("data-image")) out.emplace_back(*input);
    }
    if (const design_core::BgImages* layers = node.style.background_image()) {
        for (const design_core::BgImage& layer : layers->layers) {
            if (const auto* url = std::get_if<design_core::BgImage::Url>(&layer.layer))
                out.push_back(url->url);
        }
    }
}

}  // namespace

design_core::Theme tokens_used(const design_core::Theme& theme, std::string_view text) {
    // Every name the text refers to, then the names their values refer to, until none is new; the seen
    // set ends cycles.
    std::vector<std::string> pending = design_core::references(text);
    std::set<std::string, std::less<>> seen;
    while (!pending.empty()) {
        std::string name = std::move(pending.back());
        pending.pop_back();
        if (seen.contains(name)) continue;
        if (auto value = theme.get(name)) {
            for (std::string& more : design_core::references(*value)) pending.push_back(std::move(more));
        }
        for (const design_core::Mode& mode : theme.modes) {
            for (const design_core::Token& token : mode.overrides) {
                if (token.name != name) continue;
                for (std::string& more : design_core::references(token.value))
                    pending.push_back(std::move(more));
            }
        }
        seen.insert(std::move(name));
    }
    // The subset in the theme's order: base tokens, then each mode's overrides.
    design_core::Theme subset;
    for (const design_core::Token& token : theme.tokens) {
        if (seen.contains(token.name)) subset.set(token.name, token.value);
    }
    for (const design_core::Mode& mode : theme.modes) {
        for (const design_core::Token& token : mode.overrides) {
            if (seen.contains(token.name)) subset.set_in_mode(mode.name, token.name, token.value);
        }
    }
    return subset;
}

std::optional<CopiedLayers> copy_layers(Editor& editor, std::span<const NodeId> selection) {
    const design_core::Document& document = editor.document;
    // The top-most selected layers still there.
    std::vector<NodeId> ids = design_core::ops::normalize_selection(document, selection);
    if (ids.empty()) return std::nullopt;
    // Their HTML with what they inherit baked in.
    std::string html;
    const design_core::html::HtmlFlags flags{.pretty = true};
    for (NodeId id : ids) html += design_core::html::node_to_html_standalone(document, id, flags);
    // The marker, the token block when a base token is used, the HTML.
    design_core::Theme subset = tokens_used(document.theme(), html);
    std::string text(copy_marker);
    if (!subset.tokens.empty()) text += "<style>\n" + subset.to_css() + "\n</style>\n";
    text += html;
    // The pictures whose bytes the store holds, each once.
    std::vector<std::pair<std::string, images::SharedBytes>> pictures;
    std::set<std::string, std::less<>> met;
    std::vector<std::string> sources;
    for (NodeId id : ids) {
        for (NodeId inner : document.descendants(id)) {
            const design_core::Node* node = document.get(inner);
            if (node) sources_of(*node, sources);
        }
    }
    for (std::string& source : sources) {
        if (!met.insert(source).second) continue;
        auto held = editor.images.embed_source(source);
        if (held && held->kind == images::EmbedSource::Kind::Bytes && held->bytes)
            pictures.emplace_back(std::move(source), held->bytes);
    }
    return CopiedLayers{std::move(text), std::move(ids), std::move(pictures)};
}

void CanvasView::copy_html(bool cut) {
    Editor& e = *editor_;
    std::optional<CopiedLayers> copied = copy_layers(e, e.selection);
    if (!copied) return;
    // The pictures for a paste of this text, or none.
    if (copied->images.empty())
        clipboard::set_copied_images(std::nullopt);
    else
        clipboard::set_copied_images(clipboard::CopiedImages{copied->text, std::move(copied->images)});
    // What this view copied, and the one text entry.
    last_copy_ = std::pair(copied->text, copied->ids);
    QApplication::clipboard()->setText(QString::fromStdString(copied->text));
    // Cut deletes the selection as one step.
    if (cut) e.delete_selection();
}

}  // namespace olvik::canvas
