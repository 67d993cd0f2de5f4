// Oracle: local pages whose elements are styled by linked, @imported and query-suffixed sheets, loaded by
// headless Chromium from their files and imported as opening imports them; the computed width and
// colour of every styled element equal its imported node's. Sheets outside the page's folder, which a
// browser loads from a file page, are not read by the import, so the pages keep theirs inside. Run by the
// oracle tests (OLVIK_ORACLE=1); skipped in unit runs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app/file/import.h"
#include "design-core/color/color.h"
#include "support/command_output.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct Site {
    std::string file, html;
    std::vector<std::string> ids;
};

void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Colours as 0-255 channels and a percentage of alpha, so that "red" and "rgb(255, 0, 0)" agree.
std::string colour(const std::string& text) {
    auto parsed = design_core::Color::parse(text);
    if (!parsed) return "unparsed " + text;
    char out[48];
    std::snprintf(out, sizeof out, "%ld,%ld,%ld,%ld", std::lround(parsed->r * 255),
                  std::lround(parsed->g * 255), std::lround(parsed->b * 255), std::lround(parsed->a * 100));
    return out;
}

// The value of a property on a node or, for colour, on its nearest ancestor that sets it.
void collect(const design_core::ParsedNode& node, std::string inherited,
             std::map<std::string, std::pair<std::string, std::string>>& out) {
    std::string color = node.style.get("color").value_or(inherited);
    for (const auto& [name, value] : node.attributes)
        if (name == "id") out[value] = {node.style.get("width").value_or("auto"), color};
    if (auto* children = std::get_if<design_core::ParsedContent::Children>(&node.content.payload))
        for (const auto& child : children->nodes) collect(child, color, out);
}

}  // namespace

TEST(ImportSheetsOracle, ComputedWidthsAndColoursOfLocalSheetsAsChromiumLoadsThem) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const fs::path dir = olvik::testing::scratch_dir("import-sheets-oracle");
    put(dir / "site/css/linked.css", "#linked { width: 240px; color: rgb(200, 10, 10) }\n");
    put(dir / "site/css/base.css", "@import url(\"parts/imported.css?v=3\");\n#based { width: 180px }\n");
    put(dir / "site/css/parts/imported.css",
        "#imported { width: 330px; color: #0a64c8 }\n.nested { color: teal; width: 120px }\n");
    put(dir / "site/query.css", "#query { width: 410px; color: hsl(120deg 60% 30%) }\n");
    put(dir / "site/deep/page-two.css", "@import '../css/linked.css';\n#two { width: 50%; color: navy }\n");
    const std::vector<Site> sites = {
        {"site/one.html",
         "<!doctype html><html><head>"
         "<link rel=stylesheet href=\"css/linked.css\">"
         "<link rel=stylesheet href=\"css/base.css#top\">"
         "<link rel=stylesheet href=\"query.css?v=1.2&x=y\">"
         "</head><body><div id=linked>a</div><div id=based>b</div>"
         "<section id=imported><div id=inner class=nested>c</div></section><div "
         "id=query>d</div></body></html>",
         {"linked", "based", "imported", "inner", "query"}},
        // The @import of a sheet in a subfolder resolves against that sheet, as in a browser.
        {"site/two.html",
         "<!doctype html><html><head><link rel=stylesheet href=\"deep/page-two.css?cache=0\">"
         "<style>@import url(query.css?again);</style></head>"
         "<body style=\"margin: 0\"><div id=two>e</div><div id=linked>f</div><div "
         "id=query>g</div></body></html>",
         {"two", "linked", "query"}},
    };
    nlohmann::json input = nlohmann::json::array();
    std::vector<std::map<std::string, std::pair<std::string, std::string>>> ours;
    for (const Site& site : sites) {
        const fs::path file = dir / site.file;
        put(file, site.html);
        input.push_back({{"file", file.string()}, {"ids", site.ids}});
        olvik::file::PageImport page = olvik::file::import_page(site.html, file.parent_path().string(),
                                                                olvik::file::PagePlacement::Page, false);
        std::map<std::string, std::pair<std::string, std::string>> values;
        for (const auto& root : page.nodes) collect(root, "black", values);
        ours.push_back(std::move(values));
    }
    std::ofstream(dir / "input.json") << input.dump();
    const std::string output = olvik::testing::output_of(
        "node '" OLVIK_APP_ORACLES "/chromium_local_sheets.mjs' '" + (dir / "input.json").string() + "'");
    ASSERT_FALSE(output.empty()) << "node, playwright-core and /usr/bin/chromium are needed";
    const nlohmann::json theirs = nlohmann::json::parse(output);
    ASSERT_EQ(theirs.size(), sites.size());
    for (std::size_t i = 0; i < sites.size(); ++i) {
        for (const std::string& id : sites[i].ids) {
            ASSERT_TRUE(ours[i].count(id)) << sites[i].file << " #" << id;
            const auto& [width, color] = ours[i].at(id);
            const std::string chromium_width = theirs[i][id]["width"],
                              chromium_color = theirs[i][id]["color"];
            // A percentage of the page frame: the frame is the 1440 px viewport, as Chromium's body.
            std::string expected_width = width;
            if (width == "50%") expected_width = "720px";
            EXPECT_EQ(expected_width, chromium_width) << sites[i].file << " #" << id;
            EXPECT_EQ(colour(color), colour(chromium_color)) << sites[i].file << " #" << id;
        }
    }
    fs::remove_all(dir);
}
