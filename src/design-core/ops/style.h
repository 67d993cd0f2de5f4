#pragma once
// Edit operations on styles and texts: writing declarations for a person or an agent, reading a text
// property across rich-text spans, baking inherited text styles onto a node, and replacing a text while
// its spans stay on the right characters.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/ops/error.h"
#include "design-core/style/style.h"

namespace design_core::ops {

// The text properties a node receives from its ancestors.
inline constexpr std::array<std::string_view, 11> INHERITED_TEXT_PROPERTIES = {
    "color",       "font-size",   "font-style",  "text-align",     "visibility",     "font-family",
    "font-weight", "line-height", "white-space", "letter-spacing", "text-transform",
};

// What the spans of a text node say about one property.
struct SpanValue {
    enum class Kind {
        Unset,    // not a text node, or no non-empty span sets it: the node's own style decides
        Uniform,  // every setting span agrees and together they cover every non-space character
        Mixed,    // spans disagree, or some non-space character is not covered
    };
    Kind kind = Kind::Unset;
    std::string value;                 // Uniform only
    std::optional<std::string> token;  // Uniform only: the one token every setting span is bound to

    bool operator==(const SpanValue&) const = default;
};

// Writes the declarations in order. A var() value is resolved against the theme in the node's mode
// and linked to its text; custom properties keep their text. Gives the warnings in order: a token the
// theme lacks, a value kept only for export, a value refused because it could end its declaration.
// Setting a text style clears it from every span first, so it applies to the whole text.
OpResult<std::vector<std::string>> set_styles(
    Document& doc, NodeId id, const std::vector<std::pair<std::string, std::string>>& declarations);

// Is the (normalised) name one of the text-style properties that spans can carry?
bool is_text_style(std::string_view name);

SpanValue span_value(const Node& node, std::string_view property);

// The inherited text properties the node receives: for each, the declaration of the nearest ancestor
// that declares it itself. The node's own style is not read.
Style inherited_style(const Document& doc, NodeId id);

// Stores on the node every inherited declaration that its own style lacks.
void bake_inherited(Document& doc, NodeId id);

// Replaces the text of a text node (an empty frame becomes one), remapping spans over the change.
OpResult<Unit> set_text(Document& doc, NodeId id, std::string_view text);

}  // namespace design_core::ops
