// What the import makes of generated content, form controls and tables: ::before and ::after as text
// or nodes, drawn controls, and tables of whole pages as grids.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "converted_page.h"

using namespace design_core;
using namespace design_core::import;

namespace {

// Converts small HTML bodies through fixture::ConvertedPage and compares the resulting nodes with
// expected text or single style values. The convert helper wraps the body in a page and picks
// whole-page or fragment import by its flag; the other helpers build on it. Tests of tree shape
// compare the compact notation that describe writes recursively, while tests of tables and
// controls read properties through get. Table tests run as whole-page imports, where a table
// becomes a grid whose children are its captions and cells.
std::string describe(const ParsedNode& node) {
    // A node without a tag shows as #. In p[span'::before'[], #"a"] the paragraph holds the
    // pseudo-element's node and then a tagless text node.
    std::string out = node.tag.empty() ? "#" : node.tag;
    if (node.name) out += "'" + *node.name + "'";
    // The payload kinds stay apart even when empty: empty text prints as "" and an empty child
    // list as [], which is how a bare text input differs from a range input below.
    if (const auto* text = std::get_if<ParsedContent::Text>(&node.content.payload)) {
        out += "\"" + text->text + "\"";
    } else if (const auto* vector = std::get_if<ParsedContent::Vector>(&node.content.payload)) {
        // Only the markup's length in bytes is shown, so a change to a drawn control's markup that
        // alters its length also alters the numbers expected in FormControls.
        out += "<vector " + std::to_string(vector->markup.size()) + ">";
    } else if (const auto* children = std::get_if<ParsedContent::Children>(&node.content.payload)) {
        out += "[";
        for (std::size_t i = 0; i < children->nodes.size(); ++i) out += (i ? ", " : "") + describe(children->nodes[i]);
        out += "]";
    }
    // Span ends are byte offsets into the UTF-8 text, with the end exclusive. An arrow of three
    // bytes and a space make span:0-4, not 0-2.
    if (!node.spans.empty()) {
        out += "{";
        for (std::size_t i = 0; i < node.spans.size(); ++i) {
            const Span& s = node.spans[i];
            out += (i ? " " : "") + s.tag + ":" + std::to_string(s.start) + "-" + std::to_string(s.end);
        }
        out += "}";
    }
    return out;
}

std::vector<ParsedNode> convert(const std::string& body, bool page_import) {
    auto page = fixture::ConvertedPage::of("<html><body>" + body + "</body></html>", page_import);
    // A fatal gtest assertion can't be used in a function that returns a value, so a failed
    // conversion is reported here and the caller goes on with an empty list.
    EXPECT_TRUE(page.has_value());
    return page ? std::move(page->nodes) : std::vector<ParsedNode>{};
}

// Top-level nodes are joined with " | ", so an expected string without that mark also says that
// the body gave a single node.
std::string describe_all(const std::string& body, bool page_import) {
    std::string out;
    for (const ParsedNode& n : convert(body, page_import)) out += (out.empty() ? "" : " | ") + describe(n);
    return out;
}

// std::get throws if the node holds anything but children. The result refers into the node, so the
// node must outlive it; callers keep the table in a variable or use it within one expression.
const std::vector<ParsedNode>& kids(const ParsedNode& node) {
    return std::get<ParsedContent::Children>(node.content.payload).nodes;
}

// An unset property reads as "-", so an expected "-" in the tests below means that the import
// wrote nothing for it.
std::string get(const Style& style, const char* property) { return style.get(property).value_or("-"); }

// Each cell of a converted table as "text row column".
std::string cells(const ParsedNode& table) {
    std::string out;
    for (const ParsedNode& cell : kids(table)) {
        const auto* text = std::get_if<ParsedContent::Text>(&cell.content.payload);
        // A cell that isn't plain text falls back to its full description. For a caption the row
        // is one number and the column is "1 / -1", which gives "c 1 1 / -1".
        out += (out.empty() ? "" : ", ") + (text ? text->text : describe(cell)) + " " + get(cell.style, "grid-row") +
               " " + get(cell.style, "grid-column");
    }
    return out;
}

// Expects the HTML to give exactly one top-level node. A different count is reported but doesn't
// stop the test, and an empty result yields a default node, so front() is never called on an empty
// vector.
ParsedNode one_table(const std::string& html) {
    auto nodes = convert(html, true);
    EXPECT_EQ(nodes.size(), 1u) << html;
    return nodes.empty() ? ParsedNode{} : std::move(nodes.front());
}

}  // namespace

TEST(ImportGenerated, PseudoElements) {
    struct Case {
        const char* css;
        const char* body;
        const char* nodes;
    } cases[] = {
        {"p::before { content: none }", "<p>a</p>", "p\"a\""},
        {"p::before { content: normal }", "<p>a</p>", "p\"a\""},
        {"p::before { color: red }", "<p>a</p>", "p\"a\""},
        // Inline text joins the run with a span; an inline element's span covers its own.
        {"p::before { content: \"\\2192  \" }", "<p>text <b>b</b></p>", "p\"\u2192 text b\"{span:0-4 b:9-10}"},
        {"b::before { content: \"*\" }", "<p>a <b>x</b></p>", "p\"a *x\"{b:2-4 span:2-3}"},
        // Empty strings are nodes, whatever their display.
        {"p::before { content: \"\"; display: block }", "<p>a</p>", "p[span'::before'[], #\"a\"]"},
        {"p::before { content: \"\" }", "<p>a</p>", "p[span'::before'[], #\"a\"]"},
        // Out of flow: a node of the paragraph, dropped inside inline content.
        {"p::after { content: \"x\"; position: absolute }", "<p>a</p>", "p[#\"a\", span'::after'\"x\"]"},
        {"span::after { content: \"x\"; position: absolute }", "<p>a <span>b</span></p>", "p\"a b\"{span:2-3}"},
        {"div::after { content: \"end\"; display: block }", "<div><p>a</p></div>", "div[p\"a\", span'::after'\"end\"]"},
        // attr(), quotes, escapes and counters.
        {"p::before { content: attr(data-x) \":\" }", "<p data-x=\"X\">a</p>", "p\"X:a\"{span:0-2}"},
        {"p::before { content: attr(data-y) \":\" }", "<p data-x=\"X\">a</p>", "p\":a\"{span:0-1}"},
        {"p::before { content: open-quote \"q\" close-quote }", "<p>a</p>", "p\"\u201Cq\u201Da\"{span:0-7}"},
        {"p::before { content: \"\\41 b\" }", "<p>a</p>", "p\"Aba\"{span:0-2}"},
        {"p::before { content: \"\\2014 \\00A0\" }", "<p>a</p>", "p\"\u2014\u00A0a\"{span:0-5}"},
        {"p::before { content: \"\\D800\" }", "<p>a</p>", "p[span'::before'[], #\"a\"]"},
        {"p::before { content: counter(item) \"x\" }", "<p>a</p>", "p\"xa\"{span:0-1}"},
        {"p::before { content: url(a.png) counters(a, \".\") no-open-quote \"y\" }", "<p>a</p>", "p\"ya\"{span:0-1}"},
        {"p::before { content: \"unclosed }", "<p>a</p>", "p\"unclosed }a\"{span:0-10}"},
    };
    // These cases run as fragments. For b::before with "*", the run is "a *x": the star sits at
    // 2-3 and b covers 2-4, its own text and the generated one. The quoted q takes 3 + 1 + 3 = 7
    // bytes. A missing attribute, a counter or an image adds no text, yet the strings beside it
    // remain, and an unclosed string runs to the end of the style sheet, closing brace included.
    for (const Case& c : cases) {
        EXPECT_EQ(describe_all(std::string("<style>") + c.css + "</style>" + c.body, false), c.nodes) << c.css;
    }
}

// In whole pages an inline-block pseudo-element is an inline object of its element's text, as a real
// inline-block element is, one of text alone too.
TEST(ImportGenerated, InlineBlockPseudoElementsAreInlineObjects) {
    struct Case {
        const char* css;
        const char* body;
        const char* nodes;
    } cases[] = {
        {"p::before { content: \"\"; display: inline-block; width: 7px; height: 7px }", "<p>a</p>",
         "p[#\"\uFFFCa\", span'::before'[]]"},
        {"p::after { content: \"x\"; display: inline-flex }", "<p>a</p>", "p[#\"a\uFFFC\", span'::after'\"x\"]"},
        {"b::before { content: \"\"; display: inline-block; width: 7px }", "<p>a <b>b</b></p>",
         "p[#\"a \uFFFCb\"{b:2-6}, span'::before'[]]"},
        {"p::before { content: \"New\"; display: inline-block; padding: 2px }", "<p>a</p>",
         "p[#\"\uFFFCa\", span'::before'\"New\"]"},
        // Out of flow it stays a node of its own.
        {"p::before { content: \"\"; display: inline-block; position: absolute }", "<p>a</p>",
         "p[span'::before'[], #\"a\"]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe_all(std::string("<style>") + c.css + "</style>" + c.body, true), c.nodes) << c.css;
    }
}

TEST(ImportGenerated, FormControls) {
    struct Case {
        const char* body;
        bool page_import;
        const char* nodes;
    } cases[] = {
        {"<input type=\"checkbox\">", false, "input<vector 87>"},
        {"<input type=\"checkbox\" checked>", false, "input<vector 183>"},
        {"<input type=\"radio\">", false, "input<vector 65>"},
        {"<input type=\"radio\" checked>", false, "input<vector 148>"},
        {"<input TYPE=\"CheckBox\">", false, "input<vector 87>"},
        {"<input type=\"password\" value=\"s\u00E9cret\">", false, "input\"\u2022\u2022\u2022\u2022\u2022\u2022\""},
        {"<input type=\"password\" value=\"\" placeholder=\"Key\">", false, "input\"Key\""},
        {"<input value=\"v\" placeholder=\"p\">", false, "input\"v\""},
        {"<input>", false, "input\"\""},
        {"<input type=\"submit\">", false, "input\"Submit\""},
        {"<input type=\"reset\">", false, "input\"Reset\""},
        {"<input type=\"button\">", false, "input\"\""},
        {"<input type=\"submit\" value=\"\">", false, "input\"\""},
        {"<select></select>", false, "select\"\""},
        {"<select><option>a</option><option selected> b </option></select>", false, "select\"b\""},
        {"<select><optgroup><option> first </option></optgroup><option>c</option></select>", false, "select\"first\""},
        {"<textarea>  a\n b </textarea>", false, "textarea\"  a\n b \""},
        {"<input type=\"range\">", false, "input[]"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe_all(c.body, c.page_import), c.nodes) << c.body;
}

TEST(ImportGenerated, FormControlStyles) {
    // The style element gives no node, so indices count controls only: 0 and 1 are checkboxes, 2
    // to 4 text inputs, 5 and 6 selects, 7 the radio button. The &quot; entities decode to real
    // quotes inside the radio's style value, which would end the fill attribute if copied into the
    // markup.
    auto nodes = convert("<style>.c::placeholder { color: red }</style>"
                         "<input type=\"checkbox\" checked style=\"accent-color: red\">"
                         "<input type=\"checkbox\" checked>"
                         "<input placeholder=\"Name\"><input class=\"c\" placeholder=\"Name\">"
                         "<input style=\"width: 50px\"><select></select><select style=\"padding-right: 4px\"></select>"
                         "<input type=\"radio\" checked style=\"accent-color: x&quot; onload=&quot;y\">",
                         false);
    // The checks below index up to 7, so a wrong count has to end the test here.
    ASSERT_EQ(nodes.size(), 8u);
    const auto markup = [&](std::size_t i) { return std::get<ParsedContent::Vector>(nodes[i].content.payload).markup; };
    // The 44 characters end right after the first digit of the fill colour; the next check covers
    // the whole colour.
    EXPECT_EQ(markup(0).substr(0, 44), "<rect width=\"13\" height=\"13\" rx=\"3\" fill=\"#F");
    EXPECT_NE(markup(0).find("fill=\"#FF0000\""), std::string::npos);
    EXPECT_NE(markup(1).find("fill=\"#0075FF\""), std::string::npos);
    EXPECT_EQ(get(nodes[0].style, "width"), "13px");
    EXPECT_EQ(get(nodes[0].style, "height"), "13px");
    // The default placeholder colour applies only where no ::placeholder rule sets one: input 3
    // has class c and takes the rule's red.
    EXPECT_EQ(get(nodes[2].style, "color"), "#757575");
    EXPECT_EQ(get(nodes[3].style, "color"), "#FF0000");
    EXPECT_EQ(get(nodes[2].style, "width"), "10.425em");
    EXPECT_EQ(get(nodes[2].style, "white-space"), "pre");
    // A fragment leaves box-sizing unset; the whole-page conversion further down writes
    // content-box for the same kind of control.
    EXPECT_EQ(get(nodes[2].style, "box-sizing"), "-");
    // Built-in sizes only fill gaps: a declared width of 50px stays, and so does the 4px padding
    // of the second select, where the first gets 20px.
    EXPECT_EQ(get(nodes[4].style, "width"), "50px");
    EXPECT_EQ(get(nodes[5].style, "padding-right"), "20px");
    EXPECT_EQ(get(nodes[6].style, "padding-right"), "4px");
    // Only a colour reaches the picture's markup.
    EXPECT_EQ(markup(7).find("onload"), std::string::npos);
    // A value that is no colour falls back to the default accent, the one the second checkbox has.
    EXPECT_NE(markup(7).find("fill=\"#0075FF\""), std::string::npos);

    auto page = convert("<input><textarea>t</textarea><input style=\"box-sizing: border-box\">", true);
    // Inline objects of the body's run in a whole page: the text layer of their placeholders comes first.
    ASSERT_EQ(page.size(), 4u);
    // Index 0 is the text layer, so the three controls sit at 1 to 3.
    EXPECT_EQ(get(page[1].style, "box-sizing"), "content-box");
    EXPECT_EQ(get(page[2].style, "box-sizing"), "content-box");
    EXPECT_EQ(get(page[2].style, "width"), "13.5em");
    // The last input declares border-box itself, so the default must not replace it.
    EXPECT_NE(get(page[3].style, "box-sizing"), "content-box");
}

// HTML §4.10.11: a textarea is `rows` lines tall (2 without the attribute, or with one that is no
// positive integer), lines of its own line height; a declared height wins.
TEST(ImportGenerated, TextareaRowsTable) {
    struct Case {
        const char* attributes;
        const char* css;
        const char* height;
    } cases[] = {
        {" rows=\"4\"", "line-height: 20px", "80px"},
        {"", "line-height: 20px", "40px"},
        {" rows=\"0\"", "line-height: 20px", "40px"},
        {" rows=\"x\"", "line-height: 20px", "40px"},
        {" rows=\" 3px\"", "line-height: 20px", "60px"},
        {" rows=\"99999999999\"", "line-height: 20px", "40px"},
        {" rows=\"3\"", "line-height: 1.5", "4.5em"},
        {" rows=\"3\"", "line-height: 2em", "6em"},
        {" rows=\"3\"", "line-height: 1rem", "3rem"},
        {" rows=\"2\"", "", "2.6em"},
        {" rows=\"5\"", "line-height: 20px; height: 7px", "7px"},
        // A border-box control adds its paddings and borders.
        {" rows=\"3\"", "line-height: 1.5; box-sizing: border-box; padding: 10px 12px; border: 1px solid",
         "calc(4.5em + 22px)"},
        {" rows=\"1\"", "line-height: 20px; box-sizing: border-box; padding: 1em 0; border: thick solid",
         "calc(2em + 30px)"},
    };
    // Height is rows times line height, in the unit of the line height: 4 × 20px = 80px, 3 × 1.5 =
    // 4.5em. With no line height set a line counts 1.3em, so two make 2.6em. With border-box,
    // paddings 10 + 10 and borders 1 + 1 add 22px; in the last case a thick border is 5px a side,
    // so 20 + 10 = 30px and 2em of padding.
    for (const Case& c : cases) {
        const std::string html =
            std::string("<textarea") + c.attributes + " style=\"" + c.css + "\">t</textarea>";
        // The height has to be the same for fragments and whole pages.
        for (bool page_import : {true, false}) {
            auto nodes = convert(html, page_import);
            const ParsedNode* area = nullptr;
            // Looks the textarea up by tag because a whole page can put a text layer before it, so
            // its index depends on the mode.
            for (const ParsedNode& n : nodes)
                if (n.tag == "textarea") area = &n;
            ASSERT_NE(area, nullptr) << html;
            EXPECT_EQ(get(area->style, "height"), c.height) << html << (page_import ? " (page)" : "");
        }
    }
}

TEST(ImportGenerated, TablePlacement) {
    struct Case {
        const char* table;
        const char* cells;
    } cases[] = {
        // Header rows first, then body and direct rows in document order, then footer rows.
        {"<table><tbody><tr><td>b</td></tr></tbody><thead><tr><td>h</td></tr></thead><tr><td>d</td></tr>"
         "<tfoot><tr><td>f</td></tr></tfoot><tbody><tr><td>b2</td></tr></tbody></table>",
         "h 1 / span 1 1 / span 1, b 2 / span 1 1 / span 1, d 3 / span 1 1 / span 1, b2 4 / span 1 1 / span 1, "
         "f 5 / span 1 1 / span 1"},
        {"<table><tr><td colspan=\"2\">a</td><td>b</td></tr></table>", "a 1 / span 1 1 / span 2, b 1 / span 1 3 / span 1"},
        {"<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
         "a 1 / span 2 1 / span 1, b 1 / span 1 2 / span 1, c 2 / span 1 2 / span 1, d 2 / span 1 3 / span 1"},
        {"<table><tr><td rowspan=\"0\">a</td><td colspan=\"\">b</td><td colspan=\"-1\">c</td><td colspan=\" +2 \">d</td>"
         "<td colspan=\"2x\">e</td></tr></table>",
         "a 1 / span 1 1 / span 1, b 1 / span 1 2 / span 1, c 1 / span 1 3 / span 1, d 1 / span 1 4 / span 2, "
         "e 1 / span 1 6 / span 1"},
        // Spans are clamped, and a row span ends at the last row.
        {"<table><tr><td rowspan=\"4000000000\" colspan=\"4000000000\">a</td></tr><tr><td>b</td></tr></table>",
         "a 1 / span 2 1 / span 1000, b 2 / span 1 1001 / span 1"},
        {"<table><tr><td colspan=\"99999999999999999999999\">a</td></tr></table>", "a 1 / span 1 1 / span 1"},
        // Captions first across all columns, each in a row above the cells; columns and loose text give
        // nothing.
        {"<table> loose <colgroup><col></colgroup><tr><td>a</td></tr><caption>c</caption></table>",
         "c 1 1 / -1, a 2 / span 1 1 / span 1"},
        {"<table><caption>c</caption><caption>d</caption><tr><td>a</td></tr></table>",
         "c 1 1 / -1, d 2 1 / -1, a 3 / span 1 1 / span 1"},
    };
    // A cell takes the first free column of its row. With a spanning two rows in column 1, c of
    // the second row starts at column 2. A colspan of 2 at column 4 moves the next cell to 6. The
    // clamp is 1000 columns, which puts b at 1001 because a still covers its row, but a number as
    // long as the run of nines counts as 1.
    for (const Case& c : cases) EXPECT_EQ(cells(one_table(c.table)), c.cells) << c.table;
}

// Border spacing lies around the cells only: a caption reaches the table's sides and the edge or caption
// above it, whatever spacing the table has, outside the table's own border; in a collapsed table it
// reaches over the half borders of the table's edges.
TEST(ImportGenerated, CaptionsTakeNoBorderSpacing) {
    struct Case {
        const char* table;
        const char* left;
        const char* right;
        const char* top;
    } cases[] = {
        {"<table><caption>c</caption><tr><td>a</td></tr></table>", "-2px", "-2px",
         "-2px"},
        {"<table style=\"border-spacing: 6px\"><caption style=\"margin-left: 10px\">c</caption><tr><td>a</td></tr></table>",
         "4px", "-6px", "-6px"},
        {"<table style=\"border-collapse: collapse\"><caption>c</caption><tr><td>a</td></tr></table>", "-", "-", "-"},
        {"<table style=\"border-collapse: collapse\"><caption>c</caption><tr><td style=\"border: 2px solid\">a</td></tr></table>",
         "-1px", "-1px", "-1px"},
        {"<table style=\"border: 3px solid; border-spacing: 0\"><caption>c</caption><tr><td>a</td></tr></table>", "-3px",
         "-3px", "-3px"},
        {"<table style=\"border: 1px solid; border-spacing: 2px 5px\"><caption>c</caption><tr><td>a</td></tr></table>",
         "-3px", "-3px", "-6px"},
        {"<table style=\"border-spacing: 0\"><caption>c</caption><tr><td>a</td></tr></table>", "-", "-", "-"},
    };
    // Each margin is the caption's own minus the spacing and the table border on that side. With a
    // 1px border and spacing 2px 5px, the sides give -(1 + 2) = -3px and the top -(1 + 5) = -6px;
    // a declared 10px with 6px spacing leaves 4px. Where nothing is to be made up, no margin is
    // written.
    for (const Case& c : cases) {
        // The table needs a name of its own: children and caption below are references into it.
        const ParsedNode table = one_table(c.table);
        const auto& children = kids(table);
        ASSERT_FALSE(children.empty()) << c.table;
        // Captions are placed ahead of the cells, so the first child is the caption.
        const Style& caption = children.front().style;
        EXPECT_EQ(get(caption, "margin-left"), c.left) << c.table;
        EXPECT_EQ(get(caption, "margin-right"), c.right) << c.table;
        EXPECT_EQ(get(caption, "margin-top"), c.top) << c.table;
    }
}

TEST(ImportGenerated, TableStyles) {
    ParsedNode plain = one_table("<table data-name=\"Prices\" data-inline id=\"t\"><tr><td>a</td><td>b</td></tr></table>");
    EXPECT_EQ(plain.tag, "table");
    EXPECT_EQ(plain.name, "Prices");
    // data-name becomes the node's name and is left out of the attributes, while data-inline stays
    // with an empty value.
    EXPECT_EQ(plain.attributes, (Attributes{{"data-inline", ""}, {"id", "t"}}));
    EXPECT_EQ(get(plain.style, "display"), "grid");
    EXPECT_EQ(get(plain.style, "grid-template-columns"), "repeat(2, auto)");
    EXPECT_EQ(get(plain.style, "row-gap"), "2px");
    EXPECT_EQ(get(plain.style, "padding-top"), "2px");  // calc(0px + 2px)
    // Without a declared width the grid shrinks to its content, as a table does; a declared one,
    // 300px in the next table, is kept.
    EXPECT_EQ(get(plain.style, "width"), "fit-content");

    // Two spacings: the horizontal one between columns and at the sides, the vertical one between rows
    // and at the top and bottom.
    ParsedNode spaced = one_table("<table style=\"border-spacing: 4px 8px; width: 300px; padding-left: 1em\"><tr><td>a</td></tr></table>");
    EXPECT_EQ(get(spaced.style, "row-gap"), "8px");
    EXPECT_EQ(get(spaced.style, "column-gap"), "4px");
    // The outer spacing is added to the table's own padding. The units differ, so the sum stays a
    // calc().
    EXPECT_EQ(get(spaced.style, "padding-left"), "calc(1em + 4px)");
    EXPECT_EQ(get(spaced.style, "padding-top"), "8px");
    EXPECT_EQ(get(spaced.style, "width"), "300px");

    // Collapsed: cells abut, each laying out with half its borders; half of each edge's widest border
    // lies in the table, which has no padding of its own.
    ParsedNode collapsed = one_table(
        "<table style=\"border-collapse: collapse; padding: 9px\"><tr><td style=\"border: 1px solid\">a</td>"
        "<td style=\"border: 3px solid\">b</td></tr><tr><td style=\"border: 2px solid\">c</td></tr></table>");
    EXPECT_EQ(get(collapsed.style, "row-gap"), "0px");
    // Half the widest border on each edge: the top has 1px and 3px, giving 1.5px, and the left has
    // 1px and 2px, giving 1px. The declared 9px padding is ignored.
    EXPECT_EQ(get(collapsed.style, "padding-top"), "1.5px");
    EXPECT_EQ(get(collapsed.style, "padding-right"), "1.5px");
    EXPECT_EQ(get(collapsed.style, "padding-bottom"), "1px");
    EXPECT_EQ(get(collapsed.style, "padding-left"), "1px");
    const auto& c = kids(collapsed);
    for (const ParsedNode& cell : c) {
        EXPECT_EQ(get(cell.style, "border-collapse"), "collapse");
        // Cells get no negative margins to overlap their borders; sharing is done through the
        // widths checked below.
        EXPECT_EQ(get(cell.style, "margin-left"), "-");
        EXPECT_EQ(get(cell.style, "margin-top"), "-");
    }
    // Two cells on one grid line share the wider border: each lays out with its half and paints it whole.
    ASSERT_EQ(c.size(), 3u);
    // The line between a and b takes the wider of 1px and 3px, and the one between a and c the
    // wider of 1px and 2px. Both neighbours carry the same width.
    EXPECT_EQ(get(c[0].style, "border-right-width"), "3px");
    EXPECT_EQ(get(c[0].style, "border-bottom-width"), "2px");
    EXPECT_EQ(get(c[1].style, "border-left-width"), "3px");
    EXPECT_EQ(get(c[2].style, "border-top-width"), "2px");

    // The table's own border joins its edge cells', which paint it where it is the wider; the table
    // paints none.
    ParsedNode bordered = one_table(
        "<table style=\"border-collapse: collapse; border: 4px solid red\"><tr><td style=\"border: 1px solid\">a</td>"
        "<td style=\"border: 6px solid\">b</td></tr></table>");
    const auto& b = kids(bordered);
    ASSERT_EQ(b.size(), 2u);
    // The table's 4px beats the first cell's 1px, and its red comes along, but loses to the second
    // cell's 6px. The top padding is then 6 / 2 = 3px and the left one 4 / 2 = 2px.
    EXPECT_EQ(get(bordered.style, "border-top-width"), "0px");
    EXPECT_EQ(get(b[0].style, "border-top-width"), "4px");
    EXPECT_EQ(get(b[0].style, "border-top-color"), "#FF0000");
    EXPECT_EQ(get(b[1].style, "border-top-width"), "6px");
    EXPECT_EQ(get(bordered.style, "padding-top"), "3px");
    EXPECT_EQ(get(bordered.style, "padding-left"), "2px");

    ParsedNode rows = one_table(
        "<table><tbody style=\"border-top: 2px dashed\"><tr style=\"background-color: red\"><td style=\"vertical-align: top\">a</td>"
        "<td style=\"background-color: blue\">b</td><th style=\"vertical-align: bottom\">c</th></tr></tbody></table>");
    const auto& r = kids(rows);
    ASSERT_EQ(r.size(), 3u);
    // Grid children have no row or body node around them, so a row's background and a body's top
    // border have to move to the cells. A cell's own background wins, as the blue one shows.
    EXPECT_EQ(get(r[0].style, "background-color"), "#FF0000");
    EXPECT_EQ(get(r[1].style, "background-color"), "#0000FF");
    EXPECT_EQ(get(r[0].style, "border-top-style"), "dashed");
    EXPECT_EQ(get(r[0].style, "display"), "flex");
    // In a column flex box justify-content works vertically, which lets it stand in for
    // vertical-align: top, middle and bottom become flex-start, center and flex-end. A td that
    // declares none is centred.
    EXPECT_EQ(get(r[0].style, "flex-direction"), "column");
    EXPECT_EQ(get(r[0].style, "justify-content"), "flex-start");
    EXPECT_EQ(get(r[1].style, "justify-content"), "center");
    EXPECT_EQ(get(r[2].style, "justify-content"), "flex-end");
}

TEST(ImportGenerated, HugeSpansStayInProportionToTheCells) {
    std::string html = "<table>";
    // Each row's cell reaches down to the last row and so pushes the cells of later rows to the
    // right. Together they cover 1000 × (1000 + 999 + … + 1) = 500,500,000 slots, so a placement
    // that marks every slot would need far more work and memory than 1000 cells warrant.
    for (int i = 0; i < 1000; ++i) html += "<tr><td rowspan=\"65534\" colspan=\"1000\">x</td></tr>";
    ParsedNode table = one_table(html + "</table>");
    const auto& c = kids(table);
    ASSERT_EQ(c.size(), 1000u);
    EXPECT_EQ(get(c.back().style, "grid-row"), "1000 / span 1");
    // The 999 cells above each block 1000 columns in the last row, so its cell starts at 999 ×
    // 1000 + 1 = 999001. Its row span is cut to the one row left.
    EXPECT_EQ(get(c.back().style, "grid-column"), "999001 / span 1000");
    EXPECT_EQ(get(table.style, "grid-template-columns"), "repeat(1000000, auto)");
}
