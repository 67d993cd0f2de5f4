// The whole import: document repair, the page's tokens, the root style carried onto the top-level
// nodes, the page frame with the body folded into it, the entry points, and image references mapped.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "design-core/document/document.h"
#include "design-core/html/parse.h"
#include "design-core/import/import.h"
#include "design-core/import/urls.h"
#include "design-core/ops/insert.h"

using namespace design_core;
using namespace design_core::import;

namespace {

// Thin wrapper that turns positional flags into ImportOptions. page_import asks for the whole-page
// treatment, so imported.page is set. fit_content then drops the frame's minimum height, and dark
// sets the media preference, not the page's own color scheme. The flags are positional, so a call
// such as run(html, true, false, true) is a page import that keeps its minimum height under a dark
// preference.
Imported run(const std::string& html, bool page_import = false, bool fit_content = false, bool dark = false) {
    ImportOptions options;
    options.page_import = page_import;
    options.fit_content = fit_content;
    options.media.dark = dark;
    return import::import(html, options);
}

// An absent property reads as "-", so one EXPECT_EQ can check either a value or its absence. It
// returns the resolved value; the var() text behind a value is read with style.token() instead.
std::string get(const Style& style, const char* property) { return style.get(property).value_or("-"); }

// std::get throws when the node holds text or an image, so a node of the wrong kind fails the test
// at once. The reference points into the node, which has to outlive it; callers therefore keep the
// Imported in a named variable.
const std::vector<ParsedNode>& kids(const ParsedNode& node) {
    return std::get<ParsedContent::Children>(node.content.payload).nodes;
}

// Flattens one level of nodes into a string that a single comparison can check: two text
// paragraphs give p"a" p"b". It does not descend, so a bare tag without quotes, such as div, means
// that the node holds children or an image.
std::string tags(const std::vector<ParsedNode>& nodes) {
    std::string out;
    for (const ParsedNode& n : nodes) {
        out += (out.empty() ? "" : " ") + n.tag;
        if (const auto* text = std::get_if<ParsedContent::Text>(&n.content.payload)) out += "\"" + text->text + "\"";
    }
    return out;
}

}  // namespace

TEST(ImportPipeline, DocumentRepair) {
    struct Case {
        const char* html;
        const char* nodes;
        bool is_document;
    } cases[] = {
        {"", "", false},
        {"<p>alone</p>", "p\"alone\"", false},
        {"<head><title>T</title></head><p>x</p>", "p\"x\"", true},
        {"<html><body><p>a</p></body><p>after</p></html>", "p\"a\"", true},
        {"<body><p>b</p></body>", "p\"b\"", true},
        {"loose <b>text</b>", "p\"loose text\"", false},
    };
    // Bare content, even with loose inline text, counts as a fragment, while a written head, body
    // or html tag makes it a document. Loose inline content is gathered into one p whose text runs
    // across the b element. None of the cases has a page frame, since page_import is off.
    for (const Case& c : cases) {
        Imported imported = run(c.html);
        EXPECT_EQ(tags(imported.nodes), c.nodes) << c.html;
        EXPECT_EQ(imported.is_document, c.is_document) << c.html;
        EXPECT_FALSE(imported.page) << c.html;
    }
    // Empty input is valid and gives no nodes and no tokens. The title is trimmed of the spaces
    // around it.
    EXPECT_TRUE(run("").theme.tokens.empty());
    EXPECT_EQ(run("<title> The page </title><p>x</p>").title, "The page");
}

TEST(ImportPipeline, PageTokens) {
    Imported imported = run("<style>:root { --brand: #f00; --tw-ring-color: #00f; --space: 4px }"
                            "[data-theme=\"dark\"] { --brand: #0f0; --other: 1px }"
                            "body { --body-only: 2px } p { color: var(--brand) }</style><p>a</p>");
    const Theme& theme = imported.theme;
    // Two tokens remain of the four names that the base rules declare: --tw-ring-color is left
    // out, and --body-only is set on body rather than on the root. The size is asserted before
    // indexing because an index past the end of a vector is undefined behaviour.
    ASSERT_EQ(theme.tokens.size(), 2u);
    EXPECT_EQ(theme.tokens[0].name, "--brand");
    EXPECT_EQ(theme.tokens[1].name, "--space");
    ASSERT_EQ(theme.modes.size(), 1u);
    EXPECT_EQ(theme.modes[0].name, "dark");
    // A mode holds overrides of base tokens only. --other appears just in the dark block, has no
    // base value to override, and so is dropped.
    ASSERT_EQ(theme.modes[0].overrides.size(), 1u);
    EXPECT_EQ(theme.modes[0].overrides[0].name, "--brand");
    ASSERT_EQ(imported.nodes.size(), 1u);
    // The link to the token survives beside the resolved color, which lets the node follow a later
    // change of the token.
    EXPECT_EQ(imported.nodes[0].style.token("color"), "var(--brand)");
}

TEST(ImportPipeline, RootStyleAndPreflight) {
    Imported imported = run("<style>* { margin: 0; padding: 0; border-width: 0; border-style: solid }"
                            "body { color: red; font-family: Inter } h1 { color: blue }</style>"
                            "<p>a</p><h1>b</h1>");
    ASSERT_EQ(imported.nodes.size(), 2u);
    const Style& p = imported.nodes[0].style;
    // Without a frame nothing above the paragraph could hold the body's inherited values, so they
    // are written onto each top-level node. The h1 shows the limit: its own blue is not
    // overwritten by the body's red.
    EXPECT_EQ(get(p, "color"), "#FF0000");
    EXPECT_EQ(get(p, "font-family"), "Inter");
    // The universal reset to zero leaves no margin or border entries behind; a reader of the style
    // sees only what differs from the defaults.
    EXPECT_EQ(get(p, "margin-top"), "-");
    EXPECT_EQ(get(p, "border-top-width"), "-");
    EXPECT_EQ(get(imported.nodes[1].style, "color"), "#0000FF");

    // Whole pages get the page defaults.
    Imported page = run("<p>a</p>", true);
    ASSERT_EQ(page.nodes.size(), 1u);
    // These are the same values that initial_value() gives for the two properties. They stand on
    // the nodes in imported.nodes, whereas the children inside the page frame go without them, as
    // BodyFolding checks.
    EXPECT_EQ(get(page.nodes[0].style, "font-family"), "Times");
    EXPECT_EQ(get(page.nodes[0].style, "font-size"), "16px");
}

TEST(ImportPipeline, ForCanvasAs) {
    // A lone root with a pixel width can stand on the canvas by itself, so it comes back unframed.
    // With a width of 100% it needs something to be measured against, and the frame named Page is
    // returned in its place.
    EXPECT_EQ(tags(run("<div style=\"width: 1200px\">x</div>", true).for_canvas_as(true)), "div\"x\"");
    auto framed = run("<div style=\"width: 100%\">x</div>", true).for_canvas_as(true);
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_EQ(framed[0].name, "Page");
    // Two roots are framed even though one has a fixed width. The result is the single tag div
    // without quoted text, because the frame holds children. The next line has no page import,
    // hence no frame to return, and both paragraphs come back as they are.
    EXPECT_EQ(tags(run("<div style=\"width: 1200px\">x</div><p>y</p>", true).for_canvas_as(true)), "div");
    EXPECT_EQ(tags(run("<p>a</p><p>b</p>").for_canvas_as(true)), "p\"a\" p\"b\"");
}

TEST(ImportPageFrame, BodyFolding) {
    // The user-agent 8px margin collapses into the child's 20px and 16px margins.
    Imported folded = run("<p style=\"margin: 20px 0 16px\">x</p>", true);
    ASSERT_TRUE(folded.page);
    const ParsedNode& frame = *folded.page;
    EXPECT_EQ(frame.name, "Page");
    // Adjoining vertical margins collapse to the larger one, max(8, 20) = 20 above and max(8, 16)
    // = 16 below, so nothing of the body's 8px is left for the frame to add. Horizontal margins do
    // not collapse in CSS and turn into side padding.
    EXPECT_EQ(get(frame.style, "padding-top"), "-");
    EXPECT_EQ(get(frame.style, "padding-bottom"), "-");
    EXPECT_EQ(get(frame.style, "padding-left"), "8px");
    EXPECT_EQ(get(frame.style, "padding-right"), "8px");
    // The frame takes a viewport of 1440 by 900. Its height is only a minimum, so longer content
    // can grow past it.
    EXPECT_EQ(get(frame.style, "width"), "1440px");
    EXPECT_EQ(get(frame.style, "min-height"), "900px");
    EXPECT_EQ(tags(kids(frame)), "p\"x\"");
    // The frame's children do not carry the root style.
    EXPECT_EQ(get(kids(frame)[0].style, "font-family"), "-");

    // Inherited properties only, fitted to the content.
    Imported fitted = run("<body style=\"color: red\" id=\"b\"><p>x</p></body>", true, true);
    // The body is folded away here: no Body node stands between the frame and the paragraph, and
    // its id is not copied to the frame. With fit_content the 900px minimum is gone too.
    EXPECT_EQ(tags(kids(*fitted.page)), "p\"x\"");
    EXPECT_TRUE(fitted.page->attributes.empty());
    EXPECT_EQ(get(fitted.page->style, "min-height"), "-");
    EXPECT_EQ(get(fitted.page->style, "color"), "#FF0000");

    // Bodies that keep a node of their own.
    for (const char* body : {"<body style=\"border: 1px solid red\"><p>x</p></body>",
                             "<body style=\"margin: 5%\"><p>x</p></body>",
                             "<html style=\"background: blue\"><body style=\"background: red\"><p>x</p></body></html>"}) {
        // A border, a percentage margin, or a body background on top of the root's own cannot be
        // folded into the frame. The frame then has exactly one child, named Body, and the
        // paragraph sits one level further down.
        Imported kept = run(body, true);
        ASSERT_EQ(kids(*kept.page).size(), 1u) << body;
        const ParsedNode& inner = kids(*kept.page)[0];
        EXPECT_EQ(inner.name, "Body") << body;
        EXPECT_EQ(tags(kids(inner)), "p\"x\"") << body;
    }

    // A flex body of a full viewport height.
    Imported flex = run("<body style=\"display: flex; gap: 16px; min-height: 100vh\"><p>x</p></body>", true);
    const Style& f = flex.page->style;
    EXPECT_EQ(get(f, "display"), "flex");
    EXPECT_EQ(get(f, "row-gap"), "16px");
    EXPECT_EQ(get(f, "column-gap"), "16px");
    // Margins of a flex container do not collapse with those of its items, so the body's 8px stays
    // at the top as padding, unlike in the first case of this test.
    EXPECT_EQ(get(f, "padding-top"), "8px");
    EXPECT_EQ(get(f, "padding-left"), "8px");
    // 100vh is 900px, and the body's margins of 8px above and below, now padding of the frame, are
    // added to it: 900 + 8 + 8 = 916.
    EXPECT_EQ(get(f, "min-height"), "916px");

    // A token-linked padding stays linked.
    Imported linked = run("<style>:root { --pad: 12px } body { margin: 0; padding-left: var(--pad) }</style><p>x</p>", true);
    // The body's margin is set to 0 so that the padding alone makes up the frame's value: 0 + 12 =
    // 12px, which still equals the token. With the default 8px margin the sum would be 20px and
    // would no longer match it.
    EXPECT_EQ(get(linked.page->style, "padding-left"), "12px");
    EXPECT_EQ(linked.page->style.token("padding-left"), "var(--pad)");
}

TEST(ImportPageFrame, BackgroundsAndName) {
    Imported red = run("<body style=\"background-color: red\"><p>x</p></body>", true);
    // One background, with none on the root to compete with it, moves onto the frame and needs no
    // Body node.
    EXPECT_EQ(get(red.page->style, "background-color"), "#FF0000");
    EXPECT_EQ(tags(kids(*red.page)), "p\"x\"");

    const std::string dark = "<html style=\"color-scheme: dark\"><body><p>x</p></body></html>";
    // The page declares only a dark scheme, yet the dark canvas color appears just when the
    // preference is dark as well; under a light preference the same page gets white.
    EXPECT_EQ(get(run(dark, true, false, true).page->style, "background-color"), "#121212");
    EXPECT_EQ(get(run(dark, true, false, false).page->style, "background-color"), "#FFFFFF");
    // An empty title counts as no title, so the frame falls back to its default name.
    EXPECT_EQ(run("<title></title><p>x</p>", true).page->name, "Page");
    EXPECT_EQ(run("<title>Shop</title><p>x</p>", true).page->name, "Shop");
}

// The page's text inherits from the body: its inherited values win over the root's, and the root's
// stand where the body sets nothing.
TEST(ImportPageFrame, InheritedValuesOfTheBodyWin) {
    Imported page =
        run("<style>html { font-family: Inter; color: navy; line-height: 1.5 } body { font-family: "
            "'DejaVu Sans Mono', monospace; color: inherit }</style><p>x</p>",
            true);
    ASSERT_TRUE(page.page);
    // The family list is written back in normalized form, with double quotes where the page had
    // single ones. Tests have to compare against that spelling.
    EXPECT_EQ(get(page.page->style, "font-family"), "\"DejaVu Sans Mono\", monospace");
    // color: inherit on the body resolves to the root's navy, #000080. line-height reaches the
    // frame from the root because the body does not mention it.
    EXPECT_EQ(get(page.page->style, "color"), "#000080");
    EXPECT_EQ(get(page.page->style, "line-height"), "1.5");

    // Tailwind v4 sets the root's font-family in its base layer; a body class sets the page's.
    Imported tailwind =
        run("<html><head><script src=\"https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4\"></script>"
            "</head><body class=\"font-mono\"><p>x</p></body></html>",
            true);
    ASSERT_TRUE(tailwind.page);
    const std::string family = get(tailwind.page->style, "font-family");
    // Only the start of the family list is compared, since rfind with position 0 can match nowhere
    // else. It is enough to tell the class's monospace stack from the root's default.
    EXPECT_EQ(family.rfind("ui-monospace", 0), 0u) << family;
}

// The root element's font size, the basis of rem: relative sizes of the root are against the initial 16px.
TEST(ImportPageFrame, RootFontSizeTable) {
    struct Case {
        const char* root;
        float expected;
    } cases[] = {
        {"", 16},
        {"font-size: 62.5%", 10},
        {"font-size: 20px", 20},
        {"font-size: 1.25em", 20},
        {"font-size: 2rem", 32},
        {"font-size: large", 18},
        {"font-size: x-small", 10},
        {"font-size: calc(50% + 2px)", 10},
        {"font-size: -4px", 16},
        {"font-size: nonsense", 16},
    };
    // Worked against 16px: 62.5% is 10, 1.25em is 20, 2rem is 32, and calc(50% + 2px) is 8 + 2 =
    // 10. A negative or unreadable size is ignored and leaves 16. Each row runs with and without
    // page import, because rem lengths need the same basis in both.
    for (const Case& c : cases) {
        const std::string html = std::string("<html style=\"") + c.root + "\"><body><p>x</p></body></html>";
        for (bool page_import : {true, false}) {
            Imported imported = run(html, page_import);
            EXPECT_FLOAT_EQ(imported.root_font_size, c.expected) << c.root << (page_import ? " (page)" : "");
        }
    }
    // The frame stands for the root element: a relative size of the root's stands in pixels, so that the
    // frame, which inherits the root's size, does not apply it twice.
    Imported page = run("<style>html { font-size: 62.5% } body { line-height: 2rem }</style><p>x</p>", true);
    ASSERT_TRUE(page.page);
    // Were the percentage kept on a frame that already inherits 10px, it would come out as 6.25px.
    EXPECT_EQ(get(page.page->style, "font-size"), "10px");
    EXPECT_EQ(get(run("<html style=\"font-size: 12px\"><p>x</p></html>", true).page->style, "font-size"), "12px");
}

TEST(ImportEntryPoints, ThemeGoesFirstAndCannotEndItsStyleElement) {
    Theme theme;
    theme.set("--brand", "#f00");
    // A value holding an end tag. Written unchanged into a style element it would close that
    // element early, and an img would show up among the nodes; the tags check below expects the
    // paragraph alone.
    theme.set("--evil", "</style><img src=x>");
    auto [nodes, found] = html::parse_html_in("<p style=\"color: var(--brand)\">a</p>", theme);
    ASSERT_EQ(tags(nodes), "p\"a\"");
    EXPECT_EQ(get(nodes[0].style, "color"), "#FF0000");
    EXPECT_EQ(nodes[0].style.token("color"), "var(--brand)");

    auto [plain, none] = html::parse_html_in("<p>b</p>", Theme{});
    // An empty theme must change nothing, so the result is compared with that of the plain parser,
    // and no tokens are reported.
    EXPECT_EQ(tags(plain), tags(html::parse_html("<p>b</p>")));
    EXPECT_TRUE(none.tokens.empty());
    auto [with_theme, declared] = html::parse_html_with_theme("<style>:root { --x: 1px }</style><p>c</p>");
    EXPECT_EQ(tags(with_theme), "p\"c\"");
    EXPECT_EQ(declared.tokens.size(), 1u);
}

TEST(ImportEntryPoints, InsertHtmlCarriesRulesAndTokens) {
    Document doc;
    // With no parent given, the HTML is appended at the top level, and one id comes back for each
    // top-level node. The style element adds no node of its own.
    auto ids = ops::insert_html(doc, std::nullopt, ops::InsertMode::Append,
                                "<style>:root { --brand: #00f } .c { color: var(--brand); padding: 4px }</style>"
                                "<p class=\"c\">x</p>",
                                Point{0, 0});
    ASSERT_TRUE(ids);
    ASSERT_EQ(ids->size(), 1u);
    const Node* node = doc.get(ids->front());
    ASSERT_NE(node, nullptr);
    // The class rule is resolved into the node's own style, so the color no longer depends on a
    // stylesheet. The token it names is added to the document's theme, which keeps the var() link
    // meaningful.
    EXPECT_EQ(get(node->style, "color"), "#0000FF");
    EXPECT_EQ(node->style.token("color"), "var(--brand)");
    EXPECT_EQ(get(node->style, "padding-top"), "4px");
    EXPECT_EQ(doc.theme().tokens.size(), 1u);
}

// One insertion takes at most MAX_INSERTED_ELEMENTS element tags; more are refused before parsing,
// the document unchanged. A tree as deep as the document allows is built in one step.
TEST(ImportEntryPoints, InsertHtmlIsBounded) {
    const std::size_t bound = ops::MAX_INSERTED_ELEMENTS;
    std::string at_bound;
    // The divs are never closed, so each one nests inside the one before until the parser's limit
    // is reached. The same string tests the element count and the depth together.
    for (std::size_t i = 0; i < bound; ++i) at_bound += "<div>";
    Document doc;
    auto taken = ops::insert_html(doc, std::nullopt, ops::InsertMode::Append, at_bound, {0, 0});
    ASSERT_TRUE(taken.ok()) << taken.error().message;
    EXPECT_EQ(doc.nodes().size(), bound);
    // The parser keeps at most 512 elements open; the rest stand beside the deepest.
    NodeId deepest = taken.value().front();
    std::size_t level = 1;
    // Follows the first child downward, counting the top node as level 1. A node at level n
    // therefore has n - 1 ancestors, which the check below compares.
    for (; !doc.children(deepest).empty(); ++level) deepest = doc.children(deepest).front();
    EXPECT_LE(level, MAX_NESTING);
    // The upper check alone would also pass for a tree that had been flattened early; this one
    // makes sure that the insertion really was deep.
    EXPECT_GT(level, 500u);
    EXPECT_EQ(doc.ancestors(deepest).size(), level - 1);

    const std::uint64_t version = doc.version();
    auto refused =
        ops::insert_html(doc, std::nullopt, ops::InsertMode::Append, at_bound + "<p>x</p>", {0, 0});
    ASSERT_FALSE(refused.ok());
    // The message spells out the number, so a change to MAX_INSERTED_ELEMENTS needs this text
    // changed too. The extra p makes 50001 tags, one over the bound.
    EXPECT_EQ(refused.error().message,
              "the HTML has more than 50000 elements; insert it in parts of at most 50000");
    // An equal version shows that the refusal came before any edit, which an unchanged node count
    // alone would not prove.
    EXPECT_EQ(doc.version(), version);
    EXPECT_EQ(doc.nodes().size(), bound);
}

TEST(ImportUrls, RewriteAndAbsolutize) {
    auto image = [](const char* src) {
        ParsedNode n;
        n.tag = "img";
        n.content.payload = ParsedContent::Image{src};
        return n;
    };
    std::vector<ParsedNode> nodes;
    // The order matters, as the checks below read these nodes by index 0 to 5. Only the relative
    // references should change; rooted paths, fragments, and URLs with a scheme stay as written.
    for (const char* src : {"img/a.png", "/abs.png", "#frag", "https://x.org/a.png", "data:image/png;base64,AA", " b.png "})
        nodes.push_back(image(src));
    ParsedNode bg = ParsedNode::frame("div");
    bg.style.set("background-image", "url('a.png'), linear-gradient(red, blue)");
    std::vector<ParsedNode> inner;
    inner.push_back(image("deep.png"));
    inner.push_back(ParsedNode::text("p", "text"));
    // The nested image proves that the rewriting walks into children, not just over the top-level
    // list.
    bg.content.payload = ParsedContent::Children{std::move(inner)};
    nodes.push_back(std::move(bg));

    rewrite_urls(nodes, absolutize_urls("/srv/site"));
    const auto src = [&](std::size_t i) { return std::get<ParsedContent::Image>(nodes[i].content.payload).src; };
    EXPECT_EQ(src(0), "/srv/site/img/a.png");
    EXPECT_EQ(src(1), "/abs.png");
    EXPECT_EQ(src(2), "#frag");
    EXPECT_EQ(src(3), "https://x.org/a.png");
    EXPECT_EQ(src(4), "data:image/png;base64,AA");
    // The surrounding spaces are trimmed before the path is joined to the base.
    EXPECT_EQ(src(5), "/srv/site/b.png");
    // Only the url() in the layer list is replaced, but the whole value is written out again, so
    // the gradient's color names come back as hex.
    EXPECT_EQ(get(nodes[6].style, "background-image"), "url(\"/srv/site/a.png\"), linear-gradient(#FF0000, #0000FF)");
    EXPECT_EQ(std::get<ParsedContent::Image>(kids(nodes[6])[0].content.payload).src, "/srv/site/deep.png");

    std::vector<ParsedNode> kept;
    kept.push_back(ParsedNode::frame("div"));
    kept[0].style.set("background-image", "url(a.png)");
    // A mapping that returns nullopt means to keep the reference. The value is still written out
    // again, which is why the quotes appear around an unchanged path.
    rewrite_urls(kept, [](std::string_view) { return std::nullopt; });
    EXPECT_EQ(get(kept[0].style, "background-image"), "url(\"a.png\")");
}

TEST(ImportPipeline, TailwindPagesImportWithTheirUtilities) {
    Imported imported = run("<html><head><script src=\"https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4\"></script></head>"
                            "<body><div class=\"p-4 flex text-red-500\"><b>x</b><i>y</i></div></body></html>");
    ASSERT_EQ(imported.nodes.size(), 1u);
    const Style& div = imported.nodes[0].style;
    EXPECT_EQ(get(div, "display"), "flex");
    // A token link can be an expression around a variable, not just a bare var(). The 4 of p-4 is
    // the factor applied to --spacing.
    EXPECT_EQ(div.token("padding-top"), "calc(var(--spacing) * 4)");
    EXPECT_EQ(div.token("color"), "var(--color-red-500)");
    // The name is searched for because the utilities bring further tokens with them, and its place
    // in the list is not part of what is tested.
    bool spacing = false;
    for (const Token& t : imported.theme.tokens) spacing = spacing || t.name == "--spacing";
    EXPECT_TRUE(spacing);
}
