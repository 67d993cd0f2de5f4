#pragma once
// Element trees as the HTML import makes them, and their insertion into a document: under a parent, or
// as canvas roots placed by the stored form's canvas attributes.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "design-core/style/style.h"

namespace design_core {

struct ParsedNode;

// What a parsed node holds; mirrors the document's `Content`.
struct ParsedContent {
    struct Children {
        std::vector<ParsedNode> nodes;
    };
    struct Text {
        std::string text;
    };
    struct Image {
        std::string src;
    };
    struct Vector {
        std::string markup;
    };
    std::variant<Children, Text, Image, Vector> payload;
};

struct ParsedNode {
    ParsedContent content;
    std::string tag;  // empty for a bare text run
    Style style;
    // The kept attributes, the stored form's data-canvas-x, data-canvas-y, data-page, data-hidden and
    // data-locked among them.
    Attributes attributes;
    std::vector<Span> spans;
    std::optional<std::string> name;  // the layer name

    static ParsedNode frame(std::string tag, std::vector<ParsedNode> children = {}) {
        return ParsedNode{
            ParsedContent{ParsedContent::Children{std::move(children)}}, std::move(tag), {}, {}, {}, {}};
    }
    static ParsedNode text(std::string tag, std::string text) {
        return ParsedNode{
            ParsedContent{ParsedContent::Text{std::move(text)}}, std::move(tag), {}, {}, {}, {}};
    }
};

// Builds one parsed node and its subtree as a detached node of the document: data-hidden and
// data-locked become the node's flags and leave its attributes. A descendant that would nest too deep
// is left out with its subtree.
NodeId build_parsed(Document& doc, const ParsedNode& parsed);

// On a stored page of several roots, a root's own position, left and top, which its place on the page
// replaces in its style; reading the page gives them back.
inline constexpr std::string_view OWN_PLACE_ATTRIBUTE = "data-own-place";

// Builds each parsed node and attaches it: under `parent` at index, index + 1, ... (appended without an
// index), or as canvas roots of the current page. The i-th root stands at (at.x, at.y + 40 i) unless
// its data-canvas-x and data-canvas-y both read as numbers; it then stands there and loses those
// attributes and data-page, and a root written as absolute also loses its position, top and left (and
// takes back those of its data-own-place).
// Gives the ids of the attached nodes, in order. A node (or descendant) the document refuses to attach
// (the parent is missing or holds no children, or the nesting grows too deep) is removed again and
// counted in `refused` when given.
std::vector<NodeId> insert_parsed(Document& doc, std::optional<NodeId> parent,
                                  std::optional<std::size_t> index, Point at,
                                  std::span<const ParsedNode> nodes, std::size_t* refused = nullptr);

}  // namespace design_core
