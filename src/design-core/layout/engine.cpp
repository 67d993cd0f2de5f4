#include "design-core/layout/engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "box-layout/check.h"
#include "box-layout/root.h"
#include "design-core/base/check.h"
#include "design-core/layout/list_marker.h"
#include "design-core/layout/paint_order.h"

namespace design_core {

namespace {

// The float fix of a pass reaches one more level of boxes than the one before it (a narrowed box's own
// floats, then the height that encloses them, then the text beside that box; a float moved beside the
// floats of its context, then the box beside it, then the clearing box under both), so nested formatting
// contexts and notes under a floated figure settle in up to eleven passes; the bound ends a fix that
// never settles.
constexpr int kMaxLayoutPasses = 12;

// Past this many rewritten nodes the record starts again: a reader that far behind does better to look
// at every box.
constexpr std::size_t kRewriteLogLimit = std::size_t{1} << 18;

// Does a node paint as its parent's child in flow (so that a paint list holding it is its parent's child
// list)?
bool paints_in_flow(const Computed* c) {
    const PaintRole role = paint_role(c);
    return role.layer == PaintLayer::InFlow && !role.stacking && role.order == 0;
}

// Adds the calc values and table minimums of the laid-out nodes of `root`'s subtree to the maps.
void add_calcs_and_tables(const Document& doc, const std::unordered_map<NodeId, Entry>& entries, NodeId root,
                          CalcMap& calcs, TableSet& tables) {
    std::vector<NodeId> stack{root};
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        if (const auto it = entries.find(id); it != entries.end()) {
            const Entry& e = it->second;
            if (e.computed->calcs)
                for (const std::unique_ptr<LayoutCalc>& c : *e.computed->calcs) calcs.emplace(c->handle(), c.get());
            if (e.computed->is_table) tables.emplace(platform_key(e.platform_node), e.computed->layout.min_size.width);
        }
        for (NodeId child : doc.children(id)) stack.push_back(child);
    }
}

}  // namespace

LayoutEngine::LayoutEngine(std::string default_font) : default_font_(std::move(default_font)) {}

const LayoutBox* LayoutEngine::get(NodeId id) const {
    if (boxes_.empty()) return nullptr;
    const auto it = boxes_.find(id);
    return it == boxes_.end() ? nullptr : &it->second;
}

const Computed* LayoutEngine::computed(NodeId id) const {
    const Entry* e = entry(id);
    return e ? e->computed.operator->() : nullptr;
}

const Entry* LayoutEngine::entry(NodeId id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

const box_layout::Layout* LayoutEngine::layout(NodeId id) const {
    const Entry* e = entry(id);
    return e ? &tree_.unrounded_layout(e->platform_node) : nullptr;
}

std::optional<std::span<const NodeId>> LayoutEngine::rewritten_since(std::uint64_t since) const {
    if (since < rewritten_floor_) return std::nullopt;
    const auto first = std::upper_bound(rewritten_starts_.begin(), rewritten_starts_.end(), since,
                                        [](std::uint64_t s, const auto& start) { return s < start.first; });
    if (first == rewritten_starts_.end()) return std::span<const NodeId>{};
    return std::span<const NodeId>(rewritten_).subspan(first->second);
}

std::optional<NodeId> LayoutEngine::node_of(box_layout::NodeId platform) const {
    const auto it = node_of_.find(platform_key(platform));
    if (it == node_of_.end()) return std::nullopt;
    return it->second;
}

void LayoutEngine::invalidate() {
    ++epoch_;
    for (auto& [id, e] : entries_) e.version = 0;
    seen_revision_ = 0;
    root_revisions_.clear();
}

void LayoutEngine::set_device_scale(float scale) {
    if (!std::isfinite(scale) || scale <= 0 || (scale == env_.border_scale && scale == env_.pixel_scale)) return;
    env_.border_scale = scale;
    // Text metrics round at the same device scale: the baseline of an inline-block or of a line that
    // mixes fonts depends on it.
    env_.pixel_scale = scale;
    invalidate();
}

void LayoutEngine::update(const Document& doc, TextShaper& shaper, ReplacedSizes& replaced) {
    update_walk(doc, shaper, replaced, {});
}

bool LayoutEngine::update_roots(const Document& doc, TextShaper& shaper, ReplacedSizes& replaced,
                                const std::function<bool(NodeId)>& wanted) {
    update_walk(doc, shaper, replaced, wanted);
    return waiting_;
}

void LayoutEngine::update_walk(const Document& doc, TextShaper& shaper, ReplacedSizes& replaced,
                               const std::function<bool(NodeId)>& wanted) {
    // Every style depends on the root font size: a new one recomputes them all.
    if (doc.root_font_size() != env_.root_font_size) {
        env_.root_font_size = doc.root_font_size();
        invalidate();
    }
    // Revision check: an unchanged document costs one revision read.
    const std::uint64_t revision = doc.layout_revision();
    if (revision == seen_revision_ && !waiting_) return;
    last_update_ = {};

    // Edits of existing nodes that left the tree's shape alone are worked from the changed nodes outwards;
    // whatever they cannot settle that way takes the whole walk of the dirty roots. (A document's layout
    // revision only grows: one that went back is not the document this engine laid out.) While roots wait,
    // the changes since the last complete update may lie in them: the walk by root revisions finds them.
    if (!waiting_ && seen_revision_ != 0 && revision > seen_revision_) {
        std::optional<std::vector<NodeId>> changed = doc.layout_changes_since(seen_revision_);
        std::optional<std::vector<NodeId>> moved = doc.root_moves_since(seen_revision_);
        std::optional<std::vector<NodeId>> relisted = doc.child_list_changes_since(seen_revision_);
        if (rewritten_.size() > kRewriteLogLimit) {
            rewritten_.clear();
            rewritten_starts_.clear();
            rewritten_floor_ = generation_;
        }
        const std::size_t logged = rewritten_.size();
        if (changed && moved && relisted &&
            update_changed(doc, shaper, replaced, std::move(*changed), *moved, std::move(*relisted))) {
            seen_revision_ = revision;
            ++generation_;
            if (rewritten_.size() > logged) rewritten_starts_.emplace_back(generation_, logged);
            return;
        }
    }
    std::vector<NodeId> recomputed_first = std::move(last_update_.recomputed);
    last_update_ = {};

    // Live roots.
    const std::vector<NodeId>& live = doc.roots();
    const std::unordered_set<NodeId> live_set(live.begin(), live.end());

    // Dirty roots, in page order: new, or changed since their last layout; those `wanted` refuses wait.
    std::vector<NodeId> dirty;
    bool left = false;
    for (NodeId root : live) {
        const auto it = root_revisions_.find(root);
        if (it != root_revisions_.end() && it->second == doc.root_layout_revision(root)) continue;
        if (wanted && !wanted(root)) {
            left = true;
            continue;
        }
        dirty.push_back(root);
    }
    // Removed roots: laid out before, not live now.
    std::vector<NodeId> removed;
    for (const auto& [root, rev] : root_revisions_)
        if (!live_set.contains(root)) removed.push_back(root);
    // Nothing to lay out now: the roots that wait go on waiting.
    waiting_ = left;
    if (left && dirty.empty() && removed.empty()) return;
    // Roots laid out for the first time, none removed: no entry can be stale.
    const bool first_layouts =
        removed.empty() && std::none_of(dirty.begin(), dirty.end(), [&](NodeId root) { return entries_.contains(root); });
    // Touched roots.
    std::unordered_set<NodeId> touched(dirty.begin(), dirty.end());
    touched.insert(removed.begin(), removed.end());
    const std::unordered_set<NodeId> dirty_set(dirty.begin(), dirty.end());

    // Root key.
    const ParentKey root_key = ParentKey::root(default_font_, env_.root_font_size);

    // The walk, the inline objects, the platform child lists. (8. Other roots keep all their state.)
    MirrorResult mirrored = mirror_roots(
        MirrorState{tree_, entries_, natural_sizes_, node_of_, inline_owners_, stand_ins_, env_}, doc, shaper, replaced, dirty,
        root_key);
    last_update_.roots_walked = dirty;
    last_update_.recomputed = std::move(recomputed_first);
    last_update_.recomputed.insert(last_update_.recomputed.end(), mirrored.recomputed.begin(), mirrored.recomputed.end());

    // Stale entries.
    if (!first_layouts) remove_stale(touched, mirrored.visited);

    // Float reset: the first pass starts from the uncorrected styles. AD-HOC: the corrections of roots
    // that are not laid out again stay, as everything else of those roots does.
    if (!float_fix_.empty()) apply_float_fix(clean_corrections(float_fix_, dirty_set));

    // Layout passes, until the float fix settles.
    lay_out_and_place(doc, shaper, dirty, dirty_set, false);

    // Paint order.
    for (NodeId root : dirty) build_paint_order(doc, root, true);

    // Root revisions, read after the walk.
    for (NodeId root : removed) root_revisions_.erase(root);
    for (NodeId root : dirty) root_revisions_[root] = doc.root_layout_revision(root);

    // Finish: the revision is seen once no root waits. The walk may have rewritten any box: the record
    // starts again.
    if (!left) seen_revision_ = revision;
    ++generation_;
    rewritten_.clear();
    rewritten_starts_.clear();
    rewritten_floor_ = generation_;
}

bool LayoutEngine::update_changed(const Document& doc, TextShaper& shaper, ReplacedSizes& replaced,
                                  std::vector<NodeId> changed, const std::vector<NodeId>& moved,
                                  std::vector<NodeId> relisted) {
    // The dirty roots: those of the changed nodes laid out so far, in page order. Nodes without an entry
    // lie outside every laid-out root (detached, or on another page).
    std::unordered_set<NodeId> dirty_set;
    std::erase_if(changed, [&](NodeId id) {
        const Entry* e = entry(id);
        if (!e) return true;
        dirty_set.insert(e->root);
        return false;
    });
    // Changes that reach most of the document are walked whole.
    if (changed.size() > entries_.size() / 4 + 16) return false;
    std::vector<NodeId> dirty;
    for (NodeId root : doc.roots())
        if (dirty_set.contains(root)) dirty.push_back(root);
    if (dirty.size() != dirty_set.size()) return false;
    // Floats are placed by their containers' placement, and settled over passes: a dirty root holding any
    // is walked whole.
    auto in_dirty_root = [&](const auto& map) {
        for (const auto& [id, value] : map)
            if (const Entry* e = entry(id); e && dirty_set.contains(e->root)) return true;
        return false;
    };
    if (in_dirty_root(container_floats_) || in_dirty_root(float_offsets_) || in_dirty_root(float_fix_.min_heights) ||
        in_dirty_root(float_fix_.clearances) || in_dirty_root(float_fix_.side_shifts) ||
        in_dirty_root(float_fix_.exclusions) || in_dirty_root(float_fix_.float_widths))
        return false;
    // Roots that only moved keep their layout and are placed again where they now stand; one holding
    // floats is walked whole, as their records are placed with it.
    std::vector<NodeId> moved_only;
    {
        const std::unordered_set<NodeId> moved_set(moved.begin(), moved.end());
        for (NodeId root : doc.roots()) {
            if (!moved_set.contains(root) || dirty_set.contains(root)) continue;
            const Entry* e = entry(root);
            if (!e || e->root != root || !root_revisions_.contains(root)) return false;
            moved_only.push_back(root);
        }
        std::unordered_set<NodeId> moved_roots(moved_only.begin(), moved_only.end());
        auto in_moved_root = [&](const auto& map) {
            for (const auto& [id, value] : map)
                if (const Entry* e = entry(id); e && moved_roots.contains(e->root)) return true;
            return false;
        };
        if (in_moved_root(container_floats_) || in_moved_root(float_offsets_)) return false;
    }
    if (changed.empty()) {
        place_again(doc, shaper, moved_only);
        for (NodeId root : moved_only) root_revisions_[root] = doc.root_layout_revision(root);
        return true;
    }
    // Replaced content of the dirty roots whose natural size changed is recomputed too.
    for (const auto& [id, size] : natural_sizes_) {
        const Entry* e = entry(id);
        if (e && dirty_set.contains(e->root) && replaced.natural_size(doc, id) != size) changed.push_back(id);
    }

    // Changed child lists: what they lost leaves first.
    std::vector<NodeId> paint_again;
    if (!relisted.empty() && !drop_unlisted(doc, relisted, paint_again)) return false;

    MirrorResult mirrored = mirror_changes(
        MirrorState{tree_, entries_, natural_sizes_, node_of_, inline_owners_, stand_ins_, env_}, doc, shaper, replaced,
        std::move(changed), relisted);
    last_update_.recomputed = mirrored.recomputed;
    for (NodeId id : mirrored.recomputed) log_rewrite(id);
    // The calc values and table minimums of the new styles replace those of the old.
    for (std::size_t i = 0; i < mirrored.recomputed.size(); ++i) {
        if (const Computed* before = mirrored.replaced_styles[i].get(); before && before->calcs)
            for (const std::unique_ptr<LayoutCalc>& c : *before->calcs) calcs_.erase(c->handle());
        const Entry& e = entries_.at(mirrored.recomputed[i]);
        if (e.computed->calcs)
            for (const std::unique_ptr<LayoutCalc>& c : *e.computed->calcs) calcs_.emplace(c->handle(), c.get());
        if (e.computed->is_table)
            tables_[platform_key(e.platform_node)] = e.computed->layout.min_size.width;
    }
    if (!mirrored.complete) return false;
    last_update_.roots_walked = dirty;

    restyled_.clear();
    restyled_.insert(mirrored.recomputed.begin(), mirrored.recomputed.end());
    // A list item's number follows its earlier siblings': a change among a list's children places the whole
    // list again.
    std::unordered_set<NodeId> parents_seen;
    std::vector<NodeId> lists;
    for (NodeId id : mirrored.recomputed) {
        const Node* node = doc.get(id);
        if (!node || !node->parent || !parents_seen.insert(*node->parent).second) continue;
        for (NodeId child : doc.children(*node->parent)) {
            const Node* sibling = doc.get(child);
            if (sibling && (is_list_item(*sibling) || sibling->tag == "li")) {
                lists.push_back(*node->parent);
                break;
            }
        }
    }
    // A list that gained or lost items numbers them again.
    for (NodeId parent : relisted) {
        for (NodeId child : doc.children(parent)) {
            const Node* item = doc.get(child);
            if (item && (is_list_item(*item) || item->tag == "li")) {
                lists.push_back(parent);
                break;
            }
        }
    }
    restyled_.insert(lists.begin(), lists.end());
    relisted_ = std::move(relisted);
    lay_out_and_place(doc, shaper, dirty, dirty_set, true);
    restyled_.clear();
    relisted_.clear();

    // Paint lists follow the nodes' paint roles: the stacking contexts of the recomputed nodes whose role
    // changed list again. (A moved child keeps its role: a parent of thousands is not listed per move.)
    // A node new to the layout lists again where it does not paint as its parent's child in flow.
    std::vector<NodeId> roles_changed = std::move(paint_again);
    for (std::size_t i = 0; i < mirrored.recomputed.size(); ++i) {
        const NodeId id = mirrored.recomputed[i];
        const Computed* before = mirrored.replaced_styles[i].get();
        const Computed* now = entries_.at(id).computed.get();
        if (before ? paint_role(before) != paint_role(now) : !paints_in_flow(now)) roles_changed.push_back(id);
    }
    if (!roles_changed.empty()) build_paint_order_of_changes(doc, roles_changed);

    for (NodeId root : dirty) root_revisions_[root] = doc.root_layout_revision(root);
    place_again(doc, shaper, moved_only);
    for (NodeId root : moved_only) root_revisions_[root] = doc.root_layout_revision(root);
    return true;
}

bool LayoutEngine::drop_unlisted(const Document& doc, std::vector<NodeId>& relisted,
                                 std::vector<NodeId>& paint_again) {
    const std::unordered_set<NodeId> live(doc.roots().begin(), doc.roots().end());
    // Does `id` stand under a live root through laid-out nodes?
    auto stays = [&](NodeId id) {
        const Node* node = doc.get(id);
        for (std::size_t depth = 0; node && depth <= MAX_NESTING; ++depth) {
            if (!node->parent) return live.contains(node->id);
            if (!entry(*node->parent)) return false;
            node = doc.get(*node->parent);
        }
        return false;
    };
    // Checks first: nothing changes before the whole walk is known not to be needed.
    std::sort(relisted.begin(), relisted.end());
    relisted.erase(std::unique(relisted.begin(), relisted.end()), relisted.end());
    std::erase_if(relisted, [&](NodeId id) {
        const Entry* e = entry(id);
        return !e || !stays(id);
    });
    // A paint list differs from its child list where children are hoisted or do not paint in flow; a
    // changed child list may change it then, and that of the node a box below is hoisted to.
    std::unordered_set<NodeId> above_hoisted;
    for (const auto& [id, lister] : hoisted_) {
        const Node* node = doc.get(id);
        for (std::size_t depth = 0; node && node->parent && depth <= MAX_NESTING; ++depth) {
            if (!above_hoisted.insert(*node->parent).second) break;
            node = doc.get(*node->parent);
        }
    }
    std::vector<NodeId> dropped;
    std::unordered_set<NodeId> seen;
    for (NodeId parent : relisted) {
        const Entry& e = entries_.at(parent);
        bool lists_again = paint_order_.contains(parent) || above_hoisted.contains(parent);
        for (NodeId child : doc.children(parent)) {
            const Entry* ce = entry(child);
            lists_again = lists_again || (ce && !paints_in_flow(ce->computed.get()));
        }
        for (box_layout::NodeId platform : e.platform_children) {
            if (!tree_.contains(platform)) continue;
            const auto child = node_of_.find(platform_key(platform));
            if (child == node_of_.end()) return false;  // a stand-in
            const Entry* ce = entry(child->second);
            if (!ce || ce->computed->out_of_flow) return false;
            const Node* now = doc.get(child->second);
            if (now && now->parent == parent) continue;  // still listed: mirrored in place
            // The subtree of a child that left the list: each node of it leaves the layout unless it stands
            // under a laid-out node now (it is mirrored there).
            const bool moved_away = stays(child->second);
            std::vector<box_layout::NodeId> stack{platform};
            while (!stack.empty()) {
                const box_layout::NodeId at = stack.back();
                stack.pop_back();
                const auto n = node_of_.find(platform_key(at));
                if (n == node_of_.end()) return false;
                const NodeId id = n->second;
                const Entry* ne = entry(id);
                if (!ne) continue;
                if (stand_ins_.of_node.contains(id) || inline_owners_.contains(id) ||
                    container_floats_.contains(id) || float_offsets_.contains(id))
                    return false;
                if (Leaf* leaf = leaf_of(tree_, ne->platform_node);
                    leaf && leaf->text_leaf() && !leaf->text_leaf()->objects.empty())
                    return false;
                if (!paints_in_flow(ne->computed.get()) || hoisted_.contains(id)) {
                    lists_again = true;
                    // Its new parent's stacking context lists it again too.
                    if (moved_away) paint_again.push_back(*now->parent);
                }
                if (!moved_away) {
                    if (at != platform && stays(id)) continue;
                    if (seen.insert(id).second) dropped.push_back(id);
                }
                for (box_layout::NodeId k : tree_.children(at)) stack.push_back(k);
            }
        }
        if (lists_again) paint_again.push_back(parent);
    }
    for (NodeId id : dropped) {
        const auto it = entries_.find(id);
        if (it == entries_.end()) continue;
        const Computed& c = *it->second.computed;
        if (c.calcs)
            for (const std::unique_ptr<LayoutCalc>& calc : *c.calcs) calcs_.erase(calc->handle());
        const box_layout::NodeId platform = it->second.platform_node;
        if (c.is_table) tables_.erase(platform_key(platform));
        if (tree_.contains(platform)) {
            if (const std::optional<box_layout::NodeId> up = tree_.parent(platform)) tree_.mark_dirty(*up);
            tree_.remove(platform);
        }
        node_of_.erase(platform_key(platform));
        entries_.erase(it);
        if (boxes_.erase(id)) log_rewrite(id);
        natural_sizes_.erase(id);
        paint_order_.erase(id);
        hoisted_.erase(id);
    }
    return true;
}

void LayoutEngine::place_again(const Document& doc, TextShaper& shaper, const std::vector<NodeId>& roots) {
    if (roots.empty()) return;
    // The placement of a layout pass, for these roots alone: their layouts stand.
    place_roots(doc, shaper, roots);
    changed_paths_.clear();
}

void LayoutEngine::place_roots(const Document& doc, TextShaper& shaper, const std::vector<NodeId>& roots) {
    // An inline object placed before its owner's text took the text's box of an earlier pass: a second
    // placement finds the one of this pass. A placement that keeps unchanged subtrees goes down to the
    // object again, though the boxes on the way did not move.
    placed_.clear();
    objects_before_owner_.clear();
    for (int round = 0; round < 2; ++round) {
        marker_values_.clear();
        for (NodeId root : roots) {
            std::optional<Rect> clip;
            std::optional<RoundClip> round_clip;
            const Point at = doc.root_position(root);
            place(doc, root, clip, round_clip, shaper, at.x, at.y);
            compute_bounds(doc, root);
        }
        if (objects_before_owner_.empty()) break;
        for (NodeId object : std::exchange(objects_before_owner_, {})) mark_path_changed(object);
    }
    placed_.clear();
}

void LayoutEngine::lay_out_and_place(const Document& doc, TextShaper& shaper, const std::vector<NodeId>& dirty,
                                     const std::unordered_set<NodeId>& dirty_set, bool keep_placed) {
    for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
        ++last_update_.layout_passes;
        drop_float_records(dirty_set);
        // While roots wait, the maps hold what the roots laid out now need alone; the walk that lays out the
        // last of them builds them whole, as the updates from changed nodes after it keep them.
        if (!keep_placed && waiting_) {
            calcs_.clear();
            tables_.clear();
            for (NodeId root : dirty) add_calcs_and_tables(doc, entries_, root, calcs_, tables_);
        } else if (!keep_placed) {
            calcs_ = calc_map();
            tables_ = table_set();
        }
        CalcView view(tree_, calcs_, tables_, stand_ins_, shaper);
        std::vector<CalcView::Move> moved;
        if (keep_placed) view.record_moves(moved);
        lay_out_roots(dirty, view);
        // A table never narrower than its columns' minimums learns that minimum while it is laid out,
        // after its parent gave it its width; it is laid out again at the width it can have.
        for (int round = 0; round < 2; ++round) {
            const std::vector<box_layout::NodeId> widened = view.take_widened_tables();
            if (widened.empty()) break;
            for (box_layout::NodeId table : widened) tree_.mark_dirty(table);
            lay_out_roots(dirty, view);
        }
        // A box is placed from its parent's flow before that flow may have moved it (a cut-off keeps its
        // containing block's layout); its containing block lays it out again. Bounded, as a box placed
        // from a static position cannot move the flow it takes it from.
        for (int round = 0; round < 2 && mark_moved_static_positions(); ++round) lay_out_roots(dirty, view);
        if (keep_placed) mark_changed_paths(moved);
        keep_placed_ = keep_placed;
        place_roots(doc, shaper, dirty);
        keep_placed_ = false;
        changed_paths_.clear();
        bounds_changed_.clear();
        if (pass == kMaxLayoutPasses - 1) break;
        FloatFix fix = float_pass(doc, dirty_set);
        if (fix == float_fix_) break;
        apply_float_fix(std::move(fix));
    }
}

void LayoutEngine::mark_changed_paths(const std::vector<CalcView::Move>& moved) {
    changed_paths_.clear();
    for (NodeId id : restyled_) mark_path_changed(id);
    // A parent whose child list changed is placed again, its children kept or moved where they stand.
    for (NodeId id : relisted_) mark_path_changed(id);
    for (const CalcView::Move& move : moved) {
        if (!tree_.contains(move.node)) continue;
        // A layout that changed only in its position leaves the subtree's layouts as they were (a change
        // below is a move of its own): the placement from its parent moves it whole.
        box_layout::Layout unmoved = move.before;
        const box_layout::Layout& now = tree_.unrounded_layout(move.node);
        unmoved.location = now.location;
        std::optional<box_layout::NodeId> at = move.node;
        if (CalcView::same_layout(unmoved, now)) at = tree_.parent(move.node);
        for (; at; at = tree_.parent(*at)) {
            if (const auto n = node_of_.find(platform_key(*at)); n != node_of_.end()) {
                mark_path_changed(n->second);
                break;
            }
        }
    }
}

void LayoutEngine::mark_path_changed(NodeId id) {
    // An inline object's size and baseline are measured into its owner's lines, while the owner's own
    // layout may stand (its box as wide and as high as before): a change in the object's subtree marks the
    // owner's path too, so that its text is placed again rather than kept or moved with the old lines.
    std::vector<NodeId> marks{id};
    while (!marks.empty()) {
        const NodeId from = marks.back();
        marks.pop_back();
        const Entry* e = entry(from);
        if (!changed_paths_.insert(from).second || !e) continue;
        if (const auto owner = inline_owners_.find(from); owner != inline_owners_.end())
            marks.push_back(owner->second.first);
        for (std::optional<box_layout::NodeId> at = tree_.parent(e->platform_node); at; at = tree_.parent(*at)) {
            const auto n = node_of_.find(platform_key(*at));
            if (n == node_of_.end()) continue;
            if (!changed_paths_.insert(n->second).second) break;
            if (const auto owner = inline_owners_.find(n->second); owner != inline_owners_.end())
                marks.push_back(owner->second.first);
        }
    }
}

void LayoutEngine::mark_owners_of_changed_objects() {
    // A text marked here may itself sit inside another text's object: repeated until nothing changes.
    for (bool marked = true; marked;) {
        marked = false;
        for (const auto& [object, owner] : inline_owners_) {
            const Entry* o = entry(object);
            const Entry* t = entry(owner.first);
            if (o && t && tree_.cache_is_empty(o->platform_node) && !tree_.cache_is_empty(t->platform_node)) {
                tree_.mark_dirty(t->platform_node);
                marked = true;
            }
        }
    }
}

void LayoutEngine::lay_out_roots(const std::vector<NodeId>& dirty, CalcView& view) {
    // An inline object is not a platform descendant of the text that measures it: a change inside it (a
    // float correction, a widened table) leaves the text's kept answers, measured with its old size.
    mark_owners_of_changed_objects();
    for (NodeId root : dirty) {
        const box_layout::NodeId platform = entries_.at(root).platform_node;
        if (!tree_.cache_is_empty(platform)) continue;
        // A root without a width of its own takes its max-content width, which is then definite for what
        // it holds, as that of a box with `width: max-content` (css-sizing-3 §3.2): percentages inside
        // resolve against it. NOTE: a root with a length for its width (an artboard) is not measured first:
        // its width is definite already, and measuring a column of content costs a layout of it.
        const box_layout::Size<box_layout::AvailableSpace> max_content{box_layout::AvailableSpace::max_content(),
                                                                       box_layout::AvailableSpace::max_content()};
        std::optional<float> width;
        if (tree_.style(platform).size.width.kind != box_layout::Dimension::Kind::Length) {
            box_layout::LayoutInput measure;
            measure.run_mode = box_layout::RunMode::ComputeSize;
            measure.axis = box_layout::RequestedAxis::Horizontal;
            measure.available_space = max_content;
            const float measured = view.layout_child(platform, measure, nullptr).size.width;
            if (std::isfinite(measured)) width = measured;
        }
        box_layout::compute_root_layout(view, platform, max_content, {width, std::nullopt});
        last_update_.roots_laid_out.push_back(root);
    }
}

bool LayoutEngine::mark_moved_static_positions() {
    auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
    bool moved = false;
    for (const auto& [node, pair] : stand_ins_.of_node) {
        const auto used = stand_ins_.used.find(platform_key(pair.box));
        if (used == stand_ins_.used.end()) continue;
        const std::optional<box_layout::StaticPosition> now = stand_ins_.in_containing_block(tree_, pair.box);
        if (!now) continue;
        const box_layout::StaticPosition& was = used->second;
        if (same(now->origin.x, was.origin.x) && same(now->origin.y, was.origin.y) &&
            same(now->extent.width, was.extent.width) && same(now->extent.height, was.extent.height) &&
            same(now->factor.x, was.factor.x) && same(now->factor.y, was.factor.y))
            continue;
        if (const std::optional<box_layout::NodeId> containing_block = tree_.parent(pair.box)) {
            tree_.mark_dirty(*containing_block);
            moved = true;
        }
    }
    return moved;
}

void LayoutEngine::remove_stale(const std::unordered_set<NodeId>& touched, const std::unordered_set<NodeId>& visited) {
    std::vector<NodeId> stale;
    for (const auto& [id, e] : entries_)
        if (touched.contains(e.root) && !visited.contains(id)) stale.push_back(id);
    // Parents before their children, and the children a kept parent loses last first: removing a parent
    // clears its children's links, so each of them then leaves at once, and a kept parent's list loses its
    // last entry each time. In another order every removal searches its parent's child list, and a wide
    // subtree undone takes time growing with the square of its width.
    const std::unordered_set<NodeId> leaving(stale.begin(), stale.end());
    struct Leaving {
        std::size_t level = 0;
        std::size_t place = 0;  // in a kept parent's child list
        NodeId id;
    };
    std::vector<Leaving> order;
    order.reserve(stale.size());
    std::unordered_set<std::uint64_t> kept_parents;  // by `platform_key`
    for (NodeId id : stale) {
        const box_layout::NodeId platform = entries_.at(id).platform_node;
        Leaving item{0, 0, id};
        for (std::optional<box_layout::NodeId> up = tree_.parent(platform); up; up = tree_.parent(*up))
            ++item.level;
        if (const std::optional<box_layout::NodeId> parent = tree_.parent(platform)) {
            const std::optional<NodeId> owner = node_of(*parent);
            if (!owner || !leaving.contains(*owner)) kept_parents.insert(platform_key(*parent));
        }
        order.push_back(item);
    }
    // Each kept parent's child list read once.
    std::unordered_map<std::uint64_t, std::size_t> places;
    for (Leaving& item : order) {
        const box_layout::NodeId platform = entries_.at(item.id).platform_node;
        const std::optional<box_layout::NodeId> parent = tree_.parent(platform);
        if (!parent || !kept_parents.contains(platform_key(*parent))) continue;
        if (!places.contains(platform_key(platform))) {
            const std::span<const box_layout::NodeId> children = tree_.children(*parent);
            for (std::size_t i = 0; i < children.size(); ++i) places.emplace(platform_key(children[i]), i);
        }
        item.place = places.at(platform_key(platform));
    }
    std::sort(order.begin(), order.end(), [](const Leaving& a, const Leaving& b) {
        return a.level != b.level ? a.level < b.level : a.place > b.place;
    });
    for (std::size_t i = 0; i < order.size(); ++i) stale[i] = order[i].id;
    for (NodeId id : stale) {
        const auto it = entries_.find(id);
        const box_layout::NodeId platform = it->second.platform_node;
        BOX_LAYOUT_CHECK(tree_.contains(platform), "stale node id");
        stand_ins_.remove(tree_, id);
        // Removing detaches the node from its platform parent and clears its children's parent links; its
        // stored layout goes with it.
        tree_.remove(platform);
        node_of_.erase(platform_key(platform));
        entries_.erase(it);
        boxes_.erase(id);
        natural_sizes_.erase(id);
        paint_order_.erase(id);
        hoisted_.erase(id);
        inline_owners_.erase(id);
    }
}

void LayoutEngine::drop_float_records(const std::unordered_set<NodeId>& dirty) {
    if (entries_.empty()) {
        container_floats_.clear();
        float_offsets_.clear();
        return;
    }
    auto under_dirty_root = [&](NodeId id) {
        const Entry* e = entry(id);
        return e && dirty.contains(e->root);
    };
    std::erase_if(container_floats_, [&](const auto& kv) { return under_dirty_root(kv.first); });
    std::erase_if(float_offsets_, [&](const auto& kv) { return under_dirty_root(kv.first); });
}

CalcMap LayoutEngine::calc_map() const {
    CalcMap calcs;
    for (const auto& [id, e] : entries_) {
        if (!e.computed->calcs) continue;
        for (const std::unique_ptr<LayoutCalc>& c : *e.computed->calcs) calcs.emplace(c->handle(), c.get());
    }
    return calcs;
}

TableSet LayoutEngine::table_set() const {
    TableSet tables;
    for (const auto& [id, e] : entries_)
        if (e.computed->is_table) tables.emplace(platform_key(e.platform_node), e.computed->layout.min_size.width);
    return tables;
}


}  // namespace design_core
