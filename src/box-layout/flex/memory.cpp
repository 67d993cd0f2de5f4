#include "box-layout/flex/memory.h"

namespace box_layout::flexbox {

Size<float> measure_remembered_item(LayoutHost& host, const FlexItem& item, const LayoutInput& input) {
    RecordEntry* const e = item.entry;
    Tree& tree = host.tree();
    check_entry(*e, tree);
    const RequestKey key = key_of(input);
    const std::size_t n = e->answer_count;
    for (std::size_t k = 0, i = e->hint; k < n; ++k, i = i + 1 == n ? 0 : i + 1) {
        if (Cache::same_key(e->keys[i], key)) {
            e->hint = static_cast<std::uint8_t>(i + 1 == n ? 0 : i + 1);
            return e->sizes[i];
        }
    }
    const std::uint64_t before = e->epoch;
    const LayoutOutput out = host.layout_child(item.node, input, nullptr);
    if (!still_holds(*e, tree, before)) return out.size;
    std::size_t slot = e->answer_count;
    if (slot < RecordEntry::kAnswers) {
        ++e->answer_count;
    } else {
        slot = e->next_answer;
        e->next_answer = static_cast<std::uint8_t>((slot + 1) % RecordEntry::kAnswers);
    }
    e->keys[slot] = key;
    e->sizes[slot] = out.size;
    e->hint = static_cast<std::uint8_t>(slot + 1 == e->answer_count ? 0 : slot + 1);
    return out.size;
}

LayoutOutput layout_item(LayoutHost& host, const FlexItem& item, const LayoutInput& input,
                         const FinalRequest* final_request) {
    if (input.run_mode == RunMode::ComputeSize)
        return LayoutOutput::from_size(measure_item(host, item, input));
    RecordEntry* const e = item.entry;
    if (!e || input.run_mode != RunMode::PerformLayout) return host.layout_child(item.node, input, nullptr);
    Tree& tree = host.tree();
    check_entry(*e, tree);
    // A final layout is answered by the last final layout of the same request only: the layouts below the
    // child are then those of that layout.
    const bool final_layout = !host.measuring();
    const RequestKey key = key_of(input);
    if (e->has_layout && Cache::same_key(e->layout_key, key) &&
        (!final_layout ||
         (e->layout_final && tree.final_layout_changes(item.node) == e->final_layout_changes))) {
        if (final_layout && final_request) {
            e->has_final_request = true;
            e->final_request = *final_request;
        }
        return e->layout;
    }
    const std::uint64_t before = e->epoch;
    const LayoutOutput out = host.layout_child(item.node, input, nullptr);
    // A final layout is kept while it is the one the child's cache holds: it is as it returns, since only a
    // host whose `layout_child` is `layout_through_cache` lets records be kept, and that answers a final
    // layout from the cache's final slot or stores it there before it returns.
    if (still_holds(*e, tree, before)) {
        e->has_layout = true;
        e->layout_final = final_layout;
        e->final_layout_changes = tree.final_layout_changes(item.node);
        e->layout_key = key;
        e->layout = out;
        e->has_final_request = final_layout && final_request;
        if (e->has_final_request) e->final_request = *final_request;
    }
    return out;
}

// An item's final layout (`layout_item` of the request `r` gives). Where the container's record holds the
// item's final layout of the same request, still the one the child's cache holds, the request is not even
// packed.
LayoutOutput final_layout_of_item(LayoutHost& host, const FlexItem& item, const FinalRequest& r) {
    RecordEntry* const e = item.entry;
    if (!e) return host.layout_child(item.node, r.input(), nullptr);
    const bool final_layout = !host.measuring();
    Tree& tree = host.tree();
    if (final_layout) {
        check_entry(*e, tree);
        if (e->has_final_request && e->final_request == r && e->layout_final &&
            tree.final_layout_changes(item.node) == e->final_layout_changes) {
            return e->layout;
        }
    }
    return layout_item(host, item, r.input(), &r);
}

ContainerDigest digest_of(const FlexContainer& c) {
    const FlexAxes& a = c.axes;
    const std::uint32_t flags =
        static_cast<std::uint32_t>(a.row) | static_cast<std::uint32_t>(a.main_reverse) << 1 |
        static_cast<std::uint32_t>(a.wrap_reverse) << 2 | static_cast<std::uint32_t>(a.multi_line) << 3 |
        static_cast<std::uint32_t>(c.available.width.kind) << 4 |
        static_cast<std::uint32_t>(c.available.height.kind) << 6 |
        static_cast<std::uint32_t>(c.inner.width.has_value()) << 8 |
        static_cast<std::uint32_t>(c.inner.height.has_value()) << 9 |
        static_cast<std::uint32_t>(c.percent_basis.width.has_value()) << 10 |
        static_cast<std::uint32_t>(c.percent_basis.height.has_value()) << 11;
    return {{flags, Cache::word_of(c.available.width), Cache::word_of(c.available.height),
             Cache::word_of(c.inner.width), Cache::word_of(c.inner.height),
             Cache::word_of(c.percent_basis.width), Cache::word_of(c.percent_basis.height)}};
}

// The entry takes the style just resolved for its child, the steps it kept forgotten.
[[gnu::always_inline]] inline void keep_style(RecordEntry& e, const ItemStyle& style, const Tree& tree,
                                              const FlexContainer& c) {
    e.renew(tree.answers_epoch(e.node));
    e.checked = tree.answers_clock();
    e.forget_steps();
    e.has_style = true;
    e.style_epoch = tree.style_epoch(e.node);
    e.uses_percentage_basis = tree.uses_percentage_basis(e.node);
    e.axes = c.axes;
    e.align_items = c.align_items;
    e.percent_basis = c.percent_basis;
    e.style = style;
}

// A container asks the memory early for what the layouts of its first children read, as it collects them
// (`Tree::prefetch_for_layout`): in a container of few children, each is laid out soon after. For the later
// children of a long list, the lines would be pushed out of the nearest cache before their turn, and the
// hardware streams the slots of such a list (mostly made one after another) well enough.
constexpr std::size_t kPrefetchedItems = 16;

// css-flexbox-1 §9.1 step 1 and §4: in-flow children become flex items (their order arrives sorted);
// absolutely positioned children and display: none children are set aside. A child whose record entry still
// holds (its answers epoch unchanged, so its style too) keeps the style resolved then, where the container
// resolves it alike. `matched` is working storage.
void collect_items(LayoutHost& host, const KeptRecord& kept, std::span<const NodeId> children,
                   const FlexContainer& c, std::vector<FlexItem>& items, std::vector<std::uint32_t>& matched,
                   std::vector<NodeId>& absolute_children, std::vector<NodeId>& hidden_children) {
    std::unique_ptr<FlexRecord>& record = kept.record();
    Tree& tree = host.tree();
    std::vector<RecordEntry>* old = record ? &record->entries : nullptr;
    constexpr std::uint32_t kNone = UINT32_MAX;
    constexpr std::uint32_t kReused = 1u << 31;  // the item's style comes from the entry
    matched.clear();
    // A container of many children keeps its items' styles in its record, the others with each child.
    // Only such a container keeps a record, which `matched` serves.
    const bool styles_kept_here = kept.keep() && children.size() >= kRecordedItems;
    // Entries are looked for in order, a few places ahead of the last one found.
    std::size_t cursor = 0;
    std::size_t reused_in_place = 0;  // items whose style comes from the entry at their own place
    for (NodeId child : children) {
        std::uint32_t found = kNone;
        if (old) {
            for (std::size_t j = cursor; j < old->size() && j < cursor + 3; ++j) {
                if ((*old)[j].node == child) {
                    found = static_cast<std::uint32_t>(j);
                    cursor = j + 1;
                    break;
                }
            }
        }
        if (found != kNone) {
            RecordEntry& e = (*old)[found];
            // The entry, in the container's own record, tells a container child, which is laid out below
            // this run and reads its slot and style; a leaf is answered from the first lines of its slot.
            if (e.style.is_container && items.size() < kPrefetchedItems) tree.prefetch_for_layout(child);
            check_entry(e, tree);
            if (e.has_style && e.style_epoch == tree.style_epoch(child) && e.axes.row == c.axes.row &&
                e.align_items == c.align_items &&
                (!e.uses_percentage_basis || same_basis(e.percent_basis, c.percent_basis))) {
                if (found == items.size()) ++reused_in_place;
                items.emplace_back(e.style).entry = &e;
                matched.push_back(found | kReused);
                continue;
            }
        }
        if (items.size() < kPrefetchedItems) tree.prefetch_for_layout(child);
        // A style kept with the child is of an item, and the child's style has not changed since.
        if (const ItemStyle* resolved = KeptItemStyle::find(tree, child, c)) {
            items.emplace_back(*resolved);
            if (styles_kept_here) matched.push_back(found);
            continue;
        }
        const BoxStyle& s = tree.style(child);
        if (s.display == Display::None) {
            hidden_children.push_back(child);
        } else if (s.position == Position::Absolute) {
            absolute_children.push_back(child);
        } else {
            FlexItem& item = items.emplace_back();
            make_flex_item(item, host, child, s, c);
            if (!styles_kept_here) KeptItemStyle::keep(tree, child, c, item);
            matched.push_back(found);
        }
    }
    // Only containers of many items keep a record.
    if (!kept.keep() || items.size() < kRecordedItems) {
        if (record) {
            for (FlexItem& item : items) item.entry = nullptr;
        }
        record.reset();
        return;
    }
    // Every item from the entry at its place (and pointing to it): the entries stand as they are.
    if (reused_in_place == items.size() && old->size() == items.size()) return;
    bool in_place = old && old->size() == items.size();
    for (std::size_t k = 0; in_place && k < items.size(); ++k) in_place = (matched[k] & ~kReused) == k;
    if (!in_place) {
        std::vector<RecordEntry> entries(items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (matched[k] != kNone) entries[k] = (*old)[matched[k] & ~kReused];
        }
        if (!record) record = std::make_unique<FlexRecord>();
        record->entries = std::move(entries);
        record->steps.clear();
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        RecordEntry& e = record->entries[k];
        FlexItem& item = items[k];
        item.entry = &e;
        if (matched[k] != kNone && (matched[k] & kReused)) continue;
        if (matched[k] == kNone) {
            e = RecordEntry{};
            e.node = item.node;
        }
        keep_style(e, item, tree, c);
    }
}

// An in-flow child of a container that keeps its last final layout (`KeptLine`) made an item again, in
// place, and its entry updated, as `collect_items` does.
void remake_item(LayoutHost& host, FlexItem& item, RecordEntry& e, NodeId child, const BoxStyle& s,
                 const FlexContainer& c) {
    item = FlexItem{};
    make_flex_item(item, host, child, s, c);
    item.entry = &e;
    keep_style(e, item, host.tree(), c);
}

// Takes the items as the container's last final layout left them (`KeptLine`) into `items`, each changed
// child made an item again and marked in `fresh`, where that layout can stand in for collecting them: it was
// of the same request, and each changed child is still what it was then, an in-flow item, a hidden child
// (`hidden` gets those that stay hidden) or an absolutely positioned one (`absolute_changed`).
bool take_kept_items(LayoutHost& host, FlexRecord& record, const RequestKey& request, const FlexContainer& c,
                     std::span<const NodeId> children, std::vector<FlexItem>& items,
                     std::vector<std::uint8_t>& fresh, std::vector<std::uint32_t>& changed_items,
                     std::vector<NodeId>& hidden, bool& absolute_changed) {
    KeptLine& line = record.line;
    Tree& tree = host.tree();
    if (!line.valid || !Cache::same_key(line.request, request) ||
        line.detached_layouts != tree.detached_layouts() || line.entries != record.entries.data() ||
        record.entries.size() != line.items.size() || line.item_of_child.size() != children.size()) {
        return false;
    }
    struct Change {
        std::uint32_t item;
        NodeId child;
    };
    std::vector<Change> changes;
    std::vector<NodeId> stay_hidden;
    for (NodeId child : line.changed) {
        const auto at = std::find(children.begin(), children.end(), child);
        if (at == children.end()) return false;
        const std::uint32_t k = line.item_of_child[static_cast<std::size_t>(at - children.begin())];
        const BoxStyle& s = tree.style(child);
        // It must be what it was: hidden, absolutely positioned, or an item.
        const bool hidden_now = s.display == Display::None;
        const bool absolute_now = !hidden_now && s.position == Position::Absolute;
        if (hidden_now != (k == kHiddenChild) || absolute_now != (k == kAbsoluteChild)) return false;
        if (hidden_now) {
            stay_hidden.push_back(child);
        } else if (absolute_now) {
            absolute_changed = true;
        } else {
            changes.push_back({k, child});
        }
    }
    hidden.insert(hidden.end(), stay_hidden.begin(), stay_hidden.end());
    items.swap(line.items);
    fresh.assign(items.size(), 0);
    changed_items.clear();
    for (const Change& change : changes) {
        remake_item(host, items[change.item], record.entries[change.item], change.child,
                    tree.style(change.child), c);
        if (!fresh[change.item]) changed_items.push_back(change.item);
        fresh[change.item] = 1;
    }
    line.changed.clear();
    return true;
}

}  // namespace box_layout::flexbox
