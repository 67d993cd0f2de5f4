#pragma once
// HTML for an insertion parsed away from the document (on another thread, while the document goes on
// being used), then inserted as `insert_html` would have: the parse is made against the design's theme
// and the kind of container the nodes go into as they stood, and it is used only while both still
// stand so; otherwise the text is parsed again at the insertion.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/document/parsed_node.h"
#include "design-core/import/import.h"
#include "design-core/ops/insert.h"
#include "design-core/style/theme.h"

namespace design_core::ops {

// What the inserted nodes become inside the container they go into: the target itself, or its parent
// when they go beside it; canvas roots are blocks.
import::Insertion insertion_into(const Document& doc, std::optional<NodeId> target, InsertMode mode);

struct ParsedInsertion {
    // What the parse was made against.
    Theme design_theme;
    import::Insertion into = import::Insertion::Flow;
    // Its result (`html::parse_html_in`), or the refusal of text over the element bound.
    std::optional<OpError> refusal;
    std::vector<ParsedNode> nodes;
    Theme theme;
    std::vector<std::string> left_out;
};

// Any thread: the design's theme and the container kind are taken as given.
ParsedInsertion parse_for_insertion(std::string_view html, Theme design_theme, import::Insertion into);

// As `insert_html` of the same text, with the parse made beforehand when the document's theme and the
// container kind are still those it was made against.
OpResult<std::vector<NodeId>> insert_parsed(Document& doc, std::optional<NodeId> target, InsertMode mode,
                                            std::string_view html, ParsedInsertion parsed, Point at,
                                            std::vector<std::string>* left_out = nullptr);

}  // namespace design_core::ops
