#pragma once
// Mirroring of the document into the platform tree: one platform node per laid-out document node, with
// its box-layout style, a leaf context for texts and replaced content, and a child list in CSS `order`
// in which absolutely positioned boxes hang under their containing blocks and the siblings a text embeds
// as inline objects are out of flow.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "box-layout/host.h"
#include "box-layout/tree.h"
#include "design-core/base/shared.h"
#include "design-core/compute/computed.h"
#include "design-core/text/shaper.h"

namespace design_core {

// How an inline object sits on its text's baseline (css-inline-3 §4.2 vertical-align).
enum class ObjectAlign : std::uint8_t {
    Baseline = 0,  // its baseline on the line's baseline
    Shift = 1,     // lowered by the value
    Middle = 2,    // its middle half the value (the text's x-height) above the baseline
    Top = 3,       // its top the value (the text's ascent) above the baseline
    Bottom = 4,    // its bottom the value (the text's descent) below the baseline
    LineTop = 5,     // its top on the line box's top
    LineBottom = 6,  // its bottom on the line box's bottom
};

// One inline object of a text leaf: the object's segment in the leaf, its platform node and its
// vertical alignment.
struct InlineObject {
    std::size_t segment = 0;
    box_layout::NodeId node;
    ObjectAlign align = ObjectAlign::Baseline;
    float value = 0;

    bool operator==(const InlineObject&) const = default;
};

struct TextLeaf;
class Document;

// The context of a leaf's platform node: a text leaf, or the natural size of replaced content (images,
// vector graphics) as the application last reported it.
class Leaf final : public box_layout::NodeContext {
  public:
    static std::unique_ptr<Leaf> text(TextLeaf leaf);
    static std::unique_ptr<Leaf> replaced(std::optional<NaturalSize> size);
    ~Leaf() override;

    // The text leaf, or null for replaced content.
    TextLeaf* text_leaf() const { return text_.get(); }
    bool is_replaced() const { return !text_; }
    const std::optional<NaturalSize>& natural_size() const { return natural_size_; }

  private:
    Leaf() = default;
    std::unique_ptr<TextLeaf> text_;  // behind a pointer: the text leaf's header reads this one's records
    std::optional<NaturalSize> natural_size_;
};

// The leaf context of a platform node, or null.
Leaf* leaf_of(box_layout::Tree& tree, box_layout::NodeId node);

// What a node's computed style reads from outside the node; a change of any field recomputes it.
struct ParentKey {
    Inherited inherited;
    FlexDirection parent_direction = FlexDirection::Row;
    Display parent_display = Display::Block;
    Align parent_align_items = Align::Normal;
    Align parent_justify_items = Align::Normal;

    // The key a node's computed style gives its children.
    static ParentKey of(const Computed& parent);
    // The key of a canvas root: it inherits as the root element's children do, the root's font size
    // included.
    static ParentKey root(std::string_view default_family, float root_font_size = 16);
    ParentContext context() const;
    bool operator==(const ParentKey& o) const = default;
};

// One laid-out document node.
struct Entry {
    std::optional<NodeId> layout_parent;  // whose platform node lists this one's; none for canvas roots
    std::vector<box_layout::NodeId> platform_children;  // as last given to the platform
    ParentKey key;
    Shared<Computed> computed;
    box_layout::NodeId platform_node;
    std::uint64_t version = 0;  // the node's edit version at the last recomputation; 0 after invalidation
    NodeId root;                // the canvas root under which the node was last visited
};

// The stand-ins of the absolutely positioned boxes that hang under a containing block beyond their parent.
// A stand-in is a platform node with the box's style in the parent's platform child list, where the
// parent's formatting context gives it the static position the box takes from the parent's flow
// (`box_layout::LayoutHost::is_static_position_stand_in`); it is never laid out itself.
struct StandIns {
    struct Pair {
        box_layout::NodeId box;
        box_layout::NodeId stand_in;
    };
    std::unordered_map<NodeId, Pair> of_node;                     // by the box's document node
    std::unordered_map<std::uint64_t, box_layout::NodeId> of_box;  // by the box's `platform_key`
    std::unordered_set<std::uint64_t> keys;                        // the stand-ins' `platform_key`s
    // By stand-in key: the static position its parent gave it, in the parent's border-box coordinates.
    std::unordered_map<std::uint64_t, box_layout::StaticPosition> given;
    // By box key: the static position the box was last placed from, in its containing block's coordinates.
    std::unordered_map<std::uint64_t, box_layout::StaticPosition> used;

    // The box's stand-in, made with `style` when it has none; a changed style replaces the stand-in's.
    box_layout::NodeId ensure(box_layout::Tree& tree, NodeId node, box_layout::NodeId box,
                              const box_layout::BoxStyle& style);
    // Removes the node's stand-in, if it has one, and marks its former parent dirty.
    void remove(box_layout::Tree& tree, NodeId node);
    // The static position the box's stand-in was given, in the border-box coordinates of the box's platform
    // parent (its containing block): nothing without a stand-in, a given position, or a path of platform
    // parents from the stand-in to the containing block.
    std::optional<box_layout::StaticPosition> in_containing_block(const box_layout::Tree& tree,
                                                                  box_layout::NodeId box) const;
};

// The engine state the mirroring reads and writes.
struct MirrorState {
    box_layout::Tree& tree;
    std::unordered_map<NodeId, Entry>& entries;
    std::unordered_map<NodeId, std::optional<NaturalSize>>& natural_sizes;
    std::unordered_map<std::uint64_t, NodeId>& node_of;  // by `platform_key`
    std::unordered_map<NodeId, std::pair<NodeId, std::size_t>>& inline_owners;
    StandIns& stand_ins;
    const StyleEnv& env;
};

inline std::uint64_t platform_key(box_layout::NodeId node) {
    return (std::uint64_t{node.generation} << 32) | node.index;
}

// What one mirroring did.
struct MirrorResult {
    std::unordered_set<NodeId> visited;
    std::vector<NodeId> visit_order;
    std::vector<NodeId> recomputed;  // in visit order
    // Of `mirror_changes`: whether the changes needed nothing but recomputations, and the styles the
    // recomputed nodes had before, in the order of `recomputed` (none for a node that had no entry).
    bool complete = true;
    std::vector<Shared<Computed>> replaced_styles;
};

// Walks every node of every dirty root (depth first, document order), recomputes the nodes whose inputs
// changed, keeps their platform nodes and text leaves in step, then lays out inline objects, gives a
// node that stopped being one its computed style back, rebuilds the platform child lists and detaches
// the dirty roots.
MirrorResult mirror_roots(MirrorState state, const Document& doc, TextShaper& shaper, ReplacedSizes& replaced,
                          std::span<const NodeId> dirty_roots, const ParentKey& root_key);

// Recomputes the changed nodes (edits of existing nodes that left the tree's shape alone) and, where their
// new styles change what their children inherit, the descendants that inherit it. Not `complete` when a
// new style changes more than a node's own platform style and leaf; the whole walk of its root then
// finishes the work.
//
// `relisted`: laid-out nodes whose child lists changed, mirrored first: each child new to its list is walked
// whole with the parent's key (a new one gets its entry), then each list is given to the platform. Not
// `complete` when a walked node is out of flow or floated, stands in for one, or takes part in inline
// objects, or a changed list holds such a node.
MirrorResult mirror_changes(MirrorState state, const Document& doc, TextShaper& shaper, ReplacedSizes& replaced,
                            std::vector<NodeId> changed, std::vector<NodeId> relisted = {});

// The vertical alignment of an inline object from its `vertical-align` value in a text of style `text`.
std::pair<ObjectAlign, float> object_alignment(std::optional<std::string_view> vertical_align,
                                               const TextStyle& text, const FontMetrics& metrics,
                                               const StyleEnv& env);

}  // namespace design_core
