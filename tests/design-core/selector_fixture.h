/*
 * Turns markup, or a run of add() calls, into a flat vector of nodes linked by index, and lets a
 * matcher walk it. Parsing appends each element and text run as it is met, so index order is
 * document order there. A handle holds just a tree pointer and an index and reads the rest from
 * the vector, so the tree must outlive its handles and stay at its address. Walks between elements
 * step over text nodes, which count only when asking whether an element has child nodes.
 */
#pragma once
// A small element tree for selector tests: built from HTML-like markup or node by node, with an element
// handle that offers the operations selector matching walks. Text nodes are records with an empty tag.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/css/value.h"

namespace fixture {

struct Node {
    std::string tag;  // empty for a text node
    std::vector<std::pair<std::string, std::string>> attrs;
    int parent = -1;  // -1: child of the document
    std::vector<int> children;  // every child node, text included
};

struct Tree {
    std::vector<Node> nodes;

    // The parent must already be in the tree, so a parent's index is lower than its children's.
    // Linking goes by index after the push, since the push may move the vector's storage.
    int add(int parent, std::string tag, std::vector<std::pair<std::string, std::string>> attrs = {}) {
        nodes.push_back(Node{std::move(tag), std::move(attrs), parent, {}});
        int index = static_cast<int>(nodes.size()) - 1;
        if (parent >= 0) nodes[parent].children.push_back(index);
        return index;
    }
    int add_text(int parent) { return add(parent, ""); }

    // '<div id=a class="x y"><p>text</p><br/></div>': start and end tags, self-closing tags, attributes
    // quoted, unquoted or bare, and text. Tag names are lower-cased; no error handling.
    static Tree parse(std::string_view html) {
        Tree tree;
        int current = -1;
        std::size_t i = 0;
        while (i < html.size()) {
            if (html[i] != '<') {
                std::size_t end = html.find('<', i);
                if (end == std::string_view::npos) end = html.size();
                // Only the presence of text is recorded, not its characters, so a lone space still
                // makes a child node. Text outside any element is dropped.
                if (current >= 0) tree.add_text(current);
                i = end;
                continue;
            }
            if (html.substr(i, 2) == "</") {
                // The name in the end tag is not compared: the innermost open element is closed,
                // so the markup must be balanced.
                i = html.find('>', i) + 1;
                current = tree.nodes[current].parent;
                continue;
            }
            ++i;
            std::size_t name_end = i;
            while (name_end < html.size() && html[name_end] != ' ' && html[name_end] != '>' && html[name_end] != '/')
                ++name_end;
            int el = tree.add(current, design_core::ascii_lower(html.substr(i, name_end - i)));
            i = name_end;
            bool self_closing = false;
            while (i < html.size() && html[i] != '>') {
                if (html[i] == ' ') {
                    ++i;
                    continue;
                }
                if (html[i] == '/') {
                    self_closing = true;
                    ++i;
                    continue;
                }
                std::size_t n = i;
                while (n < html.size() && html[n] != '=' && html[n] != ' ' && html[n] != '>' && html[n] != '/') ++n;
                std::string name(html.substr(i, n - i));
                std::string value;
                i = n;
                if (i < html.size() && html[i] == '=') {
                    ++i;
                    if (html[i] == '"' || html[i] == '\'') {
                        char q = html[i];
                        std::size_t close = html.find(q, i + 1);
                        value = std::string(html.substr(i + 1, close - i - 1));
                        i = close + 1;
                    } else {
                        // An unquoted value ends at a space or '>' and keeps a slash, so href=a/b
                        // gives a/b.
                        std::size_t v = i;
                        while (v < html.size() && html[v] != ' ' && html[v] != '>') ++v;
                        value = std::string(html.substr(i, v - i));
                        i = v;
                    }
                }
                tree.nodes[el].attrs.emplace_back(std::move(name), std::move(value));
            }
            ++i;
            // Only the slash keeps an element from being opened. No tag is empty by its name, so a
            // br without a slash would take what follows as its children.
            if (!self_closing) current = el;
        }
        return tree;
    }
};

class El {
public:
    El(const Tree* tree, int index) : tree_(tree), index_(index) {}

    int index() const { return index_; }
    std::uint64_t key() const { return static_cast<std::uint64_t>(index_); }

    // Names compare by exact case and the first match wins. A bare attribute such as checked gives
    // an empty view, which is not the same as nothing.
    std::optional<std::string_view> attr(std::string_view name) const {
        for (const auto& [n, v] : node().attrs) {
            if (n == name) return std::string_view(v);
        }
        return std::nullopt;
    }
    std::optional<El> parent() const {
        if (node().parent < 0) return std::nullopt;
        return El(tree_, node().parent);
    }
    std::optional<El> prev_sibling() const { return sibling(-1); }
    std::optional<El> next_sibling() const { return sibling(+1); }
    bool is_root() const { return node().parent < 0; }
    std::string_view tag() const { return node().tag; }
    std::vector<El> children() const {
        std::vector<El> out;
        for (int c : node().children) {
            if (!tree_->nodes[c].tag.empty()) out.emplace_back(tree_, c);
        }
        return out;
    }
    bool has_child_nodes() const { return !node().children.empty(); }

private:
    const Tree* tree_;
    int index_;

    const Node& node() const { return tree_->nodes[index_]; }

    // Finds the node's own place among its parent's children, which ends because add() lists every
    // node under its parent, then steps past text nodes. Top-level elements get no siblings, even
    // when the tree holds several.
    std::optional<El> sibling(int step) const {
        int p = node().parent;
        if (p < 0) return std::nullopt;
        const auto& kids = tree_->nodes[p].children;
        int at = 0;
        while (kids[at] != index_) ++at;
        for (int i = at + step; i >= 0 && i < static_cast<int>(kids.size()); i += step) {
            if (!tree_->nodes[kids[i]].tag.empty()) return El(tree_, kids[i]);
        }
        return std::nullopt;
    }
};

// Every element of the tree, in document order.
inline std::vector<El> elements(const Tree& tree) {
    std::vector<El> out;
    // A tree built with add() comes out in creation order, which is document order only if its
    // nodes were added that way.
    for (int i = 0; i < static_cast<int>(tree.nodes.size()); ++i) {
        if (!tree.nodes[i].tag.empty()) out.emplace_back(&tree, i);
    }
    return out;
}

}  // namespace fixture
