#include "box-layout/flex/memory.h"

namespace box_layout::flexbox {

Size<float> measure_remembered_item(LayoutHost& host, const FlexItem& item, const LayoutInput& input) {
    ItemEntry* const entry = item.entry;
    Tree& tree = host.tree();
    check_entry(*entry, tree);
    const RequestKey key = key_of(input);
    const std::size_t n = entry->answer_count;
    for (std::size_t k = 0, i = entry->hint; k < n; ++k, i = i + 1 == n ? 0 : i + 1) {
        if (Cache::same_key(entry->keys[i], key)) {
            entry->hint = static_cast<std::uint8_t>(i + 1 == n ? 0 : i + 1);
            return entry->sizes[i];
        }
    }
    const std::uint64_t before = entry->epoch;
    const LayoutOutput out = host.layout_child(item.node, input, nullptr);
    if (!still_holds(*entry, tree, before)) return out.size;
    std::size_t slot = entry->answer_count;
    if (slot < ItemEntry::kAnswers) {
        ++entry->answer_count;
    } else {
        slot = entry->next_answer;
        entry->next_answer = static_cast<std::uint8_t>((slot + 1) % ItemEntry::kAnswers);
    }
    entry->keys[slot] = key;
    entry->sizes[slot] = out.size;
    entry->hint = static_cast<std::uint8_t>(slot + 1 == entry->answer_count ? 0 : slot + 1);
    return out.size;
}

LayoutOutput layout_item(LayoutHost& host, const FlexItem& item, const LayoutInput& input,
                         const FinalRequest* final_request) {
    if (input.run_mode == RunMode::ComputeSize)
        return LayoutOutput::from_size(measure_item(host, item, input));
    ItemEntry* const entry = item.entry;
    if (!entry || input.run_mode != RunMode::PerformLayout)
        return host.layout_child(item.node, input, nullptr);
    Tree& tree = host.tree();
    check_entry(*entry, tree);
    // A final layout is answered by the last final layout of the same request only: the layouts below the
    // child are then those of that layout.
    const bool final_layout = !host.measuring();
    const RequestKey key = key_of(input);
    if (entry->has_layout && Cache::same_key(entry->layout_key, key) &&
        (!final_layout ||
         (entry->layout_final && tree.final_layout_changes(item.node) == entry->final_layout_changes))) {
        if (final_layout && final_request) {
            entry->has_final_request = true;
            entry->final_request = *final_request;
        }
        return entry->layout;
    }
    const std::uint64_t before = entry->epoch;
    const LayoutOutput out = host.layout_child(item.node, input, nullptr);
    // A final layout is kept while it is the one the child's cache holds: it is as it returns, since only a
    // host whose `layout_child` is `layout_through_cache` lets records be kept, and that answers a final
    // layout from the cache's final slot or stores it there before it returns.
    if (still_holds(*entry, tree, before)) {
        entry->has_layout = true;
        entry->layout_final = final_layout;
        entry->final_layout_changes = tree.final_layout_changes(item.node);
        entry->layout_key = key;
        entry->layout = out;
        entry->has_final_request = final_layout && final_request;
        if (entry->has_final_request) entry->final_request = *final_request;
    }
    return out;
}

// An item's final layout (`layout_item` of the request `r` gives). Where the container's record holds the
// item's final layout of the same request, still the one the child's cache holds, the request is not even
// packed.
LayoutOutput final_layout_of_item(LayoutHost& host, const FlexItem& item, const FinalRequest& r) {
    ItemEntry* const entry = item.entry;
    if (!entry) return host.layout_child(item.node, r.input(), nullptr);
    const bool final_layout = !host.measuring();
    Tree& tree = host.tree();
    if (final_layout) {
        check_entry(*entry, tree);
        if (entry->has_final_request && entry->final_request == r && entry->layout_final &&
            tree.final_layout_changes(item.node) == entry->final_layout_changes) {
            return entry->layout;
        }
    }
    return layout_item(host, item, r.input(), &r);
}

ContainerDigest digest_of(const FlexContainer& container) {
    const FlexAxes& axes = container.axes;
    const std::uint32_t flags = static_cast<std::uint32_t>(axes.row) |
                                static_cast<std::uint32_t>(axes.main_reverse) << 1 |
                                static_cast<std::uint32_t>(axes.wrap_reverse) << 2 |
                                static_cast<std::uint32_t>(axes.multi_line) << 3 |
                                static_cast<std::uint32_t>(container.available.width.kind) << 4 |
                                static_cast<std::uint32_t>(container.available.height.kind) << 6 |
                                static_cast<std::uint32_t>(container.inner.width.has_value()) << 8 |
                                static_cast<std::uint32_t>(container.inner.height.has_value()) << 9 |
                                static_cast<std::uint32_t>(container.percent_basis.width.has_value()) << 10 |
                                static_cast<std::uint32_t>(container.percent_basis.height.has_value()) << 11;
    return {{flags, Cache::word_of(container.available.width), Cache::word_of(container.available.height),
             Cache::word_of(container.inner.width), Cache::word_of(container.inner.height),
             Cache::word_of(container.percent_basis.width), Cache::word_of(container.percent_basis.height)}};
}

// The entry takes the style just resolved for its child, the steps it kept forgotten.
[[gnu::always_inline]] inline void keep_style(ItemEntry& entry, const ItemStyle& style, const Tree& tree,
                                              const FlexContainer& container) {
    entry.renew(tree.answers_epoch(entry.node));
    entry.checked = tree.answers_clock();
    entry.forget_steps();
    entry.has_style = true;
    entry.style_epoch = tree.style_epoch(entry.node);
    entry.uses_percentage_basis = tree.uses_percentage_basis(entry.node);
    entry.axes = container.axes;
    entry.align_items = container.align_items;
    entry.percent_basis = container.percent_basis;
    entry.style = style;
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
                   const FlexContainer& container, std::vector<FlexItem>& items,
                   std::vector<std::uint32_t>& matched, std::vector<NodeId>& absolute_children,
                   std::vector<NodeId>& hidden_children) {
    std::unique_ptr<FlexRecord>& record = kept.record();
    Tree& tree = host.tree();
    std::vector<ItemEntry>* old = record ? &record->entries : nullptr;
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
            ItemEntry& entry = (*old)[found];
            // The entry, in the container's own record, tells a container child, which is laid out below
            // this run and reads its slot and style; a leaf is answered from the first lines of its slot.
            if (entry.style.is_container && items.size() < kPrefetchedItems) tree.prefetch_for_layout(child);
            check_entry(entry, tree);
            if (entry.has_style && entry.style_epoch == tree.style_epoch(child) &&
                entry.axes.row == container.axes.row && entry.align_items == container.align_items &&
                (!entry.uses_percentage_basis || same_basis(entry.percent_basis, container.percent_basis))) {
                if (found == items.size()) ++reused_in_place;
                items.emplace_back(entry.style).entry = &entry;
                matched.push_back(found | kReused);
                continue;
            }
        }
        if (items.size() < kPrefetchedItems) tree.prefetch_for_layout(child);
        // A style kept with the child is of an item, and the child's style has not changed since.
        if (const ItemStyle* resolved = KeptItemStyle::find(tree, child, container)) {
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
            make_flex_item(item, host, child, s, container);
            if (!styles_kept_here) KeptItemStyle::keep(tree, child, container, item);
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
        std::vector<ItemEntry> entries(items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (matched[k] != kNone) entries[k] = (*old)[matched[k] & ~kReused];
        }
        if (!record) record = std::make_unique<FlexRecord>();
        record->entries = std::move(entries);
        record->steps.clear();
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        ItemEntry& entry = record->entries[k];
        FlexItem& item = items[k];
        item.entry = &entry;
        if (matched[k] != kNone && (matched[k] & kReused)) continue;
        if (matched[k] == kNone) {
            entry = ItemEntry{};
            entry.node = item.node;
        }
        keep_style(entry, item, tree, container);
    }
}

// An in-flow child of a container that keeps its last final layout (`KeptLine`) made an item again, in
// place, and its entry updated, as `collect_items` does.
void remake_item(LayoutHost& host, FlexItem& item, ItemEntry& entry, NodeId child, const BoxStyle& s,
                 const FlexContainer& container) {
    item = FlexItem{};
    make_flex_item(item, host, child, s, container);
    item.entry = &entry;
    keep_style(entry, item, host.tree(), container);
}

// Takes the items as the container's last final layout left them (`KeptLine`) into `items`, each changed
// child made an item again and marked in `fresh`, where that layout can stand in for collecting them: it was
// of the same request, and each changed child is still what it was then, an in-flow item, a hidden child
// (`hidden` gets those that stay hidden) or an absolutely positioned one (`absolute_changed`).
bool take_kept_items(LayoutHost& host, FlexRecord& record, const RequestKey& request,
                     const FlexContainer& container, std::span<const NodeId> children,
                     std::vector<FlexItem>& items, std::vector<std::uint8_t>& fresh,
                     std::vector<std::uint32_t>& changed_items, std::vector<NodeId>& hidden,
                     bool& absolute_changed) {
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
                    tree.style(change.child), container);
        if (!fresh[change.item]) changed_items.push_back(change.item);
        fresh[change.item] = 1;
    }
    line.changed.clear();
    return true;
}

void FlexMemory::keep_new_line(const LineLeft& left, std::vector<FlexItem>& items,
                               std::vector<FlexingItem>& flexing, std::span<const NodeId> children,
                               const std::vector<NodeId>& absolute_children) {
    if (!line_) return;
    line_->item_of_child.resize(children.size());
    std::uint32_t k = 0;
    std::size_t b = 0;
    for (std::size_t p = 0; p < children.size(); ++p) {
        std::uint32_t& kind = line_->item_of_child[p];
        if (k < items.size() && items[k].node == children[p]) {
            kind = k++;
        } else if (b < absolute_children.size() && absolute_children[b] == children[p]) {
            kind = kAbsoluteChild;
            ++b;
        } else {
            kind = kHiddenChild;
        }
    }
    line_->absolute_children = absolute_children;
    keep_line(left, items);
    line_->flexing.swap(flexing);
}

void FlexMemory::keep_line(const LineLeft& left, std::vector<FlexItem>& items) {
    if (!line_) return;
    KeptLine& line = *line_;
    line.valid = true;
    line.request = key_of(input_);
    line.detached_layouts = detached_layouts_;
    line.left = left;
    line.entries = kept_.record()->entries.data();
    line.changed.clear();
    items.swap(line.items);
}

}  // namespace box_layout::flexbox
