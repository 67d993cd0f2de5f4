// Oracle: components exported from designs that use CSS-variable fonts, margins on the first and last
// child, borders and backgrounds, rendered by React's own server renderer with their Tailwind classes
// compiled by node (the Tailwind CSS v4 build the program runs), lay out in Chromium within 0.5 px of the
// design's stored form: every element with an id, relative to the component's root. No element carries two
// classes that set one property to different values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../oracle_run.h"
#include "../stored_document.h"
#include "design-core/html/writer.h"
#include "design-core/react/export.h"

namespace {

using nlohmann::json;
using namespace design_core;

constexpr const char* FONT = "'DejaVu Sans', sans-serif";

// Designs in their stored form (read back as the design files read them); the root has the id "board".
const std::pair<const char*, const char*> DESIGNS[] = {
    {"variable fonts",
     "<style>:root{--sans: \"DejaVu Serif\", serif; --mono: \"DejaVu Sans Mono\", monospace; --size: 18px}</style>"
     "<div id=\"board\" style=\"width: 320px; padding: 10px; background-color: #FFFFFF\">"
     "<p id=\"serif\" style=\"font-family: var(--sans); font-size: var(--size); width: fit-content\">A serif line</p>"
     "<p id=\"mono\" style=\"font-family: var(--mono); font-size: 13px; line-height: 1.6; width: fit-content\">let x = 42;</p>"
     "<p id=\"plain\" style=\"font-family: 'DejaVu Serif', serif; font-weight: 700\">Bold serif</p></div>"},
    {"first child margin",
     "<div id=\"board\" style=\"width: 300px; background-color: #EEEEEE\">"
     "<div id=\"first\" style=\"margin-top: 24px; height: 30px; background-color: #CC0000\"></div>"
     "<p id=\"text\" style=\"margin: 12px 8px\">Between</p>"
     "<div id=\"last\" style=\"margin-bottom: 18px; height: 10px\"></div></div>"},
    {"borders and backgrounds",
     "<div id=\"board\" style=\"width: 360px; padding: 8px; border: 3px solid #333333; background-color: #FFFFFF; "
     "background-image: none\">"
     "<div id=\"thin\" style=\"border: thin solid red; height: 20px\"></div>"
     "<div id=\"sides\" style=\"border-width: 1px 4px 2px 0; border-style: solid; border-color: #000000; height: 12px; margin-top: 6px\"></div>"
     "<div id=\"radius\" style=\"border: 2px dashed #0000FF; border-radius: 8px; padding: 4px 10px; margin-top: 6px; "
     "background-image: linear-gradient(red, blue)\">Rounded</div>"
     "<div id=\"none\" style=\"border: none; padding: 5px; background-color: #F2F2F2; background-image: none\">No border</div></div>"},
    {"flex and grid",
     "<div id=\"board\" style=\"display: flex; flex-direction: column; gap: 10px; padding: 12px; width: 400px; "
     "background-color: #FAFAFA\">"
     "<div id=\"row\" style=\"display: flex; gap: 8px; align-items: center\"><span id=\"a\">Alpha</span>"
     "<span id=\"b\" style=\"flex-grow: 1; padding: 2px 6px; border: 1px solid #999999\">Beta grows</span></div>"
     "<div id=\"grid\" style=\"display: grid; grid-template-columns: 100px 1fr; gap: 4px\">"
     "<div id=\"g1\" style=\"height: 20px; background-color: #DDDDDD\"></div><div id=\"g2\">Cell</div></div></div>"},
    {"clamped text",
     "<div id=\"board\" style=\"width: 160px; padding: 4px\">"
     "<p id=\"clamp\" style=\"-webkit-line-clamp: 2; overflow: hidden\">one two three four five six seven eight nine ten eleven</p>"
     "<p id=\"free\">one two three four five six seven eight nine ten eleven</p></div>"},
};

}  // namespace

TEST(ReactBoxesOracle, ComponentsLayOutAsTheirDesign) {
    json cases = json::array();
    for (const auto& [name, design] : DESIGNS) {
        Document doc = fixture::read_stored(design);
        ASSERT_EQ(doc.all_roots().size(), 1u) << name;
        const react::ReactExport out = react::layer_to_react(doc, doc.all_roots().front(), FONT);
        cases.push_back({{"name", name},
                         {"stored", html::document_to_html(doc, {}, FONT, "T", false)},
                         {"tsx", out.tsx},
                         {"css", out.css}});
    }
    const std::string output = oracle::run_node(
        OLVIK_REACT_BOXES_ORACLE_SCRIPT,
        json{{"root", OLVIK_SOURCE_ROOT}, {"builds", OLVIK_TAILWIND_BUILDS}, {"cases", cases}}.dump());
    ASSERT_FALSE(output.empty()) << "the render script failed";
    const json result = json::parse(output);
    int compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const json& stored = result["boxes"][i][0];
        const json& react = result["boxes"][i][1];
        const std::string what = cases[i]["name"].get<std::string>() + "\n" + cases[i]["tsx"].get<std::string>();
        for (const auto& [id, box] : stored.items()) {
            ASSERT_TRUE(react.contains(id)) << what << "\nno element " << id;
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(react[id][k].get<double>(), box[k].get<double>(), 0.5) << id << " " << "xywh"[k] << ": " << what;
            }
            ++compared;
        }
        EXPECT_EQ(result["conflicts"][i].dump(), "[]") << what;
    }
    EXPECT_GE(compared, 20);
    // Browsers clamp the exported text as the canvas does: two lines of the text that takes more.
    const json& clamped = result["boxes"][cases.size() - 1][0];
    EXPECT_LT(clamped["clamp"][3].get<double>(), clamped["free"][3].get<double>() - 5);
}
