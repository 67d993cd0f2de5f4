#pragma once
// The node store of one document: 64 shards, each a shared map from id to a shared node, both copied
// on write. A snapshot of the store is 64 pointer copies; writing one node after a snapshot copies the
// path to it in its shard (pointers, not nodes) and that one node.

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

#include "design-core/document/node.h"
#include "design-core/base/shared.h"

namespace design_core {

class Document;

class Nodes {
public:
    static constexpr std::size_t SHARDS = 64;

    // An empty store: 64 empty shards.
    Nodes();

    const Node* get(NodeId id) const;
    bool contains(NodeId id) const { return get(id) != nullptr; }
    std::size_t size() const { return count_; }

    // Every node, shard 0 to 63; the order within a shard is not part of the contract.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = const Node*;
        using reference = const Node&;

        const_iterator() = default;
        reference operator*() const;
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return shard_ == other.shard_ && chunk_ == other.chunk_ && entry_ == other.entry_;
        }

    private:
        friend class Nodes;
        const_iterator(const Nodes* nodes, std::size_t shard);
        void skip_empty();
        const Nodes* nodes_ = nullptr;
        std::size_t shard_ = SHARDS;
        std::size_t chunk_ = 0;
        std::size_t entry_ = 0;
    };
    const_iterator begin() const;
    const_iterator end() const;

    // The ids of the same walk as the iteration.
    std::vector<NodeId> keys() const;

    // Do both stores hold the same nodes, field by field (`version` included unless `ignore_versions`)?
    // Shards that both stores share are equal without looking inside.
    static bool same_contents(const Nodes& a, const Nodes& b, bool ignore_versions = false);

    // How many of the 64 shards this store shares with `other` (the same map, not copies).
    std::size_t shared_shards(const Nodes& other) const;

private:
    // Only the document writes: its create, node_mut and remove keep the tree and the change record.
    friend class Document;

    struct Entry {
        NodeId id;
        Shared<Node> node;
    };
    // A shard is an ordered map in two levels: shared chunks of at most CHUNK entries sorted by id,
    // none empty, the chunks in id order. Copying a shard for a write copies its chunk pointers and the
    // one chunk written, so the cost of an undo step does not grow with the document. Ids only grow,
    // so insertion nearly always appends.
    static constexpr std::size_t CHUNK = 64;
    using Chunk = std::vector<Entry>;
    using Shard = std::vector<Shared<Chunk>>;
    struct Place {
        std::size_t chunk;
        std::size_t entry;
    };
    static std::optional<Place> find(const Shard& shard, NodeId id);

    static std::size_t shard_of(NodeId id) { return static_cast<std::size_t>(id.value % SHARDS); }

    // The stored pointer to a node (to keep its state before a write); empty when missing.
    Shared<Node> shared(NodeId id) const;
    // Copy-on-write access: makes the shard and then the node unique.
    Node* get_mut(NodeId id);
    // Inserts or replaces the node under its own id.
    void insert(Node node);
    // Erases a node and gives it back; empty when missing.
    Shared<Node> erase(NodeId id);

    std::array<Shared<Shard>, SHARDS> shards_;
    std::size_t count_ = 0;
};

}  // namespace design_core
