// The HTML export and the stored form of a hostile paste run no script in Chromium, while the pasted
// markup itself does (which shows that the browser run sees script when there is some).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design-core/document/document.h"
#include "design-core/document/parsed_node.h"
#include "design-core/html/parse.h"
#include "design-core/html/standalone.h"
#include "design-core/html/writer.h"
#include "hostile_markup.h"
#include "oracle_run.h"

using namespace design_core;

namespace {

namespace fs = std::filesystem;

TEST(NoScriptOracle, TheExportOfAHostilePasteRunsNothingInChromium) {
    if (std::getenv("OLVIK_ORACLE") == nullptr) GTEST_SKIP() << "set OLVIK_ORACLE=1 to run the pages in Chromium";
    char dir_template[] = "/tmp/olvik-no-script-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const fs::path dir = dir_template;
    const auto write = [&](const std::string& name, const std::string& text) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    };

    const std::vector<fixture::HostileForm> forms = fixture::hostile_forms();
    nlohmann::json files = nlohmann::json::array();
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::string& pasted = forms[i].html;
        // As pasted: the page the markup came from.
        files.push_back(write("pasted-" + std::to_string(i) + ".html",
                              "<!doctype html><html><body>" + pasted + "</body></html>"));
        // Pasted into a design, then exported as a page and saved in the stored form.
        Document doc;
        const NodeId root = doc.create("div", Style(), Content::children());
        doc.attach(root, std::nullopt, std::nullopt, {0, 0});
        const std::vector<ParsedNode> nodes = html::parse_html(pasted);
        insert_parsed(doc, root, std::nullopt, {0, 0}, nodes);
        files.push_back(write("export-" + std::to_string(i) + ".html", html::fragment_to_html(doc, root, "Inter", "T")));
        files.push_back(write("stored-" + std::to_string(i) + ".html", html::document_to_html(doc, {}, "Inter", "T", false)));
    }
    const std::string output =
        oracle::run_node(std::string(OLVIK_TEST_DATA) + "/../oracle/chromium_no_script.mjs", files.dump());
    ASSERT_FALSE(output.empty()) << "Chromium gave no answer (node, playwright-core and /usr/bin/chromium are needed)";
    const nlohmann::json ran = nlohmann::json::parse(output);
    ASSERT_EQ(ran.size(), files.size());

    std::size_t pasted_ran = 0;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (!ran[3 * i].empty()) ++pasted_ran;
        EXPECT_TRUE(ran[3 * i + 1].empty()) << forms[i].name << " (export): " << ran[3 * i + 1].dump();
        EXPECT_TRUE(ran[3 * i + 2].empty()) << forms[i].name << " (stored form): " << ran[3 * i + 2].dump();
    }
    // Most forms run in the page they came from; vbscript and some embeddings run nowhere in Chromium.
    EXPECT_GE(pasted_ran, forms.size() / 2) << "the browser run saw too little script in the pasted pages";
    fs::remove_all(dir);
}

}  // namespace
