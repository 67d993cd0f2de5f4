#pragma once
// One HTML element of a design: its id, tag, layer name, inline style, attributes, content and
// rich-text spans, with the label the layers panel and the agent outlines show.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "design-core/style/style.h"

namespace design_core {

// A document-wide node identifier. Ids come from the document's counter starting at 1 and are never
// reused, not even after undo; 0 is never handed out.
struct NodeId {
    std::uint64_t value = 0;

    // Lenient reader for ids typed by users and agents: surrounding white space, an optional lower-case
    // "n" and an optional "+" before the decimal digits ("n42", " 42 ", "n+42").
    static std::optional<NodeId> parse(std::string_view text);

    // "n" followed by the decimal number: "n42".
    std::string to_string() const;

    auto operator<=>(const NodeId&) const = default;
};

// Attribute pairs in document order; names match exactly and the first of duplicates wins.
using Attributes = std::vector<std::pair<std::string, std::string>>;

// What is inside an element; the position of the variant is the node's kind.
enum class NodeKind { Frame, Text, Image, Svg };

// "Frame", "Text", "Image" or "Svg".
const char* kind_name(NodeKind kind);

struct Content {
    struct Children {
        std::vector<NodeId> ids;
        bool operator==(const Children&) const = default;
    };
    struct Text {
        std::string text;  // UTF-8
        bool operator==(const Text&) const = default;
    };
    struct Image {
        std::string src;
        bool operator==(const Image&) const = default;
    };
    struct Svg {
        std::string markup;  // the inner markup of an <svg> element
        bool operator==(const Svg&) const = default;
    };

    std::variant<Children, Text, Image, Svg> payload;

    Content() = default;
    Content(Children children) : payload(std::move(children)) {}
    Content(Text text) : payload(std::move(text)) {}
    Content(Image image) : payload(std::move(image)) {}
    Content(Svg svg) : payload(std::move(svg)) {}

    static Content children(std::vector<NodeId> ids = {}) { return Children{std::move(ids)}; }
    static Content text(std::string text) { return Text{std::move(text)}; }
    static Content image(std::string src) { return Image{std::move(src)}; }
    static Content svg(std::string markup) { return Svg{std::move(markup)}; }

    NodeKind kind() const { return static_cast<NodeKind>(payload.index()); }

    // The child list of a `Children` content; null for any other content.
    std::vector<NodeId>* child_ids() {
        auto* c = std::get_if<Children>(&payload);
        return c ? &c->ids : nullptr;
    }
    const std::vector<NodeId>* child_ids() const {
        auto* c = std::get_if<Children>(&payload);
        return c ? &c->ids : nullptr;
    }
    // The text of a `Text` content; null otherwise.
    const std::string* text_value() const {
        auto* t = std::get_if<Text>(&payload);
        return t ? &t->text : nullptr;
    }
    // The source of an `Image` content; null otherwise.
    const std::string* image_src() const {
        auto* i = std::get_if<Image>(&payload);
        return i ? &i->src : nullptr;
    }

    bool operator==(const Content&) const = default;
};

// One rich-text run over a text node's text: byte offsets on character boundaries, `end` one past the
// last byte.
struct Span {
    std::string tag;
    Attributes attributes;
    Style style;
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const Span&) const = default;
};

struct Node {
    std::string tag;
    std::optional<std::string> name;  // the layer name a user or agent gave
    Style style;
    Attributes attributes;
    Content content;
    std::vector<Span> spans;          // only on text content
    std::optional<NodeId> parent;     // absent for a canvas root and a detached node
    NodeId id;
    std::uint64_t version = 0;        // document version at the last write access
    bool hidden = false;
    bool locked = false;

    NodeKind kind() const { return content.kind(); }

    // The value of the first attribute named exactly `name`.
    std::optional<std::string_view> attr(std::string_view name) const;

    // The label of the layers panel, the agent outlines and component names.
    std::string display_name() const;

    bool operator==(const Node&) const = default;
};

}  // namespace design_core

template <>
struct std::hash<design_core::NodeId> {
    std::size_t operator()(design_core::NodeId id) const noexcept { return std::hash<std::uint64_t>{}(id.value); }
};
