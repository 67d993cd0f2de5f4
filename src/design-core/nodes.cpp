/*
 * Stores nodes by id in a fixed array of shards, each a vector kept sorted by id. A lookup picks
 * the shard from the id and then searches it by halves. Shards and nodes sit behind shared
 * handles, and a write goes through `make_mut` first, so other holders keep their contents.
 * Comparison uses the same sharing to skip shards that are identical.
 */
#include "design-core/nodes.h"

#include <algorithm>

namespace design_core {

namespace {

// A missing id gives `end()`, not the place where it would go, which is why `insert` does its own
// search.
template <typename Entries>
auto find_entry(Entries& entries, NodeId id) {
    auto it = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const auto& entry, NodeId key) { return entry.id < key; });
    return (it != entries.end() && it->id == id) ? it : entries.end();
}

}  // namespace

Nodes::Nodes() {
    // Every slot gets a shard up front because the other methods dereference slots without a null
    // check.
    for (auto& shard : shards_) shard = Shared<Shard>::make();
}

const Node* Nodes::get(NodeId id) const {
    const Shard& shard = *shards_[shard_of(id)];
    auto it = find_entry(shard, id);
    return it == shard.end() ? nullptr : it->node.get();
}

Shared<Node> Nodes::shared(NodeId id) const {
    const Shard& shard = *shards_[shard_of(id)];
    auto it = find_entry(shard, id);
    return it == shard.end() ? Shared<Node>() : it->node;
}

Node* Nodes::get_mut(NodeId id) {
    Shared<Shard>& slot = shards_[shard_of(id)];
    // Searching before `make_mut` means a miss leaves the shard shared.
    if (find_entry(*slot, id) == slot->end()) return nullptr;
    Shard& shard = slot.make_mut();
    // Searched again, as `make_mut` may have put a copy in the slot. The caller must not change
    // the node's id, or the entry's key and order no longer match it.
    return &find_entry(shard, id)->node.make_mut();
}

void Nodes::insert(Node node) {
    // The id is read before `node` is moved from.
    NodeId id = node.id;
    Shard& shard = shards_[shard_of(id)].make_mut();
    auto it = std::lower_bound(shard.begin(), shard.end(), id,
                               [](const Entry& entry, NodeId key) { return entry.id < key; });
    // Replacing a node leaves `count_` as it is.
    if (it != shard.end() && it->id == id) {
        it->node = Shared<Node>::make(std::move(node));
        return;
    }
    shard.insert(it, Entry{id, Shared<Node>::make(std::move(node))});
    ++count_;
}

Shared<Node> Nodes::erase(NodeId id) {
    Shared<Shard>& slot = shards_[shard_of(id)];
    if (find_entry(*slot, id) == slot->end()) return {};
    Shard& shard = slot.make_mut();
    auto it = find_entry(shard, id);
    // The handle is taken out before its entry is erased, so the caller still gets the node.
    Shared<Node> node = std::move(it->node);
    shard.erase(it);
    --count_;
    return node;
}

std::vector<NodeId> Nodes::keys() const {
    std::vector<NodeId> ids;
    ids.reserve(count_);
    for (const auto& shard : shards_) {
        // Ids ascend within a shard, but the shards simply follow one another.
        for (const Entry& entry : *shard) ids.push_back(entry.id);
    }
    return ids;
}

bool Nodes::same_contents(const Nodes& a, const Nodes& b) {
    if (a.count_ != b.count_) return false;
    for (std::size_t i = 0; i < SHARDS; ++i) {
        if (a.shards_[i].same(b.shards_[i])) continue;
        const Shard& left = *a.shards_[i];
        const Shard& right = *b.shards_[i];
        // Ids are unique within a shard, so equal sizes plus every left id found in `b` prove the
        // same set of ids.
        if (left.size() != right.size()) return false;
        for (const Entry& entry : left) {
            const Node* other = b.get(entry.id);
            if (!other) return false;
            // Two handles to one node skip the deep comparison.
            if (other != entry.node.get() && !(*other == *entry.node)) return false;
        }
    }
    return true;
}

std::size_t Nodes::shared_shards(const Nodes& other) const {
    std::size_t shared = 0;
    for (std::size_t i = 0; i < SHARDS; ++i) shared += shards_[i].same(other.shards_[i]) ? 1 : 0;
    return shared;
}

Nodes::const_iterator::const_iterator(const Nodes* nodes, std::size_t shard, std::size_t entry)
    : nodes_(nodes), shard_(shard), entry_(entry) {
    // With no nodes at all, this carries `begin()` to the same position as `end()`.
    skip_empty();
}

void Nodes::const_iterator::skip_empty() {
    while (shard_ < SHARDS && entry_ >= nodes_->shards_[shard_]->size()) {
        ++shard_;
        entry_ = 0;
    }
}

const Node& Nodes::const_iterator::operator*() const { return *(*nodes_->shards_[shard_])[entry_].node; }

Nodes::const_iterator& Nodes::const_iterator::operator++() {
    ++entry_;
    skip_empty();
    return *this;
}

Nodes::const_iterator Nodes::begin() const { return const_iterator(this, 0, 0); }
Nodes::const_iterator Nodes::end() const { return const_iterator(this, SHARDS, 0); }

}  // namespace design_core
