// Style and text edit operations: writing declarations with tokens and warnings, span values, baking
// inherited text styles, and remapping rich-text spans when a text changes.

#include <gtest/gtest.h>

#include "design-core/ops/style.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using ops::SpanValue;
using testing::add_frame;
using testing::add_text;

// Offsets count bytes of the text, not characters, and the end is exclusive: 0 to 5 covers
// "Hello". Without css the span has a range but no declarations.
Span span_over(std::size_t start, std::size_t end, const char* css = "") {
    Span span;
    span.tag = "span";
    span.start = start;
    span.end = end;
    span.style = Style::parse(css);
    return span;
}

// The mode comes from the nearest data-theme on the node or above it, so the text inside the dark
// frame resolves to #00FF00 and the frame outside it to the base #FF0000. The style holds both the
// resolved value and the reference.
TEST(SetStyles, ResolvesTokensInTheNodesMode) {
    Document doc;
    Theme theme;
    theme.set("--brand", "#FF0000");
    theme.set_in_mode("dark", "--brand", "#00FF00");
    doc.set_theme(theme);
    NodeId frame = add_frame(doc);
    doc.node_mut(frame)->attributes = {{"data-theme", "dark"}};
    NodeId text = add_text(doc, frame, "Hi");
    NodeId plain = add_frame(doc);

    auto warnings = ops::set_styles(doc, text, {{"color", "var(--brand)"}});
    ASSERT_TRUE(warnings.ok());
    EXPECT_TRUE(warnings->empty());
    EXPECT_EQ(doc.get(text)->style.get("color"), "#00FF00");
    EXPECT_EQ(doc.get(text)->style.token("color"), "var(--brand)");

    ASSERT_TRUE(ops::set_styles(doc, plain, {{"color", "var(--brand)"}}).ok());
    EXPECT_EQ(doc.get(plain)->style.get("color"), "#FF0000");
}

TEST(SetStyles, WarningsInOrder) {
    Document doc;
    Theme theme;
    theme.set("--brand", "#FF0000");
    doc.set_theme(theme);
    // One node goes through all the cases in turn. The rejected width is expected to read 10px
    // because the case before it stored that value, so the order of the cases matters.
    NodeId n = add_frame(doc);
    struct Case {
        std::vector<std::pair<std::string, std::string>> declarations;
        std::vector<std::string> warnings;
        const char* property;
        // This is the value found on the node after the call, not necessarily the one passed in: a
        // warning can mean the value was kept as written or not stored at all, and names and
        // colours are normalised first.
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {{{"color", "var(--missing)"}},
         {"`var(--missing)` names a token the theme does not define",
          "`color: var(--missing)` is preserved for export but not rendered"},
         "color",
         "var(--missing)"},
        {{{"--accent", "var(--brand)"}},
         {"`--accent: var(--brand)` is preserved for export but not rendered"},
         "--accent",
         "var(--brand)"},
        {{{"cursor", "pointer"}, {"filter", "blur(2px)"}},
         {"`cursor: pointer` is preserved for export but not rendered"},
         "filter",
         "blur(2px)"},
        {{{"width", "10px"}, {"height", "3px"}}, {}, "width", "10px"},
        {{{"width", "12px; color: red"}},
         {"`width: 12px; color: red` was not stored: it could end the declaration it is written into"},
         "width",
         "10px"},
        {{{"backgroundColor", "#000"}}, {}, "background-color", "#000000"},
    };
    for (const Case& c : cases) {
        auto warnings = ops::set_styles(doc, n, c.declarations);
        ASSERT_TRUE(warnings.ok());
        // The whole list is compared, so order counts: an unknown token is reported before the
        // note that the declaration is not rendered.
        EXPECT_EQ(*warnings, c.warnings) << c.declarations[0].first;
        EXPECT_EQ(doc.get(n)->style.get(c.property), c.stored) << c.property;
    }
    EXPECT_EQ(ops::set_styles(doc, NodeId{99}, {{"width", "1px"}}).error().message, "no node with id n99");
}

// A span's own value would override the node's, so setting a text style on the whole layer removes
// that property from its spans. The property name is converted first, which is how fontWeight
// clears font-weight.
TEST(SetStyles, TextStylesClearTheSpans) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId text = add_text(doc, root, "Hello world");
    doc.node_mut(text)->spans = {span_over(0, 5, "font-weight: 700; color: #FF0000; font-size: 12px"),
                                 span_over(6, 11, "font-family: serif; font-style: italic; line-height: 2")};
    ASSERT_TRUE(ops::set_styles(doc, text, {{"fontWeight", "400"}}).ok());
    EXPECT_EQ(doc.get(text)->spans[0].style.to_css(), "color: #FF0000; font-size: 12px");

    // The shorthand clears every longhand it sets, including line-height, which this value does
    // not mention. The first span loses font-size and keeps its colour; the second loses all three
    // declarations.
    ASSERT_TRUE(ops::set_styles(doc, text, {{"font", "italic 14px serif"}}).ok());
    EXPECT_EQ(doc.get(text)->spans[0].style.to_css(), "color: #FF0000");
    EXPECT_EQ(doc.get(text)->spans[1].style.to_css(), "");
    ASSERT_EQ(doc.get(text)->spans.size(), 2u) << "spans stay; only their styles change";

    // Not a text style: the spans keep it.
    doc.node_mut(text)->spans[0].style.set("opacity", "0.5");
    ASSERT_TRUE(ops::set_styles(doc, text, {{"opacity", "1"}}).ok());
    EXPECT_EQ(doc.get(text)->spans[0].style.get("opacity"), "0.5");
}

// Names must already be in their hyphenated form, because nothing is converted or trimmed here.
// text-align is not among them, although it is passed down by inherited_style.
TEST(IsTextStyle, ExactNames) {
    EXPECT_TRUE(ops::is_text_style("font"));
    EXPECT_TRUE(ops::is_text_style("text-decoration-thickness"));
    EXPECT_FALSE(ops::is_text_style("fontSize"));
    EXPECT_FALSE(ops::is_text_style("text-align"));
    EXPECT_FALSE(ops::is_text_style(" color"));
}

// The text has 11 bytes. A property that no span sets is Unset; one set on part of the text, or
// with differing values, is Mixed. In the third case byte 5, the space between the words, is
// uncovered and the result is still Uniform. Empty spans have no say, and overlaps may agree.
TEST(SpanValue, CoverageAndAgreement) {
    struct Case {
        std::vector<Span> spans;
        SpanValue want;
    };
    const SpanValue red{SpanValue::Kind::Uniform, "#FF0000", std::nullopt};
    const SpanValue mixed{SpanValue::Kind::Mixed, {}, {}};
    const Case cases[] = {
        {{span_over(0, 5, "color: red")}, mixed},
        {{span_over(0, 11, "color: red")}, red},
        {{span_over(6, 11, "color: red"), span_over(0, 5, "color: red")}, red},
        {{span_over(0, 5, "color: red"), span_over(6, 11, "color: blue")}, mixed},
        {{span_over(0, 5, "font-weight: 700")}, {}},
        {{span_over(3, 3, "color: blue"), span_over(0, 11, "color: red")}, red},
        {{span_over(0, 7, "color: red"), span_over(4, 11, "color: red")}, red},
        // Spans past the end of the text are read up to its end.
        {{span_over(0, 15, "color: red"), span_over(20, 25, "color: red")}, red},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Node node;
        node.content = Content::text("Hello world");
        node.spans = c.spans;
        EXPECT_EQ(ops::span_value(node, "color"), c.want);
    }
    Node image;
    image.content = Content::image("a.png");
    // A node without text has no spans to read, so it reports Unset and not an error.
    EXPECT_EQ(ops::span_value(image, "color").kind, SpanValue::Kind::Unset);
}

// The token is given by its bare name, without the var() around it.
TEST(SpanValue, TokenOnlyWhenEverySpanNamesIt) {
    Node node;
    node.content = Content::text("ab");
    Span a = span_over(0, 1);
    Span b = span_over(1, 2);
    a.style.set_resolved("color", "var(--brand)", "#FF0000");
    b.style.set_resolved("color", "var(--brand)", "#FF0000");
    node.spans = {a, b};
    EXPECT_EQ(ops::span_value(node, "color"), (SpanValue{SpanValue::Kind::Uniform, "#FF0000", "--brand"}));
    // Writing a plain value drops the span's link to the token. The colours still agree, so the
    // value stays Uniform, but a token that just one span names no longer speaks for the whole
    // text.
    node.spans[1].style.set("color", "#FF0000");
    EXPECT_EQ(ops::span_value(node, "color"), (SpanValue{SpanValue::Kind::Uniform, "#FF0000", std::nullopt}));
}

TEST(SetText, RemapsSpans) {
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        std::vector<std::pair<std::size_t, std::size_t>> want;
    };
    // The change is what lies between the common prefix and suffix. For "abcdef" to "abXYf" these
    // are 2 and 1 bytes, so old bytes 2 to 5 become new bytes 2 to 4. Span 3 to 6 starts inside
    // and moves to 2, and its end shifts by -1 to 5. Span 0 to 3 ends inside, so its end becomes
    // 4.
    const Case cases[] = {
        // An insertion at a span's start widens it.
        {"Hello world", "Hello brave world", {{6, 11}}, {{6, 17}}},
        // Deleting a span's characters removes it.
        {"Hello world", "Hello", {{6, 11}, {0, 5}}, {{0, 5}}},
        {"ab", "aXb", {{0, 1}, {1, 2}}, {{0, 1}, {1, 3}}},
        // A replacement across a boundary: starts inside move to the change start, ends to its end.
        {"abcdef", "abXYf", {{0, 3}, {3, 6}, {1, 4}}, {{0, 4}, {2, 5}, {1, 4}}},
        // Deletion across a boundary: the common prefix "one t" and suffix "hree" bound the change.
        {"one two three", "one three", {{0, 3}, {4, 7}, {8, 13}}, {{0, 3}, {4, 5}, {5, 9}}},
        // Shared bytes inside a character do not count: é (C3 A9) to è (C3 A8).
        {"\xC3\xA9", "\xC3\xA8", {{0, 2}}, {{0, 2}}},
        {"a\xC3\xA9z", "a\xC3\xA8z", {{1, 3}, {3, 4}}, {{1, 3}, {3, 4}}},
        // A multi-byte insertion after a span.
        {"ab",
         "a\xE2\x82\xAC"
         "b",
         {{0, 1}, {1, 2}},
         {{0, 1}, {1, 5}}},
        // Appending at a span's end does not widen it.
        {"aaa", "aaaa", {{0, 3}}, {{0, 3}}},
        {"", "new", {{0, 0}}, {}},
        {"text", "", {{0, 4}}, {}},
    };
    for (const Case& c : cases) {
        Document doc;
        NodeId root = add_frame(doc);
        NodeId text = add_text(doc, root, c.from);
        // Spans are added in the order of the case, which need not be sorted, and the remapped
        // ones are expected in that same order with the empty ones left out.
        for (auto [a, b] : c.spans) doc.node_mut(text)->spans.push_back(span_over(a, b));
        ASSERT_TRUE(ops::set_text(doc, text, c.to).ok());
        EXPECT_EQ(*doc.get(text)->content.text_value(), c.to);
        std::vector<std::pair<std::size_t, std::size_t>> got;
        for (const Span& s : doc.get(text)->spans) got.emplace_back(s.start, s.end);
        EXPECT_EQ(got, c.want) << c.from << " -> " << c.to;
    }
}

TEST(SetText, ByContent) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId empty = add_frame(doc, root);
    doc.node_mut(empty)->style.set("color", "red");
    NodeId image = doc.create("img", Style{}, Content::image("a.png"));
    doc.attach(image, root, std::nullopt, {});

    // A frame without children can turn into a text layer, and it keeps its tag and style. The
    // root below is refused because it has children, which a text could not hold.
    ASSERT_TRUE(ops::set_text(doc, empty, "Now text").ok());
    EXPECT_EQ(doc.get(empty)->kind(), NodeKind::Text);
    EXPECT_EQ(doc.get(empty)->tag, "div");
    EXPECT_EQ(doc.get(empty)->style.get("color"), "#FF0000");

    EXPECT_EQ(ops::set_text(doc, root, "x").error().message, root.to_string() + " is not a text layer");
    EXPECT_EQ(ops::set_text(doc, image, "x").error().message, image.to_string() + " is not a text layer");
    EXPECT_EQ(ops::set_text(doc, NodeId{77}, "x").error().message, "no node with id n77");
}

// Just the properties that CSS passes down are collected, so padding is left out. The node's own
// declarations do not count either: font-size comes back as 20px although the text sets 10px. For
// colour the inner frame wins over the outer one.
TEST(InheritedStyle, NearestAncestorDeclarationWins) {
    Document doc;
    NodeId outer = add_frame(doc);
    doc.node_mut(outer)->style =
        Style::parse("color: #FF0000; font-size: 20px; padding: 4px; text-align: center");
    NodeId inner = add_frame(doc, outer);
    doc.node_mut(inner)->style = Style::parse("color: #0000FF; font-weight: 700");
    NodeId text = add_text(doc, inner, "Hi");
    doc.node_mut(text)->style = Style::parse("font-size: 10px");

    EXPECT_EQ(ops::inherited_style(doc, text).to_css(),
              "color: #0000FF; font-size: 20px; font-weight: 700; text-align: center");
    // A root has no ancestors, so nothing is inherited, whatever it declares itself.
    EXPECT_TRUE(ops::inherited_style(doc, outer).is_empty());

    // Baking fills in what the node does not declare, so its own 10px stays and the other three
    // are added. It now looks the same when moved out of its parents.
    ops::bake_inherited(doc, text);
    EXPECT_EQ(doc.get(text)->style.to_css(),
              "color: #0000FF; font-size: 10px; font-weight: 700; text-align: center");

    const std::uint64_t version = doc.version();
    // An unknown id is ignored without an error, and the version must not move, since nothing was
    // edited.
    ops::bake_inherited(doc, NodeId{999});
    EXPECT_EQ(doc.version(), version);
}

// The resolved colour and its reference are baked together. The value keeps the text drawn as
// before, and the reference keeps it tied to the theme's token.
TEST(InheritedStyle, BakedTokenReferencesStayDrawn) {
    Document doc;
    Theme theme;
    theme.set("--ink", "#112233");
    doc.set_theme(theme);
    NodeId frame = add_frame(doc);
    ASSERT_TRUE(ops::set_styles(doc, frame, {{"color", "var(--ink)"}}).ok());
    NodeId text = add_text(doc, frame, "Hi");
    ops::bake_inherited(doc, text);
    EXPECT_EQ(doc.get(text)->style.get("color"), "#112233");
    EXPECT_EQ(doc.get(text)->style.token("color"), "var(--ink)");
}

}  // namespace
}  // namespace design_core
