// Paper Shaders components render the div whose attributes the shader library reads back as the same
// shader with the same parameter values.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "design-core/jsx/page.h"
#include "shaders/catalog.h"
#include "shaders/params.h"

namespace design_core::jsx {
namespace {

// The attributes of the first element whose opening tag starts with `<div data-shader=`.
std::vector<shaders::Attr> shader_div_attributes(const std::string& page) {
    // Stays empty when the page has no such div, which the caller checks for.
    std::vector<shaders::Attr> attrs;
    size_t at = page.find("<div data-shader=");
    if (at == std::string::npos) return attrs;
    // Skips `<div`, so the scan starts at the space before data-shader.
    size_t i = at + 4;
    auto unescape = [](std::string v) {
        // &amp; is decoded last: otherwise &amp;lt; would first become &lt; and then <, although
        // the value was the text &lt;.
        for (auto [from, to] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#39;", "'"}, {"&amp;", "&"}})
            for (size_t p; (p = v.find(from)) != std::string::npos;) v.replace(p, std::string_view(from).size(), to);
        return v;
    };
    while (i < page.size() && page[i] != '>') {
        while (page[i] == ' ') ++i;
        size_t eq = page.find('=', i);
        size_t space = page.find_first_of(" >", i);
        // When the next = lies beyond the next space or >, it belongs to something later, so this
        // attribute has no value and is stored with an empty one.
        if (eq == std::string::npos || eq > space) {
            if (page[i] == '>') break;
            attrs.emplace_back(page.substr(i, space - i), "");
            i = space;
            continue;
        }
        // eq + 2 steps over the = and the opening quote. The value runs to the next quote, so
        // spaces and > inside it do not end it; a quote inside is written as &quot;.
        size_t end = page.find('"', eq + 2);
        attrs.emplace_back(page.substr(i, eq - i), unescape(page.substr(eq + 2, end - eq - 2)));
        i = end + 1;
    }
    return attrs;
}

TEST(JsxShaderComponents, EveryShaderReadsBack) {
    DirHost host(std::filesystem::temp_directory_path());
    // The fixed seed gives the same varied numbers on each run, so a failure can be repeated.
    std::mt19937 rng(17);
    const auto& catalog = shaders::catalog();
    ASSERT_FALSE(catalog.shaders.empty());
    for (const shaders::Shader& shader : catalog.shaders) {
        // The default preset's values, numbers varied.
        shaders::Json props = shader.default_preset().params;
        // Multiplies by 0.5 to 1.49 and rounds to three decimals: 0.4 with a draw of 20 gives 0.4
        // x 0.7 = 0.28. Integers, and numbers inside lists, keep their preset values.
        for (auto& [name, value] : props.items())
            if (value.is_number_float()) value = std::round(value.get<double>() * (0.5 + (rng() % 100) / 100.0) * 1000) / 1000;
        // JSON text is also a valid object literal in the snippet, so the preset can be spread as
        // props. The props after it are not shader parameters.
        std::string source = "import { " + shader.component + " } from '@paper-design/shaders-react';\n"
                             "const props = " + props.dump() + ";\n"
                             "export default () => <" + shader.component + " {...props} width={320} height=\"50%\" "
                             "minPixelRatio={2} onClick={() => 1} className=\"hero\" />;\n";
        auto page = jsx_to_html(source, std::nullopt, host);
        ASSERT_TRUE(page.ok()) << page.error();
        std::vector<shaders::Attr> attrs = shader_div_attributes(*page);
        ASSERT_FALSE(attrs.empty()) << shader.component << ": " << *page;
        EXPECT_EQ(attrs.front(), (shaders::Attr{"data-shader", shader.id}));
        auto spec = shaders::ShaderSpec::from_attrs(attrs);
        ASSERT_TRUE(spec) << shader.component;
        EXPECT_EQ(spec->id, shader.id);
        for (const auto& [name, value] : props.items()) {
            const shaders::Json* read = spec->get(name);
            ASSERT_TRUE(read) << shader.component << "." << name;
            // Numbers are compared as doubles, so 1 and 1.0 count as equal even if one was read
            // back as an integer.
            bool same = read->is_number() && value.is_number() ? read->get<double>() == value.get<double>()
                                                                : shaders::json_equal(*read, value);
            EXPECT_TRUE(same) << shader.component << "." << name << ": " << read->dump()
                                                           << " vs " << value.dump();
        }
        // The sizes become styles: the number gets px and the string stays as it is. minPixelRatio
        // must leave no attribute behind.
        EXPECT_NE(page->find("style=\"width: 320px; height: 50%\""), std::string::npos) << *page;
        EXPECT_EQ(page->find("min-pixel-ratio"), std::string::npos);
        EXPECT_NE(page->find("class=\"hero\""), std::string::npos);
    }
}

TEST(JsxShaderComponents, UnknownComponentsAreNamedComponents) {
    DirHost host(std::filesystem::temp_directory_path());
    // The name is not in the catalog and is imported under an alias. It must not fail the page but
    // render as a plain div that keeps its class and children.
    auto page = jsx_to_html("import { NotAShader as N } from '@paper-design/shaders-react';\n"
                            "export default () => <N className=\"x\">in</N>;",
                            std::nullopt, host);
    ASSERT_TRUE(page.ok());
    EXPECT_NE(page->find("<div class=\"x\">in</div>"), std::string::npos) << *page;
}

}  // namespace
}  // namespace design_core::jsx
