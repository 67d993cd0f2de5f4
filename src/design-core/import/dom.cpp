/*
 * Stores the import tree as a vector of nodes addressed by index, with their strings, attribute
 * lists and child lists in an arena the Dom owns. A child list holds texts and elements alike,
 * while prev, next and first_child link elements alone, so El's sibling steps pass over text.
 * append and append_text keep both in step as the tree grows; set_children changes just the lists
 * and parents, after which link_siblings must rebuild the links. Strings are views into the arena,
 * so copying a Dom stores the contents again in the new arena.
 */
#include "design-core/import/dom.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <type_traits>

#include "design-core/base/check.h"
#include "design-core/document/document.h"

namespace design_core::import {

static_assert(MAX_DOM_DEPTH == MAX_NESTING, "the import tree must fit the document's nesting");
// The arena frees its bytes without running destructors.
static_assert(std::is_trivially_destructible_v<Attr> && std::is_trivially_copyable_v<Str>);

namespace {

constexpr std::size_t MIN_BLOCK = 4096;
// Limits the doubling only: a larger single request or reservation still gets a block of its full
// size.
constexpr std::size_t MAX_GROWN_BLOCK = std::size_t{16} << 20;

}  // namespace

NodeIndex OptIndex::value() const {
    OLVIK_CHECK(has_value(), "no node index");
    return value_;
}

std::ostream& operator<<(std::ostream& out, OptIndex index) {
    if (!index) return out << "nullopt";
    return out << *index;
}

std::ostream& operator<<(std::ostream& out, Str s) { return out << s.view(); }

Str OptStr::value() const {
    OLVIK_CHECK(has_value(), "no string");
    return *value_;
}

// ---- Arena ----

Arena& Arena::operator=(Arena&& other) noexcept {
    // Without this test a self-move would end in blocks_.clear() and free the arena's own bytes.
    if (this == &other) return *this;
    // The blocks change owner but not address, so strings and lists handed out earlier stay valid.
    // The source is left empty and can be used again.
    blocks_ = std::move(other.blocks_);
    cur_ = std::exchange(other.cur_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    block_start_ = std::exchange(other.block_start_, nullptr);
    next_block_ = std::exchange(other.next_block_, MIN_BLOCK);
    other.blocks_.clear();
    return *this;
}

char* Arena::allocate_block(std::size_t size) {
    // A fresh block is aligned for any type (operator new[]).
    std::size_t block = std::max(next_block_, size);
    // Left uninitialised: a page is first touched when it is used.
    blocks_.emplace_back(new char[block]);
    block_start_ = blocks_.back().get();
    end_ = block_start_ + block;
    // The caller's `size` bytes are already claimed here. Whatever was free in the previous block
    // is given up, since the cursor never returns to it.
    cur_ = block_start_ + size;
    next_block_ = std::clamp(next_block_ * 2, MIN_BLOCK, std::max(MAX_GROWN_BLOCK, MIN_BLOCK));
    return block_start_;
}

// Grows the latest allocation in place. That works only if `end` is exactly the cursor, meaning
// nothing was allocated since, and the block has room; otherwise nothing changes and the caller
// must move its data.
bool Arena::extend(const char* end, std::size_t size) {
    if (!cur_ || end != cur_ || size > static_cast<std::size_t>(end_ - cur_)) return false;
    cur_ += size;
    return true;
}

void Arena::reserve(std::size_t bytes) {
    if (cur_ && bytes <= static_cast<std::size_t>(end_ - cur_)) return;
    // Allocates nothing yet; it only makes the next block large enough.
    next_block_ = std::max(next_block_, bytes);
}

void Arena::clear() {
    if (blocks_.empty()) return;
    if (blocks_.size() > 1) {
        // The newest block is the one block_start_ and end_ describe, so it is taken out before
        // the others are freed and then reused from its start. Everything handed out before
        // becomes invalid.
        std::unique_ptr<char[]> last = std::move(blocks_.back());
        blocks_.clear();
        blocks_.push_back(std::move(last));
    }
    cur_ = block_start_;
}

Str Arena::store(std::string_view s) {
    if (s.empty()) return Str();
    char* out = allocate(s.size());
    std::memcpy(out, s.data(), s.size());
    return Str(std::string_view(out, s.size()));
}

// ---- Dom ----

Dom::Dom() {
    // Node 0 is the document and has no parent; El::parent relies on that to recognise it.
    DNode document;
    document.tag = DOCUMENT_TAG;
    nodes_.push_back(document);
}

Dom::Dom(const Dom& other) : nodes_(other.nodes_) {
    for (DNode& node : nodes_) {
        // The copied nodes still view the other tree's arena, so their contents are stored again
        // here. Parent and sibling links are indices and need no change.
        copy_contents(node, node.attrs.data(), node.attrs.size());
        node.children = ChildList::store(arena_, node.children.data(), node.children.size());
    }
}

Dom& Dom::operator=(const Dom& other) {
    // The copy is built in a temporary and then moved in, so a failure while copying leaves this
    // tree untouched.
    if (this != &other) *this = Dom(other);
    return *this;
}

const DNode& Dom::operator[](NodeIndex index) const {
    OLVIK_CHECK(index < nodes_.size(), "node index outside the import tree");
    return nodes_[index];
}

DNode& Dom::operator[](NodeIndex index) {
    OLVIK_CHECK(index < nodes_.size(), "node index outside the import tree");
    return nodes_[index];
}

void Dom::reserve(std::size_t nodes, std::size_t bytes) {
    nodes_.reserve(std::min(nodes, MAX_DOM_NODES));
    arena_.reserve(bytes);
}

void Dom::copy_contents(DNode& node, const Attr* attrs, std::size_t count) {
    node.tag = arena_.store(node.tag);
    node.text = arena_.store(node.text);
    node.attrs = AttrList::store(arena_, attrs, count);
    // The stored list is new, but its names and values still view the source's bytes until each is
    // stored as well.
    for (std::size_t i = 0; i < count; ++i) {
        Attr& a = node.attrs.items()[i];
        a.first = arena_.store(a.first);
        a.second = arena_.store(a.second);
    }
    if (node.markup) {
        // The Str object itself goes into the arena, not just its characters, so it lasts as long
        // as the node's other contents.
        auto* markup = reinterpret_cast<Str*>(arena_.allocate(sizeof(Str), alignof(Str)));
        new (markup) Str(arena_.store(*node.markup));
        node.markup = *markup;
    }
}

void Dom::add_child(NodeIndex parent, NodeIndex child) {
    ChildList& list = nodes_[parent].children;
    if (!list.head_) {
        list = ChildList::store(arena_, nullptr, 0, 2);
    } else if (list.head_->size == list.head_->capacity) {
        // Doubling: the runs left behind in the arena add up to less than the final one.
        const std::size_t capacity = list.head_->capacity;
        const char* end = reinterpret_cast<const char*>(list.items() + capacity);
        // A full list of 4 entries asks for room for 4 more directly behind it. If that is granted
        // the entries stay put and only the capacity changes; otherwise they are copied to a new
        // run of 8.
        if (arena_.extend(end, capacity * sizeof(NodeIndex))) {
            list.head_->capacity = static_cast<std::uint32_t>(2 * capacity);
        } else {
            list = ChildList::store(arena_, list.items(), capacity, 2 * capacity);
        }
    }
    list.items()[list.head_->size++] = child;
}

NodeIndex Dom::append(NodeIndex parent, const DNode& node) {
    return append(parent, node, node.attrs.data(), node.attrs.size());
}

NodeIndex Dom::append(NodeIndex parent, const DNode& node, const Attr* attrs, std::size_t count) {
    OLVIK_CHECK(parent < nodes_.size(), "node index outside the import tree");
    OLVIK_CHECK(nodes_.size() < MAX_DOM_NODES, "the import tree is full");
    const auto index = static_cast<NodeIndex>(nodes_.size());
    nodes_.push_back(node);
    // From here on only `added` is used: `node` might refer into nodes_, which push_back may have
    // moved. The links it brought along belong to its old place and are reset.
    DNode& added = nodes_.back();
    added.parent = parent;
    added.prev.reset();
    added.next.reset();
    added.first_child.reset();
    added.children = ChildList();
    copy_contents(added, attrs, count);
    if (!added.is_text()) {
        // The element child before: the last child or, past the text after it, the one before that. (Texts
        // side by side come only from appending text nodes, and each is passed over once: the element
        // added next is where the following search stops.)
        const ChildList& siblings = nodes_[parent].children;
        OptIndex before;
        for (std::size_t i = siblings.size(); i > 0; --i) {
            if (!nodes_[siblings[i - 1]].is_text()) {
                before = siblings[i - 1];
                break;
            }
        }
        if (before) {
            nodes_[*before].next = index;
            added.prev = before;
        } else {
            nodes_[parent].first_child = index;
        }
    }
    // Must follow the search above, which would otherwise find the new element itself as its own
    // predecessor.
    add_child(parent, index);
    return index;
}

// Text after text is merged into the last child, so parsing in pieces yields one node. Empty text
// adds nothing to an existing text but does create a node where there is none.
void Dom::append_text(NodeIndex parent, std::string_view text) {
    const DNode& p = (*this)[parent];
    if (!p.children.empty() && nodes_[p.children.back()].is_text()) {
        if (text.empty()) return;
        DNode& last = nodes_[p.children.back()];
        const std::size_t had = last.text.size();
        const char* end = last.text.data() + had;
        // An empty text owns no arena bytes, so it has no end to extend from and takes the copying
        // path.
        if (had && arena_.extend(end, text.size())) {
            std::memcpy(const_cast<char*>(end), text.data(), text.size());
            last.text = Str(std::string_view(last.text.data(), had + text.size()));
            return;
        }
        // Moved with as much room again behind it, so that a text growing piece by piece is copied a
        // logarithmic number of times.
        const std::size_t total = had + text.size();
        // With 100 bytes held and 20 arriving, 120 are allocated and 240 asked for, so that later
        // pieces can often extend in place.
        arena_.reserve(2 * total);
        char* out = arena_.allocate(total);
        std::memcpy(out, last.text.data(), had);
        std::memcpy(out + had, text.data(), text.size());
        last.text = Str(std::string_view(out, total));
        return;
    }
    DNode node;
    node.text = text;
    append(parent, node);
}

// The children are not removed from the lists of earlier parents, and children dropped from this
// list keep their parent index; the caller has to account for both.
void Dom::set_children(NodeIndex parent, const std::vector<NodeIndex>& children) {
    OLVIK_CHECK(parent < nodes_.size(), "node index outside the import tree");
    nodes_[parent].children = ChildList::store(arena_, children.data(), children.size());
    for (NodeIndex child : children) {
        OLVIK_CHECK(child < nodes_.size(), "node index outside the import tree");
        nodes_[child].parent = parent;
    }
}

void Dom::link_siblings() {
    // Clearing needs a pass of its own, because the second pass writes to the children of each
    // node, and clearing along the way could wipe links just set. Children text, a, text, b give
    // first_child a, with a and b linked to each other.
    for (DNode& node : nodes_) {
        node.prev.reset();
        node.next.reset();
        node.first_child.reset();
    }
    for (DNode& node : nodes_) {
        OptIndex last;
        for (NodeIndex child : node.children) {
            DNode& c = nodes_[child];
            if (c.is_text()) continue;
            if (last) {
                nodes_[*last].next = child;
                c.prev = last;
            } else {
                node.first_child = child;
            }
            last = child;
        }
    }
}

// ---- El ----

std::optional<std::string_view> El::attr(std::string_view name) const {
    for (const Attr& a : node().attrs) {
        // The first attribute of that name wins, compared exactly. One with an empty value yields
        // an empty view, distinct from a missing attribute.
        if (a.first == name) return a.second.view();
    }
    return std::nullopt;
}

std::optional<El> El::parent() const {
    OptIndex p = node().parent;
    // A parent that has no parent itself is the document node, not an element, so the topmost
    // element reports none.
    if (!p || !(*dom_)[*p].parent) return std::nullopt;
    return El(*dom_, *p);
}

std::optional<El> El::next_sibling() const {
    if (OptIndex n = node().next) return El(*dom_, *n);
    return std::nullopt;
}

std::optional<El> El::prev_sibling() const {
    if (OptIndex n = node().prev) return El(*dom_, *n);
    return std::nullopt;
}

}  // namespace design_core::import
