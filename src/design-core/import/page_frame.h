#pragma once
// The frame that stands for the browser window of an imported page: as wide as the viewport, with the
// page's background and inherited text properties, holding the body's converted content; the body
// folds into it when it adds nothing but margins, paddings, a display and layout properties.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design-core/document/parsed_node.h"
#include "design-core/import/custom_properties.h"
#include "design-core/stylesheet/stylesheet.h"

namespace design_core::import {

// Ordered (property, value) pairs with unique names: the page's inherited text properties.
using InheritedList = std::vector<std::pair<std::string, std::string>>;

struct PageInput {
    PropertyValues root;          // the html element's resolved values
    PropertyValues body;          // the body's resolved values
    PropertyValues body_links;    // the body's links to design tokens, by property
    Attributes body_attributes;   // the body element's attributes, in order
    std::vector<ParsedNode> nodes;  // the top-level nodes before they are finished
    InheritedList inherited;
    std::optional<std::string> title;
    MediaEnv media;
    bool fit_content = false;
};

// The root element's computed font size in px, from its resolved values: a percentage, em, rem and the
// size keywords against the initial 16px; 16 without one or when it does not resolve to a positive size.
float root_font_size(const PropertyValues& root, const MediaEnv& media);

// The page frame: a `div` named after the page title ("Page" without one). It stands for the root
// element: its font size is the root's, in px.
ParsedNode page_node(PageInput input);

// Moves the body's margins, paddings, display and layout onto the frame style `frame`, given the body's
// style without its inherited properties; false, with `frame` unchanged, when the body cannot fold.
bool fold_body(Style& frame, const Style& body, const std::vector<ParsedNode>& nodes, float root_font_size,
               const MediaEnv& media);

}  // namespace design_core::import
