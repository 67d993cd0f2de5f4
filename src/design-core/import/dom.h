#pragma once
// The import tree: every node of a parsed HTML text in one list, addressed by index, and `El`, the
// element handle through which selector matching walks it.
//
// A node is small and owns nothing: its links are 32-bit indices, and its strings, attribute and child
// lists and markup are views into storage the `Dom` owns (one arena per tree, freed with it in a few
// blocks). `Dom::append` copies what a new node's views show into that storage, so a `DNode` handed to
// it may point anywhere that lives until the call returns; a string set on a node already in the tree
// must outlive the tree.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace design_core::import {

using NodeIndex = std::uint32_t;

// The import tree holds at most this many nodes (the parser stops reading there).
inline constexpr std::size_t MAX_DOM_NODES = 0xFFFFFFFEu;

// A link to a node or to nothing, in 32 bits: the operations of `std::optional<NodeIndex>` the tree's
// users need.
class OptIndex {
public:
    constexpr OptIndex() = default;
    constexpr OptIndex(std::nullopt_t) {}
    constexpr OptIndex(NodeIndex index) : value_(index) {}
    constexpr OptIndex(std::optional<NodeIndex> index) : value_(index ? *index : NONE) {}

    constexpr bool has_value() const { return value_ != NONE; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr NodeIndex operator*() const { return value_; }
    NodeIndex value() const;
    constexpr NodeIndex value_or(NodeIndex other) const { return has_value() ? value_ : other; }
    constexpr void reset() { value_ = NONE; }
    constexpr operator std::optional<NodeIndex>() const {
        return has_value() ? std::optional<NodeIndex>(value_) : std::nullopt;
    }

    friend constexpr bool operator==(OptIndex a, OptIndex b) { return a.value_ == b.value_; }
    friend constexpr bool operator==(OptIndex a, NodeIndex b) { return a.has_value() && a.value_ == b; }
    friend constexpr bool operator==(OptIndex a, std::nullopt_t) { return !a.has_value(); }
    friend std::ostream& operator<<(std::ostream& out, OptIndex index);

private:
    static constexpr NodeIndex NONE = 0xFFFFFFFFu;
    NodeIndex value_ = NONE;
};

// A string the tree does not own a copy of here: a view that reads as a `std::string` where callers
// need one (conversion, comparison, concatenation).
class Str {
public:
    constexpr Str() = default;
    constexpr Str(const char* s) : Str(std::string_view(s)) {}
    constexpr Str(std::string_view s) : data_(s.data()), size_(s.size()) {}
    Str(const std::string& s) : Str(std::string_view(s)) {}
    Str(std::string&&) = delete;  // would outlive its characters

    constexpr std::string_view view() const { return {data_, size_}; }
    constexpr operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    std::string str() const { return std::string(view()); }
    constexpr const char* data() const { return data_; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }

    friend constexpr bool operator==(Str a, Str b) { return a.view() == b.view(); }
    friend constexpr bool operator==(Str a, std::string_view b) { return a.view() == b; }
    friend constexpr bool operator==(Str a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(Str a, const std::string& b) { return a.view() == std::string_view(b); }
    friend constexpr auto operator<=>(Str a, Str b) { return a.view() <=> b.view(); }

    friend std::string operator+(Str a, Str b) { return cat(a.view(), b.view()); }
    friend std::string operator+(Str a, const char* b) { return cat(a.view(), b); }
    friend std::string operator+(const char* a, Str b) { return cat(a, b.view()); }
    friend std::string operator+(Str a, const std::string& b) { return cat(a.view(), b); }
    friend std::string operator+(const std::string& a, Str b) { return cat(a, b.view()); }
    friend std::string operator+(std::string&& a, Str b) { return std::move(a.append(b.view())); }
    friend std::ostream& operator<<(std::ostream& out, Str s);

private:
    static std::string cat(std::string_view a, std::string_view b) {
        std::string out;
        out.reserve(a.size() + b.size());
        out.append(a).append(b);
        return out;
    }

    const char* data_ = "";
    std::size_t size_ = 0;
};

// A string or nothing (the `svg` markup): the operations of `std::optional<std::string>` the tree's
// users need. It refers to a `Str` held elsewhere (in the tree, the `Dom`'s storage), so that a node
// spends a pointer on what few of them have.
class OptStr {
public:
    constexpr OptStr() = default;
    constexpr OptStr(std::nullopt_t) {}
    // Refers to `s`, which must outlive this (for a node being built, until `Dom::append` copies it).
    constexpr OptStr(const Str& s) : value_(&s) {}
    OptStr(const Str&&) = delete;

    constexpr bool has_value() const { return value_ != nullptr; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr const Str& operator*() const { return *value_; }
    constexpr const Str* operator->() const { return value_; }
    Str value() const;
    std::string value_or(std::string_view other) const { return std::string(has_value() ? value_->view() : other); }
    // Present and empty.
    constexpr void emplace() { value_ = &EMPTY; }
    constexpr void reset() { value_ = nullptr; }
    operator std::optional<std::string>() const {
        return has_value() ? std::optional<std::string>(value_->view()) : std::nullopt;
    }

    friend constexpr bool operator==(const OptStr& a, std::nullopt_t) { return !a.has_value(); }
    friend constexpr bool operator==(const OptStr& a, const OptStr& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }

private:
    static constexpr Str EMPTY{};
    const Str* value_ = nullptr;
};

using Attr = std::pair<Str, Str>;

// Bump storage in blocks that never move, released all at once.
class Arena {
public:
    Arena() = default;
    Arena(Arena&& other) noexcept { *this = std::move(other); }
    Arena& operator=(Arena&& other) noexcept;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // `size` bytes aligned for `align` (a power of two, at most alignof(max_align_t)).
    char* allocate(std::size_t size, std::size_t align = 1) {
        if (cur_) {
            const std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(cur_) % align) % align;
            const auto left = static_cast<std::size_t>(end_ - cur_);
            if (pad <= left && size <= left - pad) {
                char* out = cur_ + pad;
                cur_ = out + size;
                return out;
            }
        }
        return allocate_block(size);
    }
    // Grows the last allocation, which ends at `end`, by `size` bytes in place when there is room.
    bool extend(const char* end, std::size_t size);
    // Makes the next block at least `bytes` long.
    void reserve(std::size_t bytes);
    // Forgets every allocation, keeping the last block for reuse.
    void clear();
    Str store(std::string_view s);

private:
    // Starts a block and takes `size` bytes from its start.
    char* allocate_block(std::size_t size);

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* cur_ = nullptr;
    char* end_ = nullptr;
    char* block_start_ = nullptr;
    std::size_t next_block_ = 4096;
};

// A read-only run of `T` held in an `Arena`, behind a header with its length: one pointer in a node,
// and the operations of a `std::vector` the tree's users need.
template <class T>
class ListView {
public:
    using value_type = T;
    using const_iterator = const T*;
    using iterator = const T*;
    using size_type = std::size_t;

    constexpr ListView() = default;
    // A copy of `items` in `arena`, with room for `capacity` items in all.
    static ListView store(Arena& arena, const T* items, std::size_t size, std::size_t capacity = 0);

    const T* begin() const { return head_ ? items() : nullptr; }
    const T* end() const { return head_ ? items() + head_->size : nullptr; }
    const T* data() const { return begin(); }
    std::size_t size() const { return head_ ? head_->size : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return items()[i]; }
    const T& front() const { return items()[0]; }
    const T& back() const { return items()[head_->size - 1]; }
    std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

private:
    struct Header {
        std::uint32_t size;
        std::uint32_t capacity;  // of a growing list (the children): the room before it moves
    };
    static constexpr std::size_t ITEMS = 8;  // where the items start, after the header
    static_assert(sizeof(Header) <= ITEMS && alignof(T) <= ITEMS);

    T* items() const { return reinterpret_cast<T*>(reinterpret_cast<char*>(head_) + ITEMS); }

    Header* head_ = nullptr;
    friend class Dom;
};

template <class T>
ListView<T> ListView<T>::store(Arena& arena, const T* items, std::size_t size, std::size_t capacity) {
    ListView list;
    if (size == 0 && capacity == 0) return list;
    capacity = capacity < size ? size : capacity;
    char* at = arena.allocate(ITEMS + capacity * sizeof(T), ITEMS);
    list.head_ = reinterpret_cast<Header*>(at);
    list.head_->size = static_cast<std::uint32_t>(size);
    list.head_->capacity = static_cast<std::uint32_t>(capacity);
    for (std::size_t i = 0; i < size; ++i) new (list.items() + i) T(items[i]);
    return list;
}

using AttrList = ListView<Attr>;
using ChildList = ListView<NodeIndex>;

// The document node's tag; text nodes have the empty tag.
inline constexpr std::string_view DOCUMENT_TAG = "#document";

// The import tree holds at most this many levels of elements below the document node, as the document
// does (MAX_NESTING): the parser attaches deeper elements beside their parent instead.
inline constexpr std::size_t MAX_DOM_DEPTH = 512;

struct DNode {
    OptIndex parent;       // absent only for the document node
    OptIndex prev;         // element siblings only, set by `Dom::append`
    OptIndex next;
    OptIndex first_child;  // the first element child
    Str tag;               // lower case; empty for text; "#document" for node 0
    Str text;              // a text node's characters
    AttrList attrs;        // source order, names unique
    ChildList children;    // elements and text, in document order
    OptStr markup;         // the inner markup of an `svg` element

    bool is_text() const { return tag.empty(); }
};

class Dom {
public:
    // A tree of the document node alone.
    Dom();
    Dom(const Dom& other);
    Dom& operator=(const Dom& other);
    Dom(Dom&&) noexcept = default;
    Dom& operator=(Dom&&) noexcept = default;

    const DNode& operator[](NodeIndex index) const;
    DNode& operator[](NodeIndex index);
    std::size_t size() const { return nodes_.size(); }
    // Room for `nodes` nodes and `bytes` bytes of their strings and lists.
    void reserve(std::size_t nodes, std::size_t bytes = 0);
    const std::vector<DNode>& nodes() const { return nodes_; }

    // Adds a copy of `node` (its tag, text, attributes and markup, not its links or children) as the last
    // child of `parent`, linked to the element siblings before it; the new node's index.
    NodeIndex append(NodeIndex parent, const DNode& node);
    // The same with the attributes `attrs` in place of the node's.
    NodeIndex append(NodeIndex parent, const DNode& node, const Attr* attrs, std::size_t count);
    // Extends `parent`'s last child when that is a text node; otherwise adds a text node (an empty one
    // too when there is nothing to extend).
    void append_text(NodeIndex parent, std::string_view text);
    // Makes `children` (in order) the child list of `parent`, each of them now its child; the lists the
    // children were taken from are the caller's to set. Sibling links are left to `link_siblings`.
    void set_children(NodeIndex parent, const std::vector<NodeIndex>& children);
    // Sets `first_child`, `prev` and `next` anew from the element children of every node (as `append`
    // keeps them, for a tree whose links were edited).
    void link_siblings();

private:
    void add_child(NodeIndex parent, NodeIndex child);
    void copy_contents(DNode& node, const Attr* attrs, std::size_t count);

    std::vector<DNode> nodes_;
    Arena arena_;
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
            iterator(const Dom* dom, OptIndex at) : dom_(dom), at_(at) {}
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
            OptIndex at_;
        };
        Children(const Dom* dom, OptIndex first) : dom_(dom), first_(first) {}
        iterator begin() const { return iterator(dom_, first_); }
        iterator end() const { return iterator(dom_, std::nullopt); }

    private:
        const Dom* dom_;
        OptIndex first_;
    };

    const DNode& node() const { return (*dom_)[index_]; }
    NodeIndex index() const { return index_; }

    std::string_view tag() const { return node().tag; }
    AttrList attrs() const { return node().attrs; }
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
