#pragma once
// A layout served from a table, for edit operations that read the last layout of a document, and a
// reader of where a node's own style places it, to check that an edit kept a box where it was drawn.

#include <optional>
#include <string>
#include <unordered_map>

#include "design-core/css/length.h"
#include "design-core/document/document.h"
#include "design-core/ops/layout.h"

namespace design_core::testing {

class FakeLayout final : public ops::LayoutResults {
  public:
    struct Entry {
        Rect box;
        bool positioned = false;
        std::string display = "block";
        float border = 0;  // on every side
    };

    void add(NodeId id, Rect box, bool positioned = false, std::string display = "block", float border = 0) {
        entries_[id] = Entry{box, positioned, std::move(display), border};
    }

    bool has_results() const override { return !entries_.empty(); }
    std::optional<ops::LaidOutBox> get(NodeId id) const override {
        auto it = entries_.find(id);
        if (it == entries_.end()) return std::nullopt;
        const float b = it->second.border;
        return ops::LaidOutBox{it->second.box, b, b, b, b};
    }
    std::optional<ops::LaidOutStyle> computed(NodeId id) const override {
        auto it = entries_.find(id);
        if (it == entries_.end()) return std::nullopt;
        return ops::LaidOutStyle{it->second.positioned, it->second.display};
    }

  private:
    std::unordered_map<NodeId, Entry> entries_;
};

inline std::optional<float> px_of(const Style& style, const char* name) {
    auto text = style.get(name);
    if (!text) return std::nullopt;
    auto dim = Dim::parse_css(*text);
    if (!dim.ok() || !dim->is(Dim::Kind::Px)) return std::nullopt;
    return dim->number();
}

// The canvas point where a node's top-left corner stands by its own style: a root at its root
// position; an absolute child at its left and top from the padding box of its containing block (the
// nearest root or ancestor whose style positions it); any other node where the layout put it.
inline std::optional<Point> placed_at(const Document& doc, const ops::LayoutResults& layout, NodeId id) {
    const Node* node = doc.get(id);
    if (!node) return std::nullopt;
    if (!node->parent) return doc.root_position(id);
    const auto position = node->style.get("position");
    if (position != "absolute" && position != "fixed") {
        auto box = layout.get(id);
        if (!box) return std::nullopt;
        return Point{box->border_box.x, box->border_box.y};
    }
    NodeId block = *node->parent;
    for (const Node* up = doc.get(block); up && up->parent; up = doc.get(block)) {
        const auto p = up->style.get("position");
        if (p == "relative" || p == "absolute" || p == "fixed" || p == "sticky") break;
        block = *up->parent;
    }
    auto origin = placed_at(doc, layout, block);
    if (!origin) return std::nullopt;
    if (auto box = layout.get(block)) {
        origin->x += box->border_left;
        origin->y += box->border_top;
    }
    auto left = px_of(node->style, "left");
    auto top = px_of(node->style, "top");
    if (!left || !top) return std::nullopt;
    return Point{origin->x + *left, origin->y + *top};
}

}  // namespace design_core::testing
