// React export: component names, JSX strings and text, the HTML-to-JSX conversion, theme.css and the
// whole component, shader components included through a one-entry test catalog.

#include <gtest/gtest.h>

#include <string>

#include "design-core/document/document.h"
#include "design-core/html/shader_runtime.h"
#include "design-core/react/export.h"

using namespace design_core;
using namespace design_core::react;

namespace {

// Builds a node from inline CSS and attaches it under the parent, or at the top level when the
// parent is nullopt. The returned id is what the tests use to set a name, the hidden flag or
// attributes afterwards.
NodeId add(Document& doc, std::optional<NodeId> parent, const char* tag, Content content, std::string_view css = "") {
    NodeId id = doc.create(tag, Style::parse(css), std::move(content));
    doc.attach(id, parent, std::nullopt, Point{});
    return id;
}

// One shader, "waves" (component Waves), with parameters speed and colorBack read from data-speed and
// data-color-back; a second, "grain" (component GrainGradient), without parameters.
class TestCatalog final : public html::ShaderRuntime {
  public:
    // This catalog reports no shaders in use and supplies no runtime source; its data comes from
    // the two component methods below.
    std::set<std::string> used(std::string_view) const override { return {}; }
    std::string runtime(const std::set<std::string>&) const override { return {}; }
    // Waves is listed first on purpose of order checks: the import line expected further down has
    // the names sorted, not in this sequence.
    std::vector<std::string> components() const override { return {"Waves", "GrainGradient"}; }
    // Collects parameters in the order of the attributes and decides on the component only after
    // the loop, so data-shader may stand before or after them. A missing or unknown id gives
    // nullopt, and the parameters gathered so far are dropped.
    std::optional<html::ShaderComponent> component_for(
        const std::vector<std::pair<std::string, std::string>>& attributes) const override {
        std::optional<std::string> id;
        html::ShaderComponent out;
        for (const auto& [name, value] : attributes) {
            if (name == "data-shader") id = value;
            // The parameter is stored as a number, which the export writes in braces without
            // quotes. std::stod throws when the text does not start with a number, so test markup
            // has to give a numeric speed.
            if (name == "data-speed") out.props.emplace_back("speed", std::stod(value));
            if (name == "data-color-back") out.props.emplace_back("colorBack", value);
        }
        // An empty optional compares unequal to a string, so markup without data-shader falls
        // through to nullopt with no separate check.
        if (id == "waves") out.component = "Waves";
        else if (id == "grain") out.component = "GrainGradient";
        else return std::nullopt;
        return out;
    }
};

// Ties the process-wide shader runtime to a scope. The destructor body runs before the catalog
// member is destroyed, so the pointer is withdrawn while its target still exists, and later tests
// start without a catalog.
struct InstalledCatalog {
    TestCatalog catalog;
    InstalledCatalog() { html::install_shader_runtime(&catalog); }
    ~InstalledCatalog() { html::install_shader_runtime(nullptr); }
};

}  // namespace

// A component name has to be a JavaScript identifier, and JSX takes a lower-case tag for an HTML
// element. Words are therefore joined with their first letters raised, while the remaining letters
// keep their case, as HELLO does.
TEST(ReactExport, ComponentNames) {
    // A name that would begin with a digit gets Design in front, which also holds for the Arabic
    // digit, and a name with no usable characters becomes plain Design. Raising a letter can
    // lengthen the name: ß turns into SS. Bytes that are not valid UTF-8 act as separators and
    // vanish.
    const std::pair<const char*, const char*> cases[] = {
        {"my card", "MyCard"}, {"hero-section_2", "HeroSection2"}, {"HELLO world", "HELLOWorld"},
        {"3d card", "Design3dCard"}, {"!!!", "Design"}, {"", "Design"}, {"123", "Design123"},
        {"Ärger frei", "ÄrgerFrei"}, {"Frame", "Frame"}, {"ßig straße", "SSigStraße"},
        {"ǆemal", "Ǆemal"}, {"\xff\xfe card", "Card"}, {"٣ card", "Design٣Card"},
    };
    for (const auto& [layer, expected] : cases) EXPECT_EQ(component_name(layer), expected) << layer;
}

// Plain text becomes a quoted attribute value. Text that JSX would read differently, or that a
// quoted attribute can't hold, becomes a JavaScript string in braces.
TEST(ReactExport, JsxStrings) {
    EXPECT_EQ(jsx_string("word"), "\"word\"");
    EXPECT_EQ(jsx_string("it's"), "\"it's\"");
    EXPECT_EQ(jsx_string("a{b}"), "{\"a{b}\"}");
    EXPECT_EQ(jsx_string("a\nb"), "{\"a\\nb\"}");
    // A JSX attribute string has no backslash escapes, so a double quote in the text forces the
    // braced form, where both the quote and the backslash are escaped.
    EXPECT_EQ(jsx_string("say \"hi\"\\"), "{\"say \\\"hi\\\"\\\\\"}");
    // JSX decodes character references in attribute strings: "&lt;" must reach React as written.
    EXPECT_EQ(jsx_string("&lt;"), "{\"&lt;\"}");
    // Control characters and non-ASCII letters don't force the braced form by themselves and pass
    // through unchanged.
    EXPECT_EQ(jsx_string("\x01\t\x7f é"), "\"\x01\t\x7f é\"");
    EXPECT_EQ(jsx_string("\\\x01\t"), "{\"\\\\\\u0001\\t\"}");
}

// Compares complete output, so indentation and the final newline are part of what is checked. A
// leading element is indented by four spaces to fit inside the return statement of the component.
TEST(ReactExport, HtmlToJsx) {
    // Text with outer spaces is written as a string expression that holds them exactly. Inline
    // styles merge into className after the existing classes, and data attributes are left out.
    // Numeric attributes become numbers only if their value is one: colspan 2 gives {2}, rowspan x
    // stays a string. Form values turn into defaultValue and defaultChecked, because React would
    // otherwise hold the field at the given value. A textarea loses the newline right after its
    // opening tag, as in HTML. An unclosed span ends with its enclosing div, and its late end tag
    // is ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"", "\n"},
        {"<p>Hello</p>\n", "    <p>Hello</p>\n\n"},
        // Texts: decoded, braced when JSX would read them otherwise.
        {"<p>&lt;b&gt;</p>", "    <p>{\"<b>\"}</p>\n"},
        {"<p>a &amp;lt; b</p>", "    <p>{\"a &lt; b\"}</p>\n"},
        {"<p>x{y}</p>", "    <p>{\"x{y}\"}</p>\n"},
        {"<p><b>a</b> rest</p>", "    <p><b>a</b>{\" rest\"}</p>\n"},
        {"<p><b>a</b> <i>b</i></p>", "    <p><b>a</b>{\" \"}<i>b</i></p>\n"},
        {"<div>\n  <p>a</p>\n  text\n</div>\n", "    <div>\n      <p>a</p>{\"\\n  text\\n\"}</div>\n\n"},
        {"<p>a<br>b</p>", "    <p>a<br />b</p>\n"},
        {"<img src=\"a.png\" alt=\"\">", "    <img src=\"a.png\" alt=\"\" />\n"},
        // Attributes.
        {"<div class=\"x\" data-id=\"3\" style=\"display: flex; padding: 8px\"></div>",
         "    <div className=\"flex p-[8px]\"></div>\n"},
        {"<div style=\"\"></div>", "    <div></div>\n"},
        {"<label for=\"n\" tabindex=\"0\" aria-Label=\"L\">x</label>",
         "    <label htmlFor=\"n\" tabIndex={0} aria-label=\"L\">x</label>\n"},
        {"<input value=\"v\" checked disabled readonly maxlength=\"3\">",
         "    <input defaultValue=\"v\" defaultChecked disabled readOnly maxLength={3} />\n"},
        {"<button title=\"\" hidden=\"hidden\">b</button>", "    <button title=\"\" hidden=\"hidden\">b</button>\n"},
        {"<a title='a &amp; b' href=x>l</a>", "    <a title={\"a & b\"} href=\"x\">l</a>\n"},
        {"<td colspan=\"2\" rowspan=\"x\">c</td>", "    <td colSpan={2} rowSpan=\"x\">c</td>\n"},
        {"<textarea rows=\"2\">\nline &lt;1&gt;\n2</textarea><p>n</p>",
         "    <textarea rows={2} defaultValue={\"line <1>\\n2\"} /><p>n</p>\n"},
        {"<textarea></textarea>", "    <textarea />\n"},
        // A select chooses its option by its defaultValue: the selected option's value, else its text.
        {"<select><option value=\"a\">A</option><option value=\"b\" selected>B</option></select>",
         "    <select defaultValue=\"b\"><option value=\"a\">A</option><option value=\"b\">B</option></select>\n"},
        {"<select><optgroup label=\"G\"><option>One</option><option selected disabled> Two </option></optgroup></select>",
         "    <select defaultValue=\"Two\"><optgroup label=\"G\"><option>One</option><option disabled>{\" Two \"}</option>"
         "</optgroup></select>\n"},
        {"<select value=\"x\"><option selected>y</option></select>",
         "    <select defaultValue=\"x\"><option>y</option></select>\n"},
        // SVG: element names keep their case inside svg, dashed attributes become camel case.
        {"<SVG viewBox=\"0 0 4 4\"><linearGradient id=\"g\"><stop stop-color=\"red\"/></linearGradient>"
         "<clipPath id=\"c\"><rect hidden=\"\"/></clipPath></svg>",
         "    <svg viewBox=\"0 0 4 4\"><linearGradient id=\"g\"><stop stopColor=\"red\" /></linearGradient>"
         "<clipPath id=\"c\"><rect hidden=\"\" /></clipPath></svg>\n"},
        {"<svg><path stroke-width=\"2\" xlink:href=\"#a\"/></svg><Div></Div>",
         "    <svg><path strokeWidth=\"2\" xlinkHref=\"#a\" /></svg><div></div>\n"},
        // Malformed input.
        {"<div><span>a</div></span>", "    <div><span>a</span></div>\n"},
        {"</section>", "</section>\n"},
        {"a < b", "{\"a \"}{\"< b\"}\n"},
        {"<p>1 <2</p>", "    <p>{\"1 \"}{\"<2\"}</p>\n"},
        {"<p>x<!-- note -->y</p>", "    <p>xy</p>\n"},
        {"<p>x<!-- open", "    <p>x\n"},
        {"<p title=\"open", "    <p title=\"open\">\n"},
        {"<", "{\"<\"}\n"},
        // Names that would make JSX say something else are left out.
        {"<a{...x}>t</a>", "    <a>t</a>\n"},
        {"<div {...(alert(1),{})} on.x=\"1\" =\"z\" ok=\"y\"></div>", "    <div ok=\"y\"></div>\n"},
    };
    for (const auto& [html, jsx] : cases) EXPECT_EQ(html_to_jsx(html), jsx) << html;
}

// Checks the stylesheet in its parts: the Tailwind import, the theme tokens, one block for each
// mode and the base layer at the end.
TEST(ReactExport, ThemeCss) {
    Document doc;
    // The base layer doesn't depend on the theme, so both expectations below append the same text.
    // Its last html rule holds the font family passed to theme_css.
    const std::string base =
        "\n@layer base {\n"
        "  *,::before,::after{box-sizing:border-box;margin:0;padding:0;border:0 solid}\n"
        "  html{line-height:normal;-webkit-text-size-adjust:100%;text-rendering:optimizeLegibility}\n"
        "  body{margin:0}\n"
        "  h1,h2,h3,h4,h5,h6{font-size:inherit;font-weight:inherit}\n"
        "  b,strong{font-weight:700}\n"
        "  i,em{font-style:italic}\n"
        "  small{font-size:80%}\n"
        "  code,kbd,samp,pre{font-family:ui-monospace,SFMono-Regular,Menlo,monospace;font-size:1em}\n"
        "  pre{white-space:pre}\n"
        "  a{color:inherit;text-decoration:inherit}\n"
        "  button,input,select,textarea{font:inherit;color:inherit;letter-spacing:inherit;background-color:transparent}\n"
        "  button{text-align:center}\n"
        "  img,svg,video,canvas{display:block}\n"
        "  ul,ol{list-style:none}\n"
        "  hr{height:0;color:inherit;border-top-width:1px}\n"
        "  table{border-collapse:collapse}\n"
        "  html { font-family: Inter, sans-serif; }\n"
        "}\n";
    // Without tokens there is no @theme block at all, and the base layer follows the import
    // directly.
    EXPECT_EQ(theme_css(doc, "Inter, sans-serif"), "@import \"tailwindcss\";\n" + base);

    Theme theme;
    theme.set("--color-brand", "#f00");
    theme.set("--radius-md", "6px");
    // A mode value goes into its own data-theme block and leaves the default in @theme untouched,
    // so brand stays #f00 there and is #0f0 only under dark.
    theme.set_in_mode("dark", "--color-brand", "#0f0");
    // This mode name contains characters that matter to its surroundings. The quote is escaped so
    // that it doesn't end the selector string, and the slash gets a backslash so that the text
    // can't close a style element. CSS reads an escaped slash as a slash, so the selector still
    // matches the name. The block comes after dark, which shows that modes keep their insertion
    // order instead of being sorted.
    theme.set_in_mode("a\"b</style>", "--radius-md", "2px");
    doc.set_theme(theme);
    EXPECT_EQ(theme_css(doc, "Inter, sans-serif"),
              "@import \"tailwindcss\";\n\n@theme {\n  --color-brand: #f00;\n  --radius-md: 6px;\n}\n"
              "\n[data-theme=\"dark\"] {\n  --color-brand: #0f0;\n}\n"
              "\n[data-theme=\"a\\\"b<\\/style>\"] {\n  --radius-md: 2px;\n}\n" + base);
}

// Follows a small layer tree through the whole export: the layer name gives the function name, the
// style gives className, and the hidden paragraph leaves no trace in the markup.
TEST(ReactExport, LayerToReact) {
    Document doc;
    NodeId card = add(doc, std::nullopt, "div", Content::children(), "display: flex; padding: 8px");
    doc.node_mut(card)->name = "Card";
    add(doc, card, "p", Content::text("Hello"));
    NodeId hidden = add(doc, card, "p", Content::text("Gone"));
    doc.node_mut(hidden)->hidden = true;
    const ReactExport out = layer_to_react(doc, card, "Inter");
    EXPECT_EQ(out.name, "Card");
    EXPECT_EQ(out.tsx,
              "import \"./theme.css\";\n\nexport default function Card() {\n  return (\n"
              "    <div className=\"flex p-[8px]\">\n      <p>Hello</p>\n    </div>\n\n  );\n}\n");
    // The stylesheet is the same as a direct theme_css call with the same font, so its content
    // needs no second check here.
    EXPECT_EQ(out.css, theme_css(doc, "Inter"));

    // A default id refers to no layer of this document. The export still returns a component,
    // under the fallback name that component_name gives for an empty string.
    const ReactExport missing = layer_to_react(doc, NodeId{}, "Inter");
    EXPECT_EQ(missing.name, "Design");
    EXPECT_NE(missing.tsx.find("function Design() {\n  return (\n\n  );\n}\n"), std::string::npos);
}

// Covers the replacement of a shader element by its component, first on markup alone and then
// through a document, where the import line is added.
TEST(ReactExport, ShaderComponents) {
    InstalledCatalog installed;
    // The catalog parameters come first, then the remaining attributes, then className built from
    // the style. The number is shortened from 0.1234567 to 0.123457, and the ampersand puts the
    // colour text into the braced form.
    EXPECT_EQ(html_to_jsx("<div data-shader=\"waves\" data-speed=\"0.1234567\" data-color-back=\"a&amp;b\" "
                          "title=\"t\" style=\"width: 10px\"></div>"),
              "    <Waves speed={0.123457} colorBack={\"a&b\"} title=\"t\" className=\"w-[10px]\"></Waves>\n");
    // Rounding leaves no trailing zeros, so 2.0000001 is written as 2.
    EXPECT_EQ(html_to_jsx("<div data-shader=\"waves\" data-speed=\"2.0000001\"></div>"),
              "    <Waves speed={2}></Waves>\n");
    // An id the catalog doesn't know leaves an ordinary div, and its data-shader attribute is
    // dropped like other data attributes.
    EXPECT_EQ(html_to_jsx("<div data-shader=\"other\"></div>"), "    <div></div>\n");

    Document doc;
    NodeId root = add(doc, std::nullopt, "div", Content::children());
    NodeId a = add(doc, root, "div", Content::children());
    // The attribute is set on the node itself, so this part also checks that node attributes reach
    // the conversion.
    doc.node_mut(a)->attributes.emplace_back("data-shader", "waves");
    NodeId b = add(doc, root, "div", Content::children());
    doc.node_mut(b)->attributes.emplace_back("data-shader", "grain");
    NodeId c = add(doc, root, "div", Content::children());
    doc.node_mut(c)->attributes.emplace_back("data-shader", "waves");
    // Waves occurs twice and comes first in the tree, yet the import names it once and after
    // GrainGradient. The list is thus free of duplicates and sorted, which keeps the output stable
    // when layers are reordered.
    const std::string tsx = layer_to_react(doc, root, "Inter").tsx;
    EXPECT_TRUE(tsx.starts_with("import { GrainGradient, Waves } from \"@paper-design/shaders-react\";\n"
                                "import \"./theme.css\";\n"))
        << tsx;
    // A component without parameters is written with no attributes.
    EXPECT_NE(tsx.find("<GrainGradient></GrainGradient>"), std::string::npos) << tsx;
}
