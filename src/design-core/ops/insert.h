#pragma once
// Edit operations that insert, copy, remove and rearrange nodes. Every operation changes the document
// only through its own mutators, so each change is recorded for undo and the change record. None
// undoes its own partial work on failure: callers that need all or nothing take a checkpoint first.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/base/geometry.h"
#include "design-core/ops/error.h"
#include "design-core/document/parsed_node.h"
#include "design-core/style/theme.h"

namespace design_core::ops {

// Where inserted content goes relative to a target node.
struct InsertMode {
    enum class Value {
        Append,   // inside, after the last child: "append", "inside", "insert-children"
        Prepend,  // inside, before the first child: "prepend"
        Before,   // next to the target, before it: "before", "insert-before"
        After,    // next to the target, after it: "after", "insert-after"
        Replace,  // in the target's place; the target is removed: "replace"
    };
    using enum Value;

    Value value = Append;

    constexpr InsertMode() = default;
    constexpr InsertMode(Value v) : value(v) {}  // NOLINT: implicit, so `InsertMode m = InsertMode::After;`

    // The keywords match exactly: case-sensitive, no trimming.
    static std::optional<InsertMode> parse(std::string_view text);

    friend constexpr bool operator==(InsertMode a, InsertMode b) { return a.value == b.value; }
};

// A z-order step among siblings; index 0 is the back-most.
enum class Reorder { Forward, Backward, Front, Back };

// Does the node hold a list of children? Text, image and SVG nodes do not.
bool is_container(const Node& node);

// The top-most of the ids on the current page, in document order: ids that name no node, nodes of
// other pages, repeats and nodes whose ancestor is also listed drop out.
std::vector<NodeId> normalize_selection(const Document& doc, std::span<const NodeId> ids);

// Inserts parsed elements at a target (none: as canvas roots after the others, from `at`). Gives the
// new top-level ids in element order.
OpResult<std::vector<NodeId>> insert_nodes(Document& doc, std::optional<NodeId> target, InsertMode mode,
                                           std::span<const ParsedNode> nodes, Point at);
// As `insert_nodes`, after taking over the tokens and modes of `theme` that the document lacks; the
// inserted subtrees are then resolved against the document's theme and copied mains become instances.
OpResult<std::vector<NodeId>> insert_themed(Document& doc, std::optional<NodeId> target, InsertMode mode,
                                            std::span<const ParsedNode> nodes, const Theme& theme, Point at);

// The most element tags one insertion of HTML takes. An agent's call or a paste of more would hold the
// program for seconds and take hundreds of megabytes before a single layer showed.
inline constexpr std::size_t MAX_INSERTED_ELEMENTS = 50000;

// The refusal of text with more than MAX_INSERTED_ELEMENTS element tags ("<" and an ASCII letter, counted
// without parsing), which `insert_html` and every paste give; none for text within the bound.
std::optional<OpError> element_bound_refusal(std::string_view html);

// Parses `html` as HTML inserted into this design (its theme in force, authored inline blocks kept)
// and inserts the nodes with the tokens the text declares, as `insert_themed`. Text with more than
// MAX_INSERTED_ELEMENTS element tags is refused before it is parsed, the document unchanged. When
// `left_out` is given, it gets a sentence for each part of the text the design does not take (script,
// linked sheets: `html::parse_html_in`).
OpResult<std::vector<NodeId>> insert_html(Document& doc, std::optional<NodeId> target, InsertMode mode,
                                          std::string_view html, Point at,
                                          std::vector<std::string>* left_out = nullptr);

// Removes the selected nodes with their subtrees. Every id must name a node: otherwise nothing is
// removed and the error names the first that does not.
OpResult<Unit> delete_nodes(Document& doc, std::span<const NodeId> ids);

// Copies each selected node right after itself; canvas-root copies move by the offset, absolutely
// placed children by their px insets. Gives the copies in the order of the nodes they copy.
std::vector<NodeId> duplicate(Document& doc, std::span<const NodeId> ids, float dx, float dy);

// Copies a page after itself; gives the new page's index, nothing for an index beyond the pages.
std::optional<std::size_t> duplicate_page(Document& doc, std::size_t page);

// Moves the selected nodes under `parent` (none: to the canvas) from `index` on (none: appended). The
// i-th node that becomes a canvas root stands at (at.x, at.y + 20 i).
OpResult<Unit> move_nodes(Document& doc, std::span<const NodeId> ids, std::optional<NodeId> parent,
                          std::optional<std::size_t> index, Point at);

OpResult<Unit> reorder(Document& doc, NodeId id, Reorder direction);

// Sets the layer name, trimmed; a blank name clears it.
OpResult<Unit> rename(Document& doc, NodeId id, std::string_view name);

}  // namespace design_core::ops
