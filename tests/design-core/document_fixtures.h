#pragma once
// Small builders for document tests.

#include <optional>
#include <string>
#include <vector>

#include "design-core/document/document.h"

namespace design_core::testing {

// A div container, attached under `parent`, or as a canvas root at `at` without one.
inline NodeId add_frame(Document& doc, std::optional<NodeId> parent = std::nullopt, Point at = {}) {
    NodeId id = doc.create("div", Style{}, Content::children());
    doc.attach(id, parent, std::nullopt, at);
    return id;
}

inline NodeId add_text(Document& doc, NodeId parent, std::string text) {
    NodeId id = doc.create("p", Style{}, Content::text(std::move(text)));
    doc.attach(id, parent, std::nullopt, {});
    return id;
}

// A chain of `levels` nested frames starting with a root; gives the ids from the top down.
inline std::vector<NodeId> add_chain(Document& doc, std::size_t levels) {
    std::vector<NodeId> chain;
    std::optional<NodeId> parent;
    for (std::size_t i = 0; i < levels; ++i) {
        chain.push_back(add_frame(doc, parent));
        parent = chain.back();
    }
    return chain;
}

inline std::vector<NodeId> ids(std::span<const NodeId> list) { return {list.begin(), list.end()}; }

}  // namespace design_core::testing
