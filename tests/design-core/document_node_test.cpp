// Node ids, labels and the copy-on-write node store.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "design-core/document/document.h"

namespace design_core {
namespace {

// The accepted rows share one shape: surrounding whitespace is dropped, Unicode spaces included,
// then come at most one lowercase n, at most one plus sign, and decimal digits up to the end. A
// space after the n or between digits, a minus sign or a trailing letter refuses the text.
TEST(NodeId, ParseTable) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> id;
    };
    // The largest 64-bit value must parse, and the value one above it must be refused instead of
    // wrapping round to 0. The row of nines has the same 20 digits as the largest value, so
    // counting digits would not be enough.
    const Case cases[] = {
        {"n42", 42},
        {" 42 ", 42},
        {"n+42", 42},
        {"+42", 42},
        {"\u00a0n7\u2003", 7},
        {"n0", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"n", std::nullopt},
        {"n-1", std::nullopt},
        {"-1", std::nullopt},
        {"+", std::nullopt},
        {"n+", std::nullopt},
        {"++4", std::nullopt},
        {"N42", std::nullopt},
        {"n 42", std::nullopt},
        {"n4 2", std::nullopt},
        {"nn4", std::nullopt},
        {"4a", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<NodeId> parsed = NodeId::parse(c.text);
        if (c.id) {
            ASSERT_TRUE(parsed.has_value()) << c.text;
            EXPECT_EQ(parsed->value, *c.id) << c.text;
        } else {
            EXPECT_FALSE(parsed.has_value()) << c.text;
        }
    }
}

TEST(NodeId, WrittenFormReadsBack) {
    EXPECT_EQ(NodeId{42}.to_string(), "n42");
    EXPECT_EQ(NodeId{18446744073709551615ull}.to_string(), "n18446744073709551615");
    EXPECT_EQ(NodeId::parse(NodeId{9}.to_string())->value, 9u);
}

Node text_node(std::string text) {
    Node node;
    node.tag = "p";
    node.content = Content::text(std::move(text));
    return node;
}

Node frame(std::string tag) {
    Node node;
    node.tag = std::move(tag);
    return node;
}

TEST(Node, DisplayNameTable) {
    struct Case {
        Node node;
        std::string label;
    };
    Node named = frame("div");
    named.name = "Hero";
    Node empty_name = frame("div");
    // An empty name still counts as a name: the label is then empty, where an unnamed div gives
    // Frame.
    empty_name.name = "";
    Node named_text = text_node("hello");
    named_text.name = "Title";
    Node image = frame("img");
    image.content = Content::image("a.png");
    Node vector = frame("svg");
    vector.content = Content::svg("<path d=\"M0 0\"/>");
    const std::string fifty(50, 'x');
    std::string multibyte;
    // U+00E9 takes two bytes in UTF-8, so these 45 characters are 90 bytes. The label must keep 40
    // characters, or 80 bytes; a cut at 40 bytes would leave 20.
    for (int i = 0; i < 45; ++i) multibyte += "\u00e9";
    std::string forty_multibyte;
    for (int i = 0; i < 40; ++i) forty_multibyte += "\u00e9";

    // A name wins over everything else. A text is then labelled by its first line, trimmed and cut
    // to 40 characters, or by Text when that line is blank, even if a later line has words; a lone
    // carriage return does not end the line. A frame goes by its tag, compared with case, and a
    // tag without a label of its own is shown as written.
    const Case cases[] = {
        {named, "Hero"},
        {empty_name, ""},
        {named_text, "Title"},
        {text_node("\n\nsecond"), "Text"},
        {text_node("  Hello world  \r\nsecond"), "Hello world"},
        {text_node("one\rtwo"), "one\rtwo"},
        {text_node("   "), "Text"},
        {text_node(""), "Text"},
        {text_node(fifty), std::string(40, 'x')},
        {text_node(multibyte), forty_multibyte},
        {image, "Image"},
        {vector, "Vector"},
        {frame("div"), "Frame"},
        {frame("button"), "Button"},
        {frame("header"), "Header"},
        {frame("nav"), "Nav"},
        {frame("article"), "Article"},
        {frame("span"), "span"},
        {frame("DIV"), "DIV"},
        {frame("p"), "p"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.node.display_name(), c.label) << c.node.tag;
}

TEST(Node, KindsAndAttributes) {
    EXPECT_STREQ(kind_name(Content::children().kind()), "Frame");
    EXPECT_STREQ(kind_name(Content::text("").kind()), "Text");
    EXPECT_STREQ(kind_name(Content::image("").kind()), "Image");
    EXPECT_STREQ(kind_name(Content::svg("").kind()), "Svg");
    Node node = frame("div");
    // The repeated key shows that the first match wins, giving 1 and not 3; the capital in Data-y
    // shows that keys are compared with case.
    node.attributes = {{"data-x", "1"}, {"Data-y", "2"}, {"data-x", "3"}};
    EXPECT_EQ(node.attr("data-x"), "1");
    EXPECT_EQ(node.attr("data-y"), std::nullopt);
    EXPECT_EQ(node.attr("Data-y"), "2");
}

}  // namespace
}  // namespace design_core
