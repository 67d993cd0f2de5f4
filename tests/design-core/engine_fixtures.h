/*
 * Turns short style strings into Style objects and hangs nodes that carry them in a Document, so
 * that a layout case takes a few lines. A root is attached without a parent at a given point;
 * other nodes go below an id returned earlier, so a parent has to be added before its children.
 * TableSizes then answers for natural sizes from a map that the test fills by those same ids.
 */
#pragma once
// Documents for the layout engine's tests, built node by node, and a natural-size provider that answers
// from a table.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "design-core/document/document.h"
#include "design-core/text/shaper.h"

namespace design_core::testing {

// "width: 10px; height: 5px" as a style.
inline Style css(std::string_view text) {
    Style style;
    while (!text.empty()) {
        const std::size_t semi = text.find(';');
        std::string_view decl = text.substr(0, semi);
        // The rest is taken before the declaration is checked, so the skip below still moves on.
        // Without another semicolon the rest is empty and the loop ends.
        text = semi == std::string_view::npos ? std::string_view{} : text.substr(semi + 1);
        // The first colon splits, so a value may hold colons itself.
        const std::size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        auto trim = [](std::string_view v) {
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
            return v;
        };
        style.set(trim(decl.substr(0, colon)), trim(decl.substr(colon + 1)));
    }
    return style;
}

// A canvas root of the current page.
inline NodeId add_root(Document& doc, std::string_view style, Point at = {0, 0}) {
    const NodeId id = doc.create("div", css(style), Content::children());
    doc.attach(id, std::nullopt, std::nullopt, at);
    return id;
}
inline NodeId add_node(Document& doc, NodeId parent, std::string tag, std::string_view style,
                       Content content = Content::children()) {
    const NodeId id = doc.create(std::move(tag), css(style), std::move(content));
    doc.attach(id, parent, std::nullopt, {0, 0});
    return id;
}
inline NodeId add_text(Document& doc, NodeId parent, std::string text, std::string_view style = "") {
    return add_node(doc, parent, "p", style, Content::text(std::move(text)));
}

class TableSizes : public ReplacedSizes {
  public:
    std::unordered_map<NodeId, NaturalSize> sizes;
    std::size_t calls = 0;
    std::optional<NaturalSize> natural_size(const Document&, NodeId node) override {
        // Counted before the lookup, so a miss counts too.
        ++calls;
        const auto it = sizes.find(node);
        if (it == sizes.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace design_core::testing
