/*
 * Checks the two steps that give a page its shaders: used picks the catalog ids out of HTML text,
 * and runtime turns ids into the module script block. Whole blocks are compared with stored files,
 * then short fragments pin single details.
 */
#include "shaders/web.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shaders/catalog.h"

namespace shaders::web {
namespace {

// Binary mode keeps line endings as stored, so the comparison is byte for byte. A file that cannot
// be opened yields an empty string, which shows up as a mismatch.
std::string golden(const char* name) {
    std::ifstream file(std::string(OLVIK_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(WebRuntime, FindsTheCatalogIdsAPageUses) {
    using Ids = std::set<std::string>;
    struct Case {
        std::string html;
        Ids ids;
    };
    // Ids match exactly, in case and spacing, inside double quotes, with entities left undecoded.
    // Repeats collapse into one, a value cut off by the end of the text still counts, and the
    // marker in plain text must not swallow the real attribute after it.
    for (const Case& t : std::vector<Case>{
             {R"(<div data-shader="mesh-gradient"></div><div data-shader="dot-grid"></div><i data-shader="mesh-gradient">)",
              {"dot-grid", "mesh-gradient"}},
             {R"(<div data-shader="nope"></div>)", {}},
             {R"(<div data-shader="Mesh-Gradient"></div><div data-shader=" voronoi"></div>)", {}},
             {R"(<div data-shader='voronoi'></div>)", {}},
             {R"(<div data-shader="voronoi&#x20;"></div>)", {}},
             {R"(<div data-shader="warp)", {"warp"}},
             {R"(<p>data-shader="</p><div data-shader="waves"></div>)", {"waves"}},
             {R"(<div data-shader="swirl" data-shader="spiral"></div>)", {"spiral", "swirl"}},
             {"", {}},
         }) {
        EXPECT_EQ(used(t.html), t.ids) << t.html;
    }
}

TEST(WebRuntime, WritesTheScriptBlock) {
    EXPECT_EQ(runtime({}), "");
    EXPECT_EQ(runtime({"nope"}).find("\"nope\""), std::string::npos);
    EXPECT_EQ(runtime({"dot-grid", "mesh-gradient"}), golden("runtime-dot-grid-mesh-gradient.txt"));
    EXPECT_EQ(runtime({"heatmap", "voronoi"}), golden("runtime-heatmap-voronoi.txt"));
    const std::string block = runtime({"dot-grid", "mesh-gradient"});
    EXPECT_TRUE(block.starts_with("<script type=\"module\" data-paper-shaders>\nimport * as S from \"https://cdn.jsdelivr.net/npm/@paper-design/shaders@" +
                                  catalog().version + "/+esm\";\nconst SHADERS = {\"dot-grid\":{\"fragment\":\"dotGridFragmentShader\","));
    EXPECT_TRUE(block.ends_with("\n</script>\n"));
    // The search runs on serialised text, so number spelling matters: 1.0 here and 1 for scale
    // below are different strings.
    EXPECT_NE(block.find(R"("table":{"contain":1.0,"cover":2.0,"none":0.0})"), std::string::npos);
    // Unset limits appear as null here, unlike in the catalog's to_json, which drops the key.
    EXPECT_NE(block.find(R"("maxColorCount":null,"maxPixelCount":20358144.0,"mipmaps":[],"processor":null)"), std::string::npos);
    EXPECT_NE(block.find(R"("mesh-gradient":{"fragment":"meshGradientFragmentShader","defaults":{"fit":"contain","scale":1,)"), std::string::npos);
    EXPECT_NE(block.find(R"("uniforms":[{"uniform":"u_colors","kind":"colors","param":"colors","table":null},)"), std::string::npos);
    const std::string heatmap = runtime({"voronoi", "heatmap"});
    EXPECT_NE(heatmap.find(R"({"uniform":"u_noiseTexture","kind":"noise","param":null,"table":null})"), std::string::npos);
    EXPECT_NE(heatmap.find(R"("mipmaps":["u_image"],"processor":"heatmap")"), std::string::npos);
}

}  // namespace
}  // namespace shaders::web
