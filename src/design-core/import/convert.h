#pragma once
// The last stage of the HTML import: elements of the import tree, resolved on demand through the
// cascade, become parsed nodes: frames with children, text nodes with rich-text spans, images, vectors,
// or nothing. Runs of inline content become one text layer each (text_run.h), with their inline
// objects after it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design-core/document/parsed_node.h"
#include "design-core/import/cascade.h"
#include "design-core/import/dom.h"
#include "design-core/import/emit.h"
#include "design-core/import/pseudo.h"
#include "design-core/import/text_run.h"

namespace design_core::import {

// Whether the resolved `white-space` keeps white space as written.
bool white_space_preserves(const PropertyValues& values);

// The element followed by all its descendants, in document order.
std::vector<NodeIndex> descendants(const Dom& dom, NodeIndex element);

// The raw text of every text node below the element, in document order, nothing collapsed.
std::string text_of(const Dom& dom, NodeIndex element);

class Converter {
  public:
    // `keep_authored_inline`: elements the author made inline-block, inline-flex or inline-grid stay
    // inline objects (HTML inserted into an existing design). Whole-page imports are the cascade's.
    Converter(const Cascade& cascade, bool keep_authored_inline);

    bool page_import() const { return cascade_.page_import; }
    const Dom& dom() const { return dom_; }

    // The resolved values of the element (or its pseudo-element), computed under `parent` the first time
    // and shared afterwards, whatever parent later requests pass.
    std::shared_ptr<const Resolved> resolve(NodeIndex element, std::optional<PseudoElement> pseudo,
                                            const Inherit& parent);

    // The nodes of one element: none when it is dropped, several for `display: contents`. `blockify`:
    // the element is a flex or grid item, a table cell or a caption.
    std::vector<ParsedNode> element(NodeIndex element, const Inherit& parent, bool blockify, bool preserve);

    // The child list of an element from its block children and runs of inline content.
    std::vector<ParsedNode> children(NodeIndex element, const Resolved& own, std::string_view display,
                                     bool preserve);

    // ---- Inline formatting ----

    // The node can join its parent's inline run.
    bool inline_level(NodeIndex node, const Inherit& parent);
    // The side a line break clears, from its clear property or attribute.
    std::optional<std::string> clearing_break(NodeIndex node, const Inherit& parent);
    // The element becomes an inline object of the run.
    bool atomic_inline(NodeIndex element, const Inherit& parent);
    // The author made the element inline-block, inline-flex or inline-grid, and that is kept.
    bool authored_inline(NodeIndex element, const Resolved& values) const;
    // Appends the node's inline content to the run.
    void inline_into(NodeIndex node, const Inherit& parent, bool preserve, TextRun& run);

    // ---- Generated content ----

    Pseudo pseudo(NodeIndex element, PseudoElement which, const Resolved& own);
    // Adds inline generated text, with a span of its style, or an inline object to the run; other
    // outcomes are dropped.
    void pseudo_inline(NodeIndex element, PseudoElement which, const Resolved& own, bool preserve,
                       TextRun& run);

    // ---- Form controls and tables ----

    // The drawn content of a `textarea`, `select` or `input`, adding to its style; nothing for an input
    // that converts as an ordinary element.
    std::optional<ParsedContent> form_control(NodeIndex element, const Resolved& values, Style& style);
    // A table as one grid node; nothing when it converts as an ordinary element.
    std::optional<ParsedNode> table(NodeIndex element, const Resolved& values);

  private:
    // The content of a tag other than the form controls, `img` and `svg`, and its spans.
    void ordinary_content(NodeIndex element, const Resolved& own, std::string_view display, bool preserve,
                          ParsedNode& node);
    // Keeps the options of a select that shows `content` in its attributes.
    void keep_options(NodeIndex element, const ParsedContent& content, Attributes& attributes) const;
    // The display keyword of an element from its resolved values.
    std::string display(NodeIndex element, const Resolved& values) const;

    // Whether any rule could give the element's `pseudo`-element a declaration: a rule targeting it is
    // filed under one of the element's keys. Saves resolving the pseudo-elements of most elements.
    bool may_have(NodeIndex element, PseudoElement pseudo) const;

    const Cascade& cascade_;
    const Dom& dom_;
    // By pseudo-element (before, after, placeholder): the keys of the rules that target it.
    std::array<std::unordered_set<SelectorKey, SelectorKeyHash>, 3> pseudo_keys_;
    bool keep_authored_inline_;
    std::unordered_map<std::uint64_t, std::shared_ptr<const Resolved>> memo_;
    EmitMemo emitted_;  // the styles of elements and spans
    StyleAttributeMemo style_attributes_;
    std::vector<std::int8_t> inline_level_;  // by node: -1 not yet known, else the answer
};

}  // namespace design_core::import
