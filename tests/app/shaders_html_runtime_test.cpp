// The catalogue-backed shader runtime the program installs: pages written from a design carry the script
// for the catalogue shaders they use, and React components name the published Paper Shaders components
// with the fill's parameters as props.

#include <gtest/gtest.h>

#include <string>

#include "app/shaders/html_runtime.h"
#include "shaders/catalog.h"
#include "shaders/params.h"
#include "design-core/document/document.h"
#include "design-core/document/parsed_node.h"
#include "design-core/html/parse.h"
#include "design-core/html/standalone.h"
#include "design-core/html/writer.h"
#include "design-core/react/export.h"

using namespace design_core;

namespace {

struct Installed {
    Installed() { olvik::shaders::install_html_runtime(); }
    ~Installed() { html::install_shader_runtime(nullptr); }
};

NodeId add(Document& doc, std::optional<NodeId> parent, Attributes attributes, std::string_view css) {
    NodeId id = doc.create("div", Style::parse(css), Content::children());
    doc.node_mut(id)->attributes = std::move(attributes);
    doc.attach(id, parent, std::nullopt, Point{});
    return id;
}

}  // namespace

TEST(ShaderHtmlRuntime, PagesAndComponentsSeeTheCatalogue) {
    Installed installed;
    Document doc;
    NodeId root = add(doc, std::nullopt, {}, "width: 300px");
    add(doc, root, {{"data-shader", "mesh-gradient"}, {"data-speed", "0"}, {"data-colors", "#ff0000, #00ff00"}},
        "width: 100px; height: 50px");
    add(doc, root, {{"data-shader", "dot-grid"}}, "width: 100px; height: 50px");
    add(doc, root, {{"data-shader", "no-such-shader"}}, "width: 100px; height: 50px");

    const std::string page = html::document_to_html(doc, {}, "Inter", "T", false);
    const std::size_t script = page.find("<script type=\"module\" data-paper-shaders>\n");
    ASSERT_NE(script, std::string::npos) << page;
    EXPECT_NE(page.find("const SHADERS = {\"dot-grid\":{\"fragment\":\"dotGridFragmentShader\""), std::string::npos);
    EXPECT_NE(page.find(",\"mesh-gradient\":{\"fragment\":\"meshGradientFragmentShader\""), std::string::npos);
    EXPECT_EQ(page.find("\"no-such-shader\":"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</script>\n</body>\n</html>\n"));
    // A page of one nested fill carries the script too.
    const NodeId fill = doc.get(root)->content.child_ids()->front();
    EXPECT_NE(html::fragment_to_html(doc, fill, "Inter", "T").find("data-paper-shaders"), std::string::npos);

    const react::ReactExport component = react::layer_to_react(doc, root, "Inter");
    EXPECT_TRUE(component.tsx.starts_with("import { DotGrid, MeshGradient } from \"@paper-design/shaders-react\";\n"))
        << component.tsx;
    EXPECT_NE(component.tsx.find("<MeshGradient colors={[\"#ff0000\",\"#00ff00\"]} speed={0} className=\"w-[100px] h-[50px]\"></MeshGradient>"), std::string::npos)
        << component.tsx;
    EXPECT_NE(component.tsx.find("<DotGrid"), std::string::npos);
    // An id the catalogue does not know stays an element.
    EXPECT_NE(component.tsx.find("<div className=\"w-[100px] h-[50px]\"></div>"), std::string::npos) << component.tsx;
}

// Offline the package never mounts: each coloured fill shows its first colour instead, by a rule of its
// own attributes that lets go once a canvas is in the fill. The fills' own styles do not change.
TEST(ShaderHtmlRuntime, ColouredFillsShowTheirFirstColourUntilMounted) {
    Installed installed;
    Document doc;
    NodeId root = add(doc, std::nullopt, {}, "width: 300px");
    add(doc, root, {{"data-shader", "mesh-gradient"}, {"data-colors", "#ff0000, #00ff00"}}, "width: 100px; height: 50px");
    add(doc, root, {{"data-shader", "mesh-gradient"}, {"data-colors", "#ff0000, #00ff00"}}, "width: 10px; height: 5px");
    add(doc, root, {{"data-shader", "mesh-gradient"}}, "width: 100px; height: 50px");
    add(doc, root, {{"data-shader", "mesh-gradient"}, {"data-colors", "#0000ff, \"</style><b>"}}, "height: 9px");
    add(doc, root, {{"data-shader", "no-such-shader"}, {"data-colors", "#123456"}}, "height: 9px");
    const std::string page = html::document_to_html(doc, {}, "Inter", "T", false);

    const ::shaders::Shader* mesh = ::shaders::catalog().shader("mesh-gradient");
    ASSERT_NE(mesh, nullptr);
    const std::string preset_first =
        ::shaders::color::to_hex(::shaders::color::parse(::shaders::ShaderSpec::from_preset(*mesh, 0).colors().front()));
    const std::string expected =
        "<style data-shader-fallbacks>"
        "[data-shader=\"mesh-gradient\"][data-colors=\"#ff0000, #00ff00\"]:not(:has(>canvas)){background-color:#ff0000}"
        "[data-shader=\"mesh-gradient\"]:not([data-colors]):not(:has(>canvas)){background-color:" + preset_first + "}"
        "[data-shader=\"mesh-gradient\"][data-colors=\"#0000ff, \\\"\\3c /style\\3e \\3c b\\3e \"]:not(:has(>canvas))"
        "{background-color:#0000ff}"
        "</style>\n<script type=\"module\" data-paper-shaders>";
    EXPECT_NE(page.find(expected), std::string::npos) << page;
    // The rules sit after the body's markup, in no element's style attribute.
    EXPECT_EQ(page.find("background-color:#ff0000", page.find("<body")), page.find(expected) + expected.find("background-color:#ff0000"));

    // Read back, the fills are as they were: the same text again, no background of their own.
    auto [nodes, theme] = html::parse_html_with_theme(page);
    Document back;
    insert_parsed(back, std::nullopt, std::nullopt, Point{}, nodes);
    EXPECT_EQ(html::document_to_html(back, {}, "Inter", "T", false), page);
    for (NodeId fill : *back.get(back.roots().front())->content.child_ids())
        EXPECT_FALSE(back.get(fill)->style.get("background-color").has_value());

    // A page without coloured fills has no block.
    Document plain;
    add(plain, std::nullopt, {{"data-shader", "no-such-shader"}}, "width: 10px");
    EXPECT_EQ(html::document_to_html(plain, {}, "Inter", "T", false).find("data-shader-fallbacks"), std::string::npos);
}

TEST(ShaderHtmlRuntime, AStoredFormWithItsRuntimeReadsBackToTheSameText) {
    Installed installed;
    Document doc;
    NodeId root = add(doc, std::nullopt, {}, "width: 300px");
    add(doc, root, {{"data-shader", "mesh-gradient"}, {"data-speed", "0"}}, "width: 100px; height: 50px");
    add(doc, std::nullopt, {{"data-shader", "dot-grid"}, {"data-size", "3"}}, "width: 40px; height: 40px");
    const std::string once = html::document_to_html(doc, {}, "Inter", "T", false);
    ASSERT_NE(once.find("data-paper-shaders"), std::string::npos);
    // The script is the writer's: reading the page back makes no layer of it.
    auto [nodes, theme] = html::parse_html_with_theme(once);
    ASSERT_EQ(nodes.size(), 2u);
    Document back;
    insert_parsed(back, std::nullopt, std::nullopt, Point{}, nodes);
    EXPECT_EQ(html::document_to_html(back, {}, "Inter", "T", false), once);
}
