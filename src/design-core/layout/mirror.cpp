#include "design-core/layout/mirror.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "design-core/base/check.h"
#include "design-core/css/length.h"
#include "design-core/document/document.h"
#include "design-core/text/leaf.h"

namespace design_core {

std::unique_ptr<Leaf> Leaf::text(TextLeaf leaf) {
    std::unique_ptr<Leaf> out(new Leaf());
    out->text_ = std::make_unique<TextLeaf>(std::move(leaf));
    return out;
}

std::unique_ptr<Leaf> Leaf::replaced(std::optional<NaturalSize> size) {
    std::unique_ptr<Leaf> out(new Leaf());
    out->natural_size_ = size;
    return out;
}

Leaf::~Leaf() = default;

Leaf* leaf_of(box_layout::Tree& tree, box_layout::NodeId node) {
    box_layout::NodeContext* context = tree.context(node);
    return context ? static_cast<Leaf*>(context) : nullptr;
}

ParentKey ParentKey::of(const Computed& parent) {
    return ParentKey{Inherited(parent.text), parent.flex_direction, parent.display, parent.align_items,
                     parent.justify_items};
}

ParentKey ParentKey::root(std::string_view default_family, float root_font_size) {
    Inherited inherited = Inherited::initial(default_family);
    inherited.font_size = root_font_size;
    return ParentKey{std::move(inherited), FlexDirection::Row, Display::Block, Align::Normal};
}

ParentContext ParentKey::context() const {
    return ParentContext{inherited, parent_align_items, parent_display, parent_direction, parent_justify_items};
}

namespace {

constexpr std::string_view kObjectPlaceholder = "\xEF\xBF\xBC";  // U+FFFC

struct WalkItem {
    NodeId node;
    Shared<ParentKey> key;
    NodeId containing_block;
    NodeId root;
    bool under_display_none = false;  // an ancestor below the root is display: none
};

bool absolutely_positioned(const Computed& c) { return c.out_of_flow; }

Entry& entry_of(MirrorState& s, NodeId id) {
    auto it = s.entries.find(id);
    OLVIK_CHECK(it != s.entries.end(), "entry");
    return it->second;
}

// The leaf context a node's content and new computed style give it.
std::unique_ptr<Leaf> leaf_for(const Node& node, const Computed& computed, const std::optional<NaturalSize>* natural,
                               const StyleEnv& env, TextShaper& shaper) {
    if (natural) return Leaf::replaced(*natural);
    if (node.kind() == NodeKind::Text) return Leaf::text(build_text_leaf(node, computed, env, shaper));
    return nullptr;
}

std::size_t count_placeholders(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = text.find(kObjectPlaceholder); at != std::string_view::npos;
         at = text.find(kObjectPlaceholder, at + kObjectPlaceholder.size()))
        ++n;
    return n;
}

bool is_inline_level(Display d) {
    return d == Display::Inline || d == Display::InlineBlock || d == Display::InlineFlex ||
           d == Display::InlineGrid;
}

bool same_objects(const std::vector<InlineObject>& a, const std::vector<InlineObject>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].segment != b[i].segment || !(a[i].node == b[i].node) || a[i].align != b[i].align) return false;
        if (a[i].align != ObjectAlign::Baseline && !(a[i].value == b[i].value)) return false;
    }
    return true;
}

class Mirror {
  public:
    Mirror(MirrorState s, const Document& doc, TextShaper& shaper, ReplacedSizes& replaced)
        : s_(s), doc_(doc), shaper_(shaper), replaced_(replaced) {}

    MirrorResult run(std::span<const NodeId> dirty_roots, const ParentKey& root_key) {
        walk(dirty_roots, root_key);
        const std::vector<NodeId> former_objects = drop_visited_owners();
        lay_out_inline_objects();
        give_back_computed_styles(former_objects);
        rebuild_platform_children();
        for (NodeId root : dirty_roots) {
            if (auto it = s_.entries.find(root); it != s_.entries.end()) it->second.layout_parent.reset();
        }
        return std::move(result_);
    }

  private:
    // Depth first in document order over an explicit stack, so a deep document cannot exhaust the call
    // stack.
    void walk(std::span<const NodeId> dirty_roots, const ParentKey& root_key) {
        const Shared<ParentKey> root = Shared<ParentKey>::make(root_key);
        std::vector<WalkItem> stack;
        for (auto it = dirty_roots.rbegin(); it != dirty_roots.rend(); ++it) stack.push_back({*it, root, *it, *it});
        while (!stack.empty()) {
            WalkItem item = std::move(stack.back());
            stack.pop_back();
            const Node* node = doc_.get(item.node);
            if (!node) continue;
            result_.visited.insert(item.node);
            result_.visit_order.push_back(item.node);
            Entry& entry = visit(*node, item);
            const Computed& computed = *entry.computed;
            // CSS Display 3 §2.5: a box under a display: none ancestor generates no box, so it stays in
            // that ancestor's hidden subtree instead of hanging under its containing block.
            if (absolutely_positioned(computed) && item.node != item.containing_block) {
                if (item.under_display_none)
                    kept_hidden_.insert(item.node);
                else
                    positioned_[item.containing_block].push_back(item.node);
            }
            const std::vector<NodeId>* children = node->content.child_ids();
            if (!children) continue;

            const Shared<ParentKey> key = Shared<ParentKey>::make(ParentKey::of(computed));
            const NodeId containing = computed.paint.positioned ? item.node : item.containing_block;
            pending_.push_back({item.node, in_css_order(*children)});
            const bool hidden = item.under_display_none || computed.layout.display == box_layout::Display::None;
            for (auto it = children->rbegin(); it != children->rend(); ++it)
                stack.push_back({*it, key, containing, item.root, hidden});
        }
    }

    // The up-to-date test and, when it fails, the recomputation of one node; the node's entry after it.
    Entry& visit(const Node& node, const WalkItem& item) {
        std::optional<NaturalSize> natural;
        auto found = s_.entries.find(node.id);
        if (!up_to_date(node, found, *item.key, natural)) {
            Shared<Computed> computed =
                Shared<Computed>::make(compute(StyledNode::of(node), item.key->context(), s_.env));
            found = apply(node, found, *item.key, std::move(computed), natural, item.root);
        }
        found->second.root = item.root;
        return found->second;
    }

    // Is the node's entry computed from its current inputs? `natural` receives the natural size of replaced
    // content.
    bool up_to_date(const Node& node, std::unordered_map<NodeId, Entry>::iterator found, const ParentKey& key,
                    std::optional<NaturalSize>& natural) {
        const bool is_replaced = node.kind() == NodeKind::Image || node.kind() == NodeKind::Svg;
        if (is_replaced) natural = replaced_.natural_size(doc_, node.id);
        bool fresh = found != s_.entries.end() && found->second.version == node.version && found->second.key == key;
        if (fresh && is_replaced) {
            auto known = s_.natural_sizes.find(node.id);
            fresh = known != s_.natural_sizes.end() && known->second == natural;
        }
        return fresh;
    }

    // Makes `computed` the node's style: its platform style and leaf follow, its platform node is marked dirty;
    // a node without an entry gets one and a platform node.
    std::unordered_map<NodeId, Entry>::iterator apply(const Node& node, std::unordered_map<NodeId, Entry>::iterator found,
                                                      const ParentKey& key, Shared<Computed> computed,
                                                      const std::optional<NaturalSize>& natural, NodeId root) {
        const bool is_replaced = node.kind() == NodeKind::Image || node.kind() == NodeKind::Svg;
        if (is_replaced) s_.natural_sizes[node.id] = natural;
        std::unique_ptr<Leaf> leaf = leaf_for(node, *computed, is_replaced ? &natural : nullptr, s_.env, shaper_);
        if (found != s_.entries.end()) {
            Entry& entry = found->second;
            s_.tree.set_style(entry.platform_node, computed->layout);
            if (leaf)
                s_.tree.set_context(entry.platform_node, std::move(leaf));
            else
                s_.tree.remove_context(entry.platform_node);
            s_.tree.mark_dirty(entry.platform_node);
            entry.computed = std::move(computed);
            entry.version = node.version;
            entry.key = key;
        } else {
            const box_layout::NodeId platform = leaf ? s_.tree.new_leaf_with_context(computed->layout, std::move(leaf))
                                                     : s_.tree.new_leaf(computed->layout);
            s_.node_of[platform_key(platform)] = node.id;
            found = s_.entries.emplace(node.id, Entry{std::nullopt, {}, key, std::move(computed), platform, node.version, root})
                        .first;
        }
        result_.recomputed.push_back(node.id);
        return found;
    }

  public:
    // The walk of the changed nodes alone, in document order, each with the key it was last computed with,
    // and from every recomputed element on to the children whose key its new style changes. False, with
    // the recomputations so far kept, when a new style changes what the whole walk builds around a node:
    // the platform child lists, containing blocks, hidden subtrees, inline objects, stand-ins, floats.
    bool run_changes(std::vector<NodeId> changed) {
        in_document_order(changed);
        std::vector<std::pair<NodeId, Shared<ParentKey>>> stack;
        for (NodeId id : changed) {
            const auto first = s_.entries.find(id);
            if (first == s_.entries.end()) continue;
            stack.emplace_back(id, Shared<ParentKey>::make(first->second.key));
            while (!stack.empty()) {
                auto [at, key] = std::move(stack.back());
                stack.pop_back();
                const Node* node = doc_.get(at);
                auto found = s_.entries.find(at);
                if (!node || found == s_.entries.end()) return false;
                std::optional<NaturalSize> natural;
                if (up_to_date(*node, found, *key, natural)) continue;
                Shared<Computed> computed =
                    Shared<Computed>::make(compute(StyledNode::of(*node), key->context(), s_.env));
                if (changes_shape(*node, found->second, *computed)) return false;
                const Shared<Computed> before = found->second.computed;
                apply(*node, found, *key, computed, natural, found->second.root);
                result_.replaced_styles.push_back(before);
                // A box that hangs under its containing block keeps its stand-in in its parent's flow, which
                // takes the box's new style as the whole walk gives it (an inset moved by a drag).
                if (const auto pair = s_.stand_ins.of_node.find(at); pair != s_.stand_ins.of_node.end())
                    s_.stand_ins.ensure(s_.tree, at, found->second.platform_node, computed->layout);
                const std::vector<NodeId>* children = node->content.child_ids();
                if (!children) continue;
                Shared<ParentKey> children_key = Shared<ParentKey>::make(ParentKey::of(*computed));
                if (*children_key == ParentKey::of(*before)) continue;
                for (auto it = children->rbegin(); it != children->rend(); ++it) stack.emplace_back(*it, children_key);
            }
        }
        return true;
    }

    // The changed child lists of `parents` (see `mirror_changes`).
    bool run_structure(std::vector<NodeId> parents) {
        in_document_order(parents);
        std::vector<WalkItem> stack;
        for (NodeId parent : parents) {
            const auto p = s_.entries.find(parent);
            const Node* node = doc_.get(parent);
            const std::vector<NodeId>* children = node ? node->content.child_ids() : nullptr;
            if (p == s_.entries.end() || !children) continue;
            const Shared<ParentKey> key = Shared<ParentKey>::make(ParentKey::of(*p->second.computed));
            const NodeId root = p->second.root;
            for (NodeId child : *children) {
                const Node* c = doc_.get(child);
                if (!c || !in_flow_text(*c)) return false;
                const auto e = s_.entries.find(child);
                if (e != s_.entries.end() && !takes_part_in_flow(child, e->second)) return false;
            }
            pending_.push_back({parent, in_css_order(*children)});
            for (auto it = children->rbegin(); it != children->rend(); ++it) {
                const auto e = s_.entries.find(*it);
                if (e == s_.entries.end() || e->second.layout_parent != parent)
                    stack.push_back({*it, key, parent, root, false});
            }
            while (!stack.empty()) {
                WalkItem item = std::move(stack.back());
                stack.pop_back();
                const Node* at = doc_.get(item.node);
                if (!at || !in_flow_text(*at)) return false;
                result_.visited.insert(item.node);
                result_.visit_order.push_back(item.node);
                const auto found = s_.entries.find(item.node);
                Shared<Computed> before = found == s_.entries.end() ? Shared<Computed>{} : found->second.computed;
                const std::size_t recomputed = result_.recomputed.size();
                Entry& entry = visit(*at, item);
                if (result_.recomputed.size() > recomputed) result_.replaced_styles.push_back(std::move(before));
                if (!takes_part_in_flow(item.node, entry)) return false;
                const std::vector<NodeId>* kids = at->content.child_ids();
                if (!kids) continue;
                const Shared<ParentKey> kids_key = Shared<ParentKey>::make(ParentKey::of(*entry.computed));
                pending_.push_back({item.node, in_css_order(*kids)});
                for (auto it = kids->rbegin(); it != kids->rend(); ++it)
                    stack.push_back({*it, kids_key, item.node, item.root, false});
            }
        }
        rebuild_platform_children();
        return true;
    }

    MirrorResult take_result() { return std::move(result_); }

  private:
    // A node a changed child list may hold without the whole walk: in flow, not floated, standing in for
    // no box and no inline object or owner of one.
    bool takes_part_in_flow(NodeId id, const Entry& entry) const {
        const Computed& c = *entry.computed;
        if (c.out_of_flow || c.float_side != FloatSide::None) return false;
        if (s_.inline_owners.contains(id) || s_.stand_ins.of_node.contains(id)) return false;
        Leaf* leaf = leaf_of(s_.tree, entry.platform_node);
        return !(leaf && leaf->text_leaf() && !leaf->text_leaf()->objects.empty());
    }

    // A text that embeds no inline objects, or any other node.
    static bool in_flow_text(const Node& node) {
        const std::string* text = node.content.text_value();
        return !text || count_placeholders(*text) == 0;
    }

    // Does a node's new style change more than its own platform style and leaf?
    bool changes_shape(const Node& node, const Entry& entry, const Computed& now) const {
        const Computed& was = *entry.computed;
        auto hidden = [](const Computed& c) { return c.layout.display == box_layout::Display::None; };
        if (was.out_of_flow != now.out_of_flow || was.paint.positioned != now.paint.positioned ||
            hidden(was) != hidden(now) || is_inline_level(was.display) != is_inline_level(now.display) ||
            was.order != now.order || was.float_side != FloatSide::None || now.float_side != FloatSide::None ||
            was.is_table != now.is_table)
            return true;
        if (s_.inline_owners.contains(node.id)) return true;
        // The inline objects among its children are bounded by its padding when its texts take them.
        if ((!(was.layout.padding == now.layout.padding) || was.layout.display != now.layout.display) &&
            std::any_of(doc_.children(node.id).begin(), doc_.children(node.id).end(),
                        [&](NodeId child) { return s_.inline_owners.contains(child); }))
            return true;
        if (const std::string* text = node.content.text_value()) {
            if (count_placeholders(*text) > 0) return true;
            Leaf* leaf = leaf_of(s_.tree, entry.platform_node);
            if (leaf && leaf->text_leaf() && !leaf->text_leaf()->objects.empty()) return true;
        }
        return false;
    }

    // Sorts nodes into document order (a parent before its descendants), repeats dropped.
    void in_document_order(std::vector<NodeId>& nodes) const {
        std::sort(nodes.begin(), nodes.end());
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
        if (nodes.size() < 2) return;
        std::vector<std::pair<std::vector<std::size_t>, NodeId>> keyed;
        keyed.reserve(nodes.size());
        for (NodeId id : nodes) keyed.emplace_back(document_path(id), id);
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i] = keyed[i].second;
    }

    // The indices from the canvas root down to the node.
    std::vector<std::size_t> document_path(NodeId id) const {
        std::vector<std::size_t> path;
        for (const Node* node = doc_.get(id); node;) {
            const NodeId at = node->id;
            const Node* parent = node->parent ? doc_.get(*node->parent) : nullptr;
            if (parent) {
                const std::span<const NodeId> siblings = doc_.children(parent->id);
                path.push_back(static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), at) - siblings.begin()));
            } else {
                const std::vector<NodeId>& roots = doc_.roots();
                path.push_back(static_cast<std::size_t>(std::find(roots.begin(), roots.end(), at) - roots.begin()));
            }
            node = parent;
        }
        std::reverse(path.begin(), path.end());
        return path;
    }

    // The children found in the document, sorted by (order, document index) when any order is not 0.
    std::vector<NodeId> in_css_order(const std::vector<NodeId>& children) {
        std::vector<std::pair<std::int32_t, NodeId>> keyed;
        keyed.reserve(children.size());
        bool any = false;
        for (NodeId child : children) {
            const Node* node = doc_.get(child);
            if (!node) continue;
            const std::int32_t order = order_of(*node);
            any = any || order != 0;
            keyed.emplace_back(order, child);
        }
        if (any)
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<NodeId> out;
        out.reserve(keyed.size());
        for (const auto& k : keyed) out.push_back(k.second);
        return out;
    }

    static std::int32_t order_of(const Node& node) {
        const Int* order = node.style.order();
        return order ? order->value : 0;
    }

    // The visited nodes leave `inline_owners`; those that were objects are returned.
    std::vector<NodeId> drop_visited_owners() {
        std::vector<NodeId> former;
        for (NodeId id : result_.visit_order) {
            if (s_.inline_owners.erase(id)) former.push_back(id);
        }
        return former;
    }

    void lay_out_inline_objects() {
        for (const Pending& p : pending_) {
            const std::span<const NodeId> children = doc_.children(p.element);
            for (std::size_t i = 0; i < children.size(); ++i) {
                const std::size_t last = embed_objects(children, i);
                // A text taken as another text's object is not scanned for objects of its own: it embeds
                // none, as when it was first built, whatever it embedded before.
                for (std::size_t j = i + 1; j <= last; ++j) drop_objects(children[j]);
                i = last;
            }
        }
    }

    void drop_objects(NodeId id) {
        const auto entry = s_.entries.find(id);
        if (entry == s_.entries.end()) return;
        Leaf* leaf = leaf_of(s_.tree, entry->second.platform_node);
        TextLeaf* text_leaf = leaf ? leaf->text_leaf() : nullptr;
        if (!text_leaf || text_leaf->objects.empty()) return;
        clear_object_metrics(*text_leaf);
        text_leaf->objects.clear();
        text_leaf->measured.clear();
        text_leaf->line_layouts.clear();
        s_.tree.mark_dirty(entry->second.platform_node);
    }

    // The objects the text at `children[at]` embeds, if it is one; the index of the last child it took.
    std::size_t embed_objects(std::span<const NodeId> children, std::size_t at) {
        const Node* text_node = doc_.get(children[at]);
        if (!text_node) return at;
        const std::string* text = text_node->content.text_value();
        if (!text) return at;
        const std::size_t k = count_placeholders(*text);
        if (k == 0) return at;
        auto text_entry = s_.entries.find(text_node->id);
        if (text_entry == s_.entries.end()) return at;
        const box_layout::NodeId text_platform = text_entry->second.platform_node;
        Leaf* leaf = leaf_of(s_.tree, text_platform);
        TextLeaf* text_leaf = leaf ? leaf->text_leaf() : nullptr;
        if (!text_leaf) return at;

        std::vector<std::size_t> object_segments;
        const std::span<const TextSegment> segments = text_leaf->segment_list();
        for (std::size_t i = 0; i < segments.size(); ++i)
            if (segments[i].object) object_segments.push_back(i);
        const std::size_t n = std::min(k, object_segments.size());
        const TextStyle& style = *text_leaf->style;
        const FontMetrics metrics = n ? shaper_.metrics(style) : FontMetrics{};

        // The objects hang in the text's parent, which lays them out against its padding box from its start
        // (a block's static position for them): the width they shrink to fit in is its content box's,
        // where the text's lines are, so its padding is taken off by their right inset.
        box_layout::LengthPercentageAuto line_end = box_layout::LengthPercentageAuto::auto_();
        if (text_node->parent) {
            if (auto parent = s_.entries.find(*text_node->parent); parent != s_.entries.end()) {
                const box_layout::BoxStyle& layout = parent->second.computed->layout;
                const box_layout::LengthPercentage& left = layout.padding.left;
                const box_layout::LengthPercentage& right = layout.padding.right;
                const bool block = layout.display == box_layout::Display::Block;
                if (right.kind == box_layout::LengthPercentage::Kind::Length &&
                    (!block || left.kind == box_layout::LengthPercentage::Kind::Length))
                    line_end = box_layout::LengthPercentageAuto::length(right.value + (block ? left.value : 0.0f));
            }
        }
        std::vector<InlineObject> objects;
        std::size_t last = at;
        for (std::size_t j = at + 1; j < children.size() && objects.size() < n; ++j) {
            const Node* sibling = doc_.get(children[j]);
            auto entry = s_.entries.find(children[j]);
            if (!sibling || entry == s_.entries.end() || sibling->tag.empty()) break;
            const Computed& computed = *entry->second.computed;
            if (!is_inline_level(computed.display) || absolutely_positioned(computed)) break;
            const std::size_t index = objects.size();
            s_.inline_owners[sibling->id] = {text_node->id, index};
            force_out_of_flow(entry->second, line_end);
            const std::optional<std::string> declared = sibling->style.extra_value("vertical-align");
            const auto [align, value] = object_alignment(declared, style, metrics, s_.env);
            objects.push_back({object_segments[index], entry->second.platform_node, align, value});
            last = j;
        }

        bool dirty = false;
        for (const InlineObject& o : objects) dirty = dirty || s_.tree.cache_is_empty(o.node);
        if (!same_objects(objects, text_leaf->objects)) {
            clear_object_metrics(*text_leaf);
            text_leaf->objects = std::move(objects);
            text_leaf->measured.clear();
            text_leaf->line_layouts.clear();
            dirty = true;
        }
        if (dirty) s_.tree.mark_dirty(text_platform);
        return last;
    }

    // Measuring writes an object's sizes into its segment; a placeholder that loses its object must read as
    // in a leaf just built, not keep the sizes of the object it had.
    static void clear_object_metrics(TextLeaf& leaf) {
        if (!leaf.segments) return;
        const bool any = std::any_of(leaf.segments->begin(), leaf.segments->end(), [](const TextSegment& s) {
            return s.object && (s.spacing_before != 0 || s.spacing_after != 0 || s.shift != 0 || s.top != 0 ||
                                s.bottom != 0);
        });
        if (!any) return;
        for (TextSegment& s : leaf.segments.make_mut())
            if (s.object) s.spacing_before = s.spacing_after = s.shift = s.top = s.bottom = 0;
    }

    // An inline object's platform style: its own, taken out of flow for the text to place it.
    void force_out_of_flow(const Entry& entry, box_layout::LengthPercentageAuto line_end) {
        box_layout::BoxStyle style = entry.computed->layout;
        style.position = box_layout::Position::Absolute;
        style.inset = {};
        // The text places it; the right inset only bounds the width it shrinks to fit in.
        style.inset.right = line_end;
        if (!(style == s_.tree.style(entry.platform_node))) s_.tree.set_style(entry.platform_node, std::move(style));
    }

    // A node that was an inline object and is none now would otherwise keep the forced absolute position
    // while its own inputs are unchanged, unlike in a fresh layout of the same document.
    void give_back_computed_styles(const std::vector<NodeId>& former_objects) {
        for (NodeId id : former_objects) {
            if (s_.inline_owners.contains(id)) continue;
            auto it = s_.entries.find(id);
            if (it == s_.entries.end()) continue;
            const Entry& entry = it->second;
            if (!(entry.computed->layout == s_.tree.style(entry.platform_node)))
                s_.tree.set_style(entry.platform_node, entry.computed->layout);
            s_.tree.mark_dirty(entry.platform_node);
        }
    }

    void rebuild_platform_children() {
        std::unordered_set<NodeId> standing_in;
        for (const Pending& p : pending_) {
            // Each child with whether it is the stand-in of a box hanging under its containing block.
            std::vector<std::pair<NodeId, bool>> listed;
            listed.reserve(p.children.size());
            auto positioned = positioned_.find(p.element);
            const std::vector<NodeId>* own =
                positioned == positioned_.end() ? nullptr : &positioned->second;
            auto is_own = [own](NodeId id) { return own && std::find(own->begin(), own->end(), id) != own->end(); };
            for (NodeId child : p.children) {
                auto e = s_.entries.find(child);
                const bool elsewhere = e != s_.entries.end() && absolutely_positioned(*e->second.computed) &&
                                       !is_own(child) && !kept_hidden_.contains(child);
                listed.emplace_back(child, elsewhere);
            }
            if (own) {
                for (NodeId id : *own)
                    if (std::find(listed.begin(), listed.end(), std::pair{id, false}) == listed.end())
                        listed.emplace_back(id, false);
            }
            std::vector<box_layout::NodeId> platform;
            platform.reserve(listed.size());
            for (const auto& [child, elsewhere] : listed) {
                auto e = s_.entries.find(child);
                if (e == s_.entries.end()) continue;
                if (elsewhere) {
                    standing_in.insert(child);
                    platform.push_back(
                        s_.stand_ins.ensure(s_.tree, child, e->second.platform_node, e->second.computed->layout));
                    continue;
                }
                e->second.layout_parent = p.element;
                platform.push_back(e->second.platform_node);
            }
            Entry& entry = entry_of(s_, p.element);
            if (platform == entry.platform_children) continue;
            // A child an element listed earlier in this pass took over is no longer this one's to detach.
            for (box_layout::NodeId old : entry.platform_children) {
                if (s_.tree.contains(old) && s_.tree.parent(old) == entry.platform_node) s_.tree.clear_parent(old);
            }
            for (box_layout::NodeId child : platform) {
                if (std::optional<box_layout::NodeId> parent = s_.tree.parent(child)) {
                    s_.tree.remove_child(*parent, child);
                    s_.tree.mark_dirty(*parent);
                }
            }
            s_.tree.set_children(entry.platform_node, platform);
            s_.tree.mark_dirty(entry.platform_node);
            entry.platform_children = std::move(platform);
        }
        // A visited box that no longer hangs away from its parent loses its stand-in.
        std::vector<NodeId> dropped;
        for (const auto& [node, pair] : s_.stand_ins.of_node)
            if (result_.visited.contains(node) && !standing_in.contains(node)) dropped.push_back(node);
        for (NodeId node : dropped) s_.stand_ins.remove(s_.tree, node);
    }

    struct Pending {
        NodeId element;
        std::vector<NodeId> children;  // in CSS order
    };

    MirrorState s_;
    const Document& doc_;
    TextShaper& shaper_;
    ReplacedSizes& replaced_;
    MirrorResult result_;
    std::vector<Pending> pending_;
    std::unordered_map<NodeId, std::vector<NodeId>> positioned_;
    std::unordered_set<NodeId> kept_hidden_;  // absolutely positioned boxes under display: none
};

}  // namespace

box_layout::NodeId StandIns::ensure(box_layout::Tree& tree, NodeId node, box_layout::NodeId box,
                                    const box_layout::BoxStyle& style) {
    auto found = of_node.find(node);
    if (found != of_node.end() && !(found->second.box == box)) {
        remove(tree, node);
        found = of_node.end();
    }
    if (found == of_node.end()) {
        const box_layout::NodeId stand_in = tree.new_leaf(style);
        of_node.emplace(node, Pair{box, stand_in});
        of_box.emplace(platform_key(box), stand_in);
        keys.insert(platform_key(stand_in));
        return stand_in;
    }
    const box_layout::NodeId stand_in = found->second.stand_in;
    if (!(tree.style(stand_in) == style)) tree.set_style(stand_in, style);
    return stand_in;
}

void StandIns::remove(box_layout::Tree& tree, NodeId node) {
    const auto found = of_node.find(node);
    if (found == of_node.end()) return;
    const auto [box, stand_in] = found->second;
    of_node.erase(found);
    of_box.erase(platform_key(box));
    used.erase(platform_key(box));
    keys.erase(platform_key(stand_in));
    given.erase(platform_key(stand_in));
    if (!tree.contains(stand_in)) return;
    const std::optional<box_layout::NodeId> parent = tree.parent(stand_in);
    tree.remove(stand_in);
    if (parent) tree.mark_dirty(*parent);
}

std::optional<box_layout::StaticPosition> StandIns::in_containing_block(const box_layout::Tree& tree,
                                                                         box_layout::NodeId box) const {
    if (of_box.empty()) return std::nullopt;
    const auto stand_in = of_box.find(platform_key(box));
    if (stand_in == of_box.end()) return std::nullopt;
    const auto position = given.find(platform_key(stand_in->second));
    if (position == given.end()) return std::nullopt;
    const std::optional<box_layout::NodeId> containing_block = tree.parent(box);
    if (!containing_block) return std::nullopt;
    // The path from the stand-in's parent up to the containing block runs through the boxes in flow between
    // them, each located in its parent's border box.
    box_layout::StaticPosition out = position->second;
    std::optional<box_layout::NodeId> at = tree.parent(stand_in->second);
    while (at && !(*at == *containing_block)) {
        const box_layout::Point<float> location = tree.unrounded_layout(*at).location;
        out.origin.x += location.x;
        out.origin.y += location.y;
        at = tree.parent(*at);
    }
    if (!at) return std::nullopt;
    return out;
}

MirrorResult mirror_roots(MirrorState state, const Document& doc, TextShaper& shaper, ReplacedSizes& replaced,
                          std::span<const NodeId> dirty_roots, const ParentKey& root_key) {
    return Mirror(state, doc, shaper, replaced).run(dirty_roots, root_key);
}

MirrorResult mirror_changes(MirrorState state, const Document& doc, TextShaper& shaper, ReplacedSizes& replaced,
                            std::vector<NodeId> changed, std::vector<NodeId> relisted) {
    Mirror mirror(state, doc, shaper, replaced);
    const bool complete =
        (relisted.empty() || mirror.run_structure(std::move(relisted))) && mirror.run_changes(std::move(changed));
    MirrorResult result = mirror.take_result();
    result.complete = complete;
    return result;
}

std::pair<ObjectAlign, float> object_alignment(std::optional<std::string_view> vertical_align,
                                               const TextStyle& text, const FontMetrics& metrics,
                                               const StyleEnv& env) {
    if (!vertical_align || !metrics.extra_ascent) return {ObjectAlign::Baseline, 0};
    std::string_view v = *vertical_align;
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
    const float f = text.font_size;
    // css2 §10.8.1: `top` and `bottom` align with the line box's edges, `text-top` and `text-bottom`
    // with the parent's content area.
    if (v == "top") return {ObjectAlign::LineTop, 0};
    if (v == "bottom") return {ObjectAlign::LineBottom, 0};
    if (v == "text-top") return {ObjectAlign::Top, metrics.ascent};
    if (v == "text-bottom") return {ObjectAlign::Bottom, metrics.descent};
    if (v == "middle") return {ObjectAlign::Middle, metrics.x_height};
    if (v == "sub") return {ObjectAlign::Shift, f / 5 + 1};
    if (v == "super") return {ObjectAlign::Shift, -(f / 3 + 1)};
    const CssResult<Dim> parsed = Dim::parse_css(v);
    if (!parsed) return {ObjectAlign::Baseline, 0};
    const LengthContext context{env.viewport_width, env.viewport_height, f, env.root_font_size};
    const std::optional<float> length = parsed->resolve(context, f);
    return {ObjectAlign::Shift, length ? -*length : -0.0f};
}

}  // namespace design_core
