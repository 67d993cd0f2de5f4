#pragma once
// What one `::before` or `::after` of an element becomes in a design, which has no pseudo-elements:
// nothing, text that joins the element's inline run, an inline object of that run (an atomic inline, as a
// real inline-block element is), or a node of its own (css-content-3 §2).

#include <string>
#include <string_view>
#include <variant>

#include "design-core/document/parsed_node.h"
#include "design-core/import/dom.h"
#include "design-core/style/style.h"

namespace design_core::import {

struct Pseudo {
    struct None {};
    struct Inline {
        std::string text;
        Style style;
    };
    struct Node {
        ParsedNode node;  // a `span` named "::before" or "::after"
    };
    struct Object {
        ParsedNode node;  // a `span` named "::before" or "::after"
    };
    std::variant<None, Inline, Node, Object> outcome;

    bool is_node() const { return std::holds_alternative<Node>(outcome); }
};

// The text a `content` value generates for `element`: its strings (escapes read), attr() values and
// open and close quotes; counters, images and other keywords add nothing.
std::string content_text(std::string_view value, const DNode& element);

}  // namespace design_core::import
