#pragma once
// The import tree: every node of a parsed HTML text in one list, addressed by index, and `El`, the
// element handle through which selector matching walks it.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace design_core::import {

using NodeIndex = std::size_t;
using Attr = std::pair<std::string, std::string>;

// The document node's tag; text nodes have the empty tag.
inline constexpr std::string_view DOCUMENT_TAG = "#document";

// The import tree holds at most this many levels of elements below the document node, as the document
// does (MAX_NESTING): the parser attaches deeper elements beside their parent instead.
inline constexpr std::size_t MAX_DOM_DEPTH = 512;

struct DNode {
    std::optional<NodeIndex> parent;       // absent only for the document node
    std::optional<NodeIndex> prev;         // element siblings only, after `Dom::link_siblings`
    std::optional<NodeIndex> next;
    std::optional<NodeIndex> first_child;  // the first element child
    std::string tag;                       // lower case; empty for text; "#document" for node 0
    std::vector<Attr> attrs;               // source order, names unique
    std::string text;                      // a text node's characters
    std::vector<NodeIndex> children;       // elements and text, in document order
    std::optional<std::string> markup;     // the inner markup of an `svg` element

    bool is_text() const { return tag.empty(); }
};

class Dom {
public:
    // A tree of the document node alone.
    Dom();

    const DNode& operator[](NodeIndex index) const;
    DNode& operator[](NodeIndex index);
    std::size_t size() const { return nodes_.size(); }
    void reserve(std::size_t nodes) { nodes_.reserve(nodes); }
    const std::vector<DNode>& nodes() const { return nodes_; }

    // Adds `node` as the last child of `parent`; the new node's index.
    NodeIndex append(NodeIndex parent, DNode node);
    // Extends `parent`'s last child when that is a text node; otherwise adds a text node (an empty one
    // too when there is nothing to extend).
    void append_text(NodeIndex parent, std::string_view text);
    // Sets `first_child`, `prev` and `next` from the element children of every node. Links already set
    // must have been cleared.
    void link_siblings();

private:
    std::vector<DNode> nodes_;
};

// A handle on one element of a `Dom`: cheap to copy, owning nothing, never outliving the `Dom`.
class El {
public:
    El(const Dom& dom, NodeIndex index) : dom_(&dom), index_(index) {}

    // The element children, linked through `next`.
    class Children {
    public:
        class iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = El;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = El;
            iterator() = default;
            iterator(const Dom* dom, std::optional<NodeIndex> at) : dom_(dom), at_(at) {}
            El operator*() const { return El(*dom_, *at_); }
            iterator& operator++() {
                at_ = (*dom_)[*at_].next;
                return *this;
            }
            iterator operator++(int) {
                iterator was = *this;
                ++*this;
                return was;
            }
            bool operator==(const iterator& o) const { return at_ == o.at_; }

        private:
            const Dom* dom_ = nullptr;
            std::optional<NodeIndex> at_;
        };
        Children(const Dom* dom, std::optional<NodeIndex> first) : dom_(dom), first_(first) {}
        iterator begin() const { return iterator(dom_, first_); }
        iterator end() const { return iterator(dom_, std::nullopt); }

    private:
        const Dom* dom_;
        std::optional<NodeIndex> first_;
    };

    const DNode& node() const { return (*dom_)[index_]; }
    NodeIndex index() const { return index_; }

    std::string_view tag() const { return node().tag; }
    const std::vector<Attr>& attrs() const { return node().attrs; }
    // The first attribute named exactly `name` (names were folded when parsed).
    std::optional<std::string_view> attr(std::string_view name) const;
    // The parent element; nothing for a child of the document node, so `html` is the root.
    std::optional<El> parent() const;
    bool is_root() const { return !parent(); }
    std::optional<El> next_sibling() const;
    std::optional<El> prev_sibling() const;
    Children children() const { return Children(dom_, node().first_child); }
    // Text nodes count, as `:empty` needs.
    bool has_child_nodes() const { return !node().children.empty(); }
    std::uint64_t key() const { return index_; }

private:
    const Dom* dom_;
    NodeIndex index_;
};

}  // namespace design_core::import
