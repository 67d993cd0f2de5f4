// Undo and redo over whole-document snapshots. A snapshot shares every node and shard with the
// document, so taking one costs 64 pointer copies and a few small lists.

#include <algorithm>
#include <utility>
#include <vector>

#include "design-core/document/document.h"

namespace design_core {

void Snapshot::show_page_of(const Snapshot& other) {
    if (other.current_page >= other.pages.size()) return;
    const std::uint64_t wanted = other.pages[other.current_page].id;
    auto it = std::find_if(pages.begin(), pages.end(), [&](const Page& page) { return page.id == wanted; });
    if (it == pages.end()) return;
    const auto found = static_cast<std::size_t>(it - pages.begin());
    if (found == current_page) return;
    pages[current_page].roots = std::move(roots);
    roots.clear();
    current_page = found;
    roots = std::move(pages[found].roots);
    pages[found].roots.clear();
}

Snapshot Document::snapshot() const {
    return Snapshot{nodes_, roots_, positions_, theme_, pages_, current_page_, canvas_color_};
}

void Document::restore(Snapshot snapshot) {
    // A step that keeps the theme carries what it changed into the change record, as the edits it undoes
    // or redoes did: the nodes whose stored states differ (the two stores share every other one, so shared
    // shards and chunks are passed over), the nodes made and erased, the roots moved on the canvas, and a
    // changed list of live roots (another page shown, a root added or removed), which the record takes as
    // a root attached or detached: the roots new to the list are laid out, the others keep what they had.
    // A step that changes the theme may have changed any style.
    Changes& changes = changes_.exclusive();
    bool carried = !changes.structure_dirty && snapshot.theme == theme_;
    const bool relisted = snapshot.roots != roots_ || snapshot.current_page != current_page_;
    const bool pages_changed = !(snapshot.pages == pages_);
    std::vector<NodeId> moved;
    if (carried) {
        // The roots live before and after the step whose canvas position changed; a root that joins the
        // live list is laid out wherever it stands.
        for (NodeId id : snapshot.roots) {
            if (std::find(roots_.begin(), roots_.end(), id) == roots_.end()) continue;
            const Point before = root_position(id);
            const auto after = snapshot.positions.find(id);
            const Point at = after == snapshot.positions.end() ? Point{} : after->second;
            if (!(before.x == at.x) || !(before.y == at.y)) moved.push_back(id);
        }
    }
    std::vector<std::pair<NodeId, Shared<Node>>> written;  // in both stores, with its state before
    std::vector<Shared<Node>> erased;                      // in the current store only
    std::vector<NodeId> made;                              // in the restored store only
    if (carried) {
        for (std::size_t s = 0; s < Nodes::SHARDS; ++s) {
            const Shared<Nodes::Shard>& a = nodes_.shards_[s];
            const Shared<Nodes::Shard>& b = snapshot.nodes.shards_[s];
            if (a.same(b)) continue;
            // Both shards in id order: chunk by chunk, a chunk both share passed over whole.
            std::size_t ac = 0, ae = 0, bc = 0, be = 0;
            while (ac < a->size() || bc < b->size()) {
                if (ac < a->size() && bc < b->size() && ae == 0 && be == 0 && (*a)[ac].same((*b)[bc])) {
                    ++ac;
                    ++bc;
                    continue;
                }
                const Nodes::Entry* x = ac < a->size() ? &(*(*a)[ac])[ae] : nullptr;
                const Nodes::Entry* y = bc < b->size() ? &(*(*b)[bc])[be] : nullptr;
                auto next = [](const Shared<Nodes::Shard>& shard, std::size_t& chunk, std::size_t& entry) {
                    if (++entry == (*shard)[chunk]->size()) {
                        ++chunk;
                        entry = 0;
                    }
                };
                if (x && (!y || x->id.value < y->id.value)) {
                    erased.push_back(x->node);
                    next(a, ac, ae);
                } else if (y && (!x || y->id.value < x->id.value)) {
                    made.push_back(y->id);
                    next(b, bc, be);
                } else {
                    if (!x->node.same(y->node)) written.emplace_back(x->id, x->node);
                    next(a, ac, ae);
                    next(b, bc, be);
                }
            }
        }
    }
    // The roots the changed nodes stood under before the step.
    std::vector<NodeId> touched_roots;
    if (carried) {
        for (const auto& [id, before] : written) touched_roots.push_back(root_of(id));
        for (const Shared<Node>& gone : erased) touched_roots.push_back(root_of(gone->id));
    }

    nodes_ = std::move(snapshot.nodes);
    roots_ = std::move(snapshot.roots);
    positions_ = std::move(snapshot.positions);
    theme_ = std::move(snapshot.theme);
    pages_ = std::move(snapshot.pages);
    current_page_ = snapshot.current_page;
    canvas_color_ = snapshot.canvas_color;
    ++version_;
    if (!carried) {
        root_revisions_.clear();
        changes = Changes{};
        return;
    }
    for (NodeId root : touched_roots) root_revisions_[root] = version_;
    for (const auto& [id, before] : written) {
        if (!changes.before.contains(id)) changes.before.emplace(id, before);
        stamp_root_revision(id);
    }
    for (NodeId id : made) {
        changes.created.push_back(id);
        stamp_root_revision(id);
    }
    for (const Shared<Node>& gone : erased) {
        changes.erased.push_back(gone->id);
        changes.erased_component = changes.erased_component || gone->attr("data-component").has_value() ||
                                   gone->attr("data-instance").has_value();
    }
    if (!made.empty() || !erased.empty() || pages_changed) changes.structure_edited = true;
    if (relisted) {
        changes.structure_edited = true;
        changes.roots_relisted = true;
    }
    for (NodeId root : moved) {
        root_revisions_[root] = version_;
        changes.positions_dirty = true;
        changes.moved.push_back(root);
    }
}

void Document::checkpoint() {
    if (history_suspended_) return;
    const bool full = undo_.size() >= MAX_UNDO_STEPS;
    undo_.push_back(snapshot());
    if (full) undo_.pop_front();
    stashed_redo_ = std::move(redo_);
    redo_.clear();
    ++checkpoints_;
}

void Document::discard_checkpoint() {
    if (history_suspended_ || undo_.empty()) return;
    undo_.pop_back();
    if (stashed_redo_) {
        redo_ = std::move(*stashed_redo_);
        stashed_redo_.reset();
    }
}

void Document::revert_checkpoint() {
    if (history_suspended_ || undo_.empty()) return;
    Snapshot last = std::move(undo_.back());
    undo_.pop_back();
    restore(std::move(last));
    if (stashed_redo_) {
        redo_ = std::move(*stashed_redo_);
        stashed_redo_.reset();
    }
}

bool Document::unchanged_since_checkpoint(bool ignore_versions) const {
    if (undo_.empty()) return false;
    const Snapshot& last = undo_.back();
    if (last.roots != roots_ || last.current_page != current_page_) return false;
    if (last.pages.size() != pages_.size()) return false;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const Page& a = last.pages[i];
        const Page& b = pages_[i];
        if (a.id != b.id || a.name != b.name || a.roots != b.roots) return false;
    }
    if (last.positions.size() != positions_.size()) return false;
    for (const auto& [id, at] : last.positions) {
        auto it = positions_.find(id);
        if (it == positions_.end() || !(it->second.x == at.x) || !(it->second.y == at.y)) return false;
    }
    if (!(last.theme == theme_) || !(last.canvas_color == canvas_color_)) return false;
    return Nodes::same_contents(last.nodes, nodes_, ignore_versions);
}

bool Document::undo() {
    stashed_redo_.reset();
    if (undo_.empty()) return false;
    Snapshot target = std::move(undo_.back());
    undo_.pop_back();
    Snapshot current = snapshot();
    current.show_page_of(target);
    redo_.push_back(std::move(current));
    restore(std::move(target));
    return true;
}

bool Document::redo() {
    stashed_redo_.reset();
    if (redo_.empty()) return false;
    Snapshot target = std::move(redo_.back());
    redo_.pop_back();
    Snapshot current = snapshot();
    current.show_page_of(target);
    undo_.push_back(std::move(current));
    restore(std::move(target));
    return true;
}

Document Document::snapshot_for_save() const {
    Document copy;
    copy.nodes_ = nodes_;
    copy.roots_ = roots_;
    copy.pages_ = pages_;
    copy.current_page_ = current_page_;
    copy.next_page_id_ = next_page_id_;
    copy.positions_ = positions_;
    copy.next_id_ = next_id_;
    copy.version_ = version_;
    // Only the revisions of roots: the copy settles its changes from those, and the live record also
    // keeps stamps of nodes that were detached tops once.
    for (NodeId root : all_roots())
        if (auto stamped = root_revisions_.find(root); stamped != root_revisions_.end()) copy.root_revisions_.insert(*stamped);
    copy.canvas_color_ = canvas_color_;
    copy.root_font_size_ = root_font_size_;
    copy.theme_ = theme_;
    return copy;
}

}  // namespace design_core
