#pragma once
// A small component library for the component tests: a main "Button" (a frame holding a text label
// and an icon image) and helpers to read what the tests compare.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/components/components.h"
#include "design-core/document/document.h"
#include "document_fixtures.h"

namespace design_core::testing {

struct ButtonMain {
    NodeId root;
    NodeId label;
    NodeId icon;
    std::string component;
};

inline void style(Document& doc, NodeId id, std::string_view property, std::string_view value) {
    doc.node_mut(id)->style.set(property, value);
}

inline std::optional<std::string> style_of(const Document& doc, NodeId id, std::string_view property) {
    return doc.get(id)->style.get(property);
}

inline std::optional<std::string> attr_of(const Document& doc, NodeId id, std::string_view name) {
    auto value = doc.get(id)->attr(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

inline std::string text_of(const Document& doc, NodeId id) {
    return *doc.get(id)->content.text_value();
}

// The i-th child of a node.
inline NodeId child(const Document& doc, NodeId id, std::size_t i) {
    return doc.children(id)[i];
}

inline ButtonMain add_button(Document& doc, std::string component = "c1") {
    ButtonMain b;
    b.root = add_frame(doc, std::nullopt, {0, 0});
    doc.node_mut(b.root)->name = "Button";
    style(doc, b.root, "background-color", "#0000FF");
    style(doc, b.root, "padding", "8px");
    b.label = add_text(doc, b.root, "Label");
    style(doc, b.label, "color", "#000000");
    b.icon = doc.create("img", Style{}, Content::image("icon.png"));
    doc.attach(b.icon, b.root, std::nullopt, {});
    components::set_attr(doc, b.root, components::COMPONENT_ATTR, component);
    b.component = std::move(component);
    return b;
}

}  // namespace design_core::testing
