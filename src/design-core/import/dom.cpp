#include "design-core/import/dom.h"

#include "design-core/base/check.h"
#include "design-core/document/document.h"

namespace design_core::import {

static_assert(MAX_DOM_DEPTH == MAX_NESTING, "the import tree must fit the document's nesting");

Dom::Dom() {
    DNode document;
    document.tag = DOCUMENT_TAG;
    nodes_.push_back(std::move(document));
}

const DNode& Dom::operator[](NodeIndex index) const {
    OLVIK_CHECK(index < nodes_.size(), "node index outside the import tree");
    return nodes_[index];
}

DNode& Dom::operator[](NodeIndex index) {
    OLVIK_CHECK(index < nodes_.size(), "node index outside the import tree");
    return nodes_[index];
}

NodeIndex Dom::append(NodeIndex parent, DNode node) {
    OLVIK_CHECK(parent < nodes_.size(), "node index outside the import tree");
    NodeIndex index = nodes_.size();
    node.parent = parent;
    nodes_.push_back(std::move(node));
    nodes_[parent].children.push_back(index);
    return index;
}

void Dom::append_text(NodeIndex parent, std::string_view text) {
    const DNode& p = (*this)[parent];
    if (!p.children.empty() && nodes_[p.children.back()].is_text()) {
        nodes_[p.children.back()].text.append(text);
        return;
    }
    DNode node;
    node.text = text;
    append(parent, std::move(node));
}

void Dom::link_siblings() {
    for (DNode& node : nodes_) {
        std::optional<NodeIndex> last;
        for (NodeIndex child : node.children) {
            DNode& c = nodes_[child];
            if (c.is_text()) continue;
            if (last) {
                nodes_[*last].next = child;
                c.prev = *last;
            } else {
                node.first_child = child;
            }
            last = child;
        }
    }
}

std::optional<std::string_view> El::attr(std::string_view name) const {
    for (const Attr& a : node().attrs) {
        if (a.first == name) return a.second;
    }
    return std::nullopt;
}

std::optional<El> El::parent() const {
    std::optional<NodeIndex> p = node().parent;
    if (!p || !(*dom_)[*p].parent) return std::nullopt;
    return El(*dom_, *p);
}

std::optional<El> El::next_sibling() const {
    if (std::optional<NodeIndex> n = node().next) return El(*dom_, *n);
    return std::nullopt;
}

std::optional<El> El::prev_sibling() const {
    if (std::optional<NodeIndex> n = node().prev) return El(*dom_, *n);
    return std::nullopt;
}

}  // namespace design_core::import
