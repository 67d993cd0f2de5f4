// The page operations of the document: each page is its own canvas of roots; the current page's roots
// live in the document's `roots`.

#include <algorithm>
#include <charconv>

#include "design-core/css/value.h"
#include "design-core/document/document.h"

namespace design_core {

std::size_t Document::add_page(std::string name, std::optional<std::size_t> index) {
    // A missing index or one past the end appends: with 3 pages, index 7 gives 3.
    const std::size_t at = (index && *index <= pages_.size()) ? *index : pages_.size();
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(at), Page{std::move(name), {}, next_page_id_++});
    // The live roots belong to the current page, so its index must follow it: inserting at 1 while
    // page 1 is current makes it page 2.
    if (current_page_ >= at) ++current_page_;
    ++version_;
    return at;
}

bool Document::remove_page(std::size_t index) {
    // The last remaining page cannot be removed, so there is a page to be current.
    if (index >= pages_.size() || pages_.size() == 1) return false;
    // Switching away first moves the live roots back into this page's own list, which the next
    // line reads. The following page becomes current, or the previous one when the last page goes.
    if (index == current_page_) set_current_page(index + 1 < pages_.size() ? index + 1 : index - 1);
    // A copy, so the loop does not depend on what removing a root does to the page's list.
    const std::vector<NodeId> page_roots = pages_[index].roots;
    for (NodeId root : page_roots) remove(root);
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < current_page_) --current_page_;
    ++version_;
    changes_.exclusive().structure_dirty = true;
    return true;
}

bool Document::rename_page(std::size_t index, std::string_view name) {
    const std::string_view trimmed = trim_ws(name);
    // A blank or unchanged name is refused without raising the version.
    if (index >= pages_.size() || trimmed.empty() || trimmed == pages_[index].name) return false;
    pages_[index].name = std::string(trimmed);
    ++version_;
    return true;
}

bool Document::move_page(std::size_t from, std::size_t to) {
    if (from >= pages_.size() || to >= pages_.size() || from == to) return false;
    // Indexes shift during the move, so the current page is found again by its id.
    const std::uint64_t current_id = pages_[current_page_].id;
    Page page = std::move(pages_[from]);
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(from));
    // `to` is the final index, counted after the erase: moving 0 to 2 in A, B, C leaves B, C, then
    // gives B, C, A.
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(to), std::move(page));
    auto it = std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.id == current_id; });
    OLVIK_CHECK(it != pages_.end(), "current page");
    current_page_ = static_cast<std::size_t>(it - pages_.begin());
    ++version_;
    return true;
}

bool Document::set_current_page(std::size_t index) {
    if (index >= pages_.size()) return false;
    if (index == current_page_) return true;
    // The old page gets its roots back before the index changes. Afterwards the new current page's
    // own list is empty and `roots_` holds its roots, which is why readers of the lists choose by
    // `current_page_`.
    pages_[current_page_].roots = std::move(roots_);
    roots_.clear();
    current_page_ = index;
    roots_ = std::move(pages_[index].roots);
    pages_[index].roots.clear();
    ++version_;
    // The live roots changed, no node did: the record says so, as for a root attached or detached, and
    // the next read settles it without looking at every node.
    Changes& changes = changes_.exclusive();
    changes.structure_edited = true;
    changes.roots_relisted = true;
    return true;
}

std::string Document::new_page_name() const {
    // Starts one above the page count and goes up until a name is free: with two pages, one of
    // them named "Page 3", the result is "Page 4".
    for (std::size_t n = pages_.size() + 1;; ++n) {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        (void)ec;
        std::string name = "Page " + std::string(digits, end);
        if (std::none_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.name == name; })) return name;
    }
}

std::optional<std::size_t> Document::duplicate_page(std::size_t index) {
    if (index >= pages_.size()) return std::nullopt;
    const std::size_t copy_index = add_page(pages_[index].name + " copy", index + 1);
    // The copy was inserted after `index`, so that index still names the source, and
    // `current_page_` was adjusted if it stood behind it. The list is copied because attaching may
    // change the one it came from.
    const std::vector<NodeId> sources = index == current_page_ ? roots_ : pages_[index].roots;
    for (NodeId root : sources) {
        std::optional<NodeId> copy = clone_subtree(root);
        if (!copy) continue;
        attach_to_page(*copy, copy_index, root_position(root));
    }
    return copy_index;
}

void Document::attach_to_page(NodeId id, std::size_t page, Point at) {
    OLVIK_CHECK(page < pages_.size(), "page index");
    if (page == current_page_) {
        attach(id, std::nullopt, std::nullopt, at);
        return;
    }
    // A page that is not current has its list and position written here directly. The node is not
    // taken out of any earlier parent or root list, so move_to_page detaches it first.
    pages_[page].roots.push_back(id);
    positions_[id] = at;
    ++version_;
    changes_.exclusive().structure_dirty = true;
    if (Node* node = node_mut(id)) node->parent.reset();
}

bool Document::move_to_page(std::span<const NodeId> ids, std::size_t page) {
    if (page >= pages_.size() || ids.empty()) return false;
    bool moved = false;
    for (NodeId id : ids) {
        const Node* node = get(id);
        // A nested node whose root is already on the page stays under its parent. A detached node
        // has no page, so it does not match and gets attached.
        if (!node || page_of(id) == page) continue;
        // Read before the detach, while the node still is what it was: a root keeps its canvas
        // position, a nested node starts at the default point.
        const Point at = node->parent ? Point{} : root_position(id);
        detach(id);
        attach_to_page(id, page, at);
        moved = true;
    }
    return moved;
}

std::optional<std::size_t> Document::page_of(NodeId id) const {
    if (!contains(id)) return std::nullopt;
    // Only roots are listed on pages, so a nested node is found through its root; a detached
    // subtree is on no page.
    const NodeId root = root_of(id);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const std::vector<NodeId>& list = i == current_page_ ? roots_ : pages_[i].roots;
        if (std::find(list.begin(), list.end(), root) != list.end()) return i;
    }
    return std::nullopt;
}

std::vector<NodeId> Document::all_roots() const {
    std::vector<NodeId> all;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const std::vector<NodeId>& list = i == current_page_ ? roots_ : pages_[i].roots;
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

std::vector<NodeId> Document::all_pages_in_order() const { return all_in_order(all_roots()); }

}  // namespace design_core
