/*
 * Keeps nodes in shards picked by id modulo 64, each a list of sorted chunks behind shared
 * pointers. A lookup goes from shard to chunk to entry with two binary searches. Writes follow the
 * same path but make each level unique before changing it, so another store sharing those pieces
 * keeps its old state. Insertion and removal also keep two rules the searches and the iterator
 * rest on: no chunk is empty, and ids rise within and across chunks.
 */
#include "design-core/document/nodes.h"

#include <algorithm>

namespace design_core {

namespace {

template <typename Entries>
auto entry_at_or_after(Entries& entries, NodeId id) {
    return std::lower_bound(entries.begin(), entries.end(), id,
                            [](const auto& entry, NodeId key) { return entry.id < key; });
}

// The first chunk whose last id is not below `id`; the chunk count when there is none.
template <typename Shard>
std::size_t chunk_for(const Shard& shard, NodeId id) {
    // Reads the last entry of a chunk without a check, so an empty chunk must never stay in a
    // shard. With chunks ending at ids 130 and 258, id 194 gives chunk 1 and id 322 gives 2, the
    // chunk count.
    auto it = std::lower_bound(shard.begin(), shard.end(), id,
                               [](const auto& chunk, NodeId key) { return chunk->back().id < key; });
    return static_cast<std::size_t>(it - shard.begin());
}

}  // namespace

Nodes::Nodes() {
    // Reads dereference the shard pointer unchecked, so even a shard without nodes needs an object
    // behind it.
    for (auto& shard : shards_) shard = Shared<Shard>::make();
}

std::optional<Nodes::Place> Nodes::find(const Shard& shard, NodeId id) {
    const std::size_t c = chunk_for(shard, id);
    if (c == shard.size()) return std::nullopt;
    const Chunk& chunk = *shard[c];
    auto it = entry_at_or_after(chunk, id);
    // The search stops at the next higher id when `id` is missing, hence the equality test.
    if (it == chunk.end() || it->id != id) return std::nullopt;
    return Place{c, static_cast<std::size_t>(it - chunk.begin())};
}

const Node* Nodes::get(NodeId id) const {
    const Shard& shard = *shards_[shard_of(id)];
    auto place = find(shard, id);
    return place ? (*shard[place->chunk])[place->entry].node.get() : nullptr;
}

Shared<Node> Nodes::shared(NodeId id) const {
    const Shard& shard = *shards_[shard_of(id)];
    auto place = find(shard, id);
    return place ? (*shard[place->chunk])[place->entry].node : Shared<Node>();
}

Node* Nodes::get_mut(NodeId id) {
    Shared<Shard>& slot = shards_[shard_of(id)];
    // Looking up first means a missing id copies nothing. The place holds indexes, not pointers,
    // so it still fits after the shard or chunk has been replaced by its own copy.
    auto place = find(*slot, id);
    if (!place) return nullptr;
    Chunk& chunk = slot.make_mut()[place->chunk].make_mut();
    return &chunk[place->entry].node.make_mut();
}

void Nodes::insert(Node node) {
    // Read before the node is moved from below.
    const NodeId id = node.id;
    Shard& shard = shards_[shard_of(id)].make_mut();
    Entry entry{id, Shared<Node>::make(std::move(node))};
    if (shard.empty()) {
        shard.push_back(Shared<Chunk>::make(1, std::move(entry)));
        ++count_;
        return;
    }
    // An id above all stored ones gives the chunk count; the clamp sends it to the last chunk,
    // where it is appended.
    const std::size_t c = std::min(chunk_for(shard, id), shard.size() - 1);
    Chunk& chunk = shard[c].make_mut();
    auto it = entry_at_or_after(chunk, id);
    // Replacing a node leaves the count as it is.
    if (it != chunk.end() && it->id == id) {
        it->node = std::move(entry.node);
        return;
    }
    ++count_;
    if (chunk.size() < CHUNK) {
        chunk.insert(it, std::move(entry));
        return;
    }
    // A full chunk: appending past the end of the shard starts a new chunk, anything else splits it.
    const auto pos = static_cast<std::size_t>(it - chunk.begin());
    if (c + 1 == shard.size() && pos == chunk.size()) {
        shard.push_back(Shared<Chunk>::make(1, std::move(entry)));
        return;
    }
    // Entries 32 to 63 move to a new right chunk. Position 32 still goes to the end of the left
    // one, giving 33 and 32 entries; position 40 becomes position 8 on the right.
    const std::size_t half = CHUNK / 2;
    Chunk right(std::make_move_iterator(chunk.begin() + half), std::make_move_iterator(chunk.end()));
    chunk.resize(half);
    if (pos <= half) {
        chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(pos), std::move(entry));
    } else {
        right.insert(right.begin() + static_cast<std::ptrdiff_t>(pos - half), std::move(entry));
    }
    // The right half must directly follow the left one to keep the chunks in id order.
    shard.insert(shard.begin() + static_cast<std::ptrdiff_t>(c + 1), Shared<Chunk>::make(std::move(right)));
}

Shared<Node> Nodes::erase(NodeId id) {
    Shared<Shard>& slot = shards_[shard_of(id)];
    auto place = find(*slot, id);
    if (!place) return {};
    Shard& shard = slot.make_mut();
    Chunk& chunk = shard[place->chunk].make_mut();
    Shared<Node> node = std::move(chunk[place->entry].node);
    chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(place->entry));
    // An emptied chunk has to go, since the chunk search reads the last entry of each chunk it
    // probes.
    if (chunk.empty()) shard.erase(shard.begin() + static_cast<std::ptrdiff_t>(place->chunk));
    --count_;
    return node;
}

std::vector<NodeId> Nodes::keys() const {
    std::vector<NodeId> ids;
    ids.reserve(count_);
    for (const Node& node : *this) ids.push_back(node.id);
    return ids;
}

bool Nodes::same_contents(const Nodes& a, const Nodes& b, bool ignore_versions) {
    if (a.count_ != b.count_) return false;
    for (std::size_t i = 0; i < SHARDS; ++i) {
        if (a.shards_[i].same(b.shards_[i])) continue;
        // Both shards are in id order: walk them side by side.
        const Shard& left = *a.shards_[i];
        const Shard& right = *b.shards_[i];
        // Each side has its own chunk and entry cursor, because equal contents may be cut into
        // chunks differently after different inserts and erases.
        std::size_t lc = 0, le = 0, rc = 0, re = 0;
        while (lc < left.size() && rc < right.size()) {
            // A shared chunk can be skipped whole only when both cursors stand at its start.
            if (le == 0 && re == 0 && left[lc].same(right[rc])) {
                ++lc;
                ++rc;
                continue;
            }
            const Entry& x = (*left[lc])[le];
            const Entry& y = (*right[rc])[re];
            if (x.id != y.id) return false;
            if (!x.node.same(y.node) && !(*x.node == *y.node)) {
                // With equal versions the difference lies in another field, so no copy is needed
                // to say no. Otherwise a copy of the left node takes the right one's version and
                // is compared again.
                if (!ignore_versions || x.node->version == y.node->version) return false;
                Node stamped = *x.node;
                stamped.version = y.node->version;
                if (!(stamped == *y.node)) return false;
            }
            if (++le == left[lc]->size()) {
                ++lc;
                le = 0;
            }
            if (++re == right[rc]->size()) {
                ++rc;
                re = 0;
            }
        }
        if (lc != left.size() || rc != right.size()) return false;
    }
    return true;
}

std::size_t Nodes::shared_shards(const Nodes& other) const {
    std::size_t shared = 0;
    for (std::size_t i = 0; i < SHARDS; ++i) shared += shards_[i].same(other.shards_[i]) ? 1 : 0;
    return shared;
}

Nodes::const_iterator::const_iterator(const Nodes* nodes, std::size_t shard) : nodes_(nodes), shard_(shard) {
    skip_empty();
}

void Nodes::const_iterator::skip_empty() {
    // The shard bound is tested first, so the end position reads no shard. Resetting chunk and
    // entry makes a finished walk equal to end().
    while (shard_ < SHARDS && chunk_ >= nodes_->shards_[shard_]->size()) {
        ++shard_;
        chunk_ = 0;
        entry_ = 0;
    }
}

const Node& Nodes::const_iterator::operator*() const {
    return *(*(*nodes_->shards_[shard_])[chunk_])[entry_].node;
}

Nodes::const_iterator& Nodes::const_iterator::operator++() {
    const Shard& shard = *nodes_->shards_[shard_];
    if (++entry_ == shard[chunk_]->size()) {
        ++chunk_;
        entry_ = 0;
        skip_empty();
    }
    return *this;
}

Nodes::const_iterator Nodes::begin() const { return const_iterator(this, 0); }
Nodes::const_iterator Nodes::end() const { return const_iterator(this, SHARDS); }

}  // namespace design_core
