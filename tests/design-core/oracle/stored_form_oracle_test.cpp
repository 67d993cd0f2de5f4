// Oracle: fixture pages imported as whole pages, written as the stored form and, for a nested node, by
// fragment_to_html, then rendered by Chromium beside the originals at 1440 by 900: the border boxes of
// the elements with ids agree within 1 px (positions taken from the page frame's corner in the stored
// form, and from the nested node's own in the fragment).
//
// Deliberate differences, kept out of the fixtures: tables, form controls and pseudo-elements become
// grids, drawn substitutes and spans (their boxes follow the design engine, not the browser); the
// fixtures name their fonts generically, as the frame writes the page's inherited font list.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../oracle_run.h"
#include "../stored_document.h"
#include "design-core/html/standalone.h"
#include "design-core/html/writer.h"

namespace {

using nlohmann::json;
using namespace design_core;

std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

}  // namespace

TEST(StoredFormOracle, BorderBoxesAgreeWithTheOriginal) {
    std::vector<std::string> names;
    json pages = json::array();
    for (const auto& entry : std::filesystem::directory_iterator(OLVIK_STORED_ORACLE_FIXTURES)) {
        const std::string original = read(entry.path());
        Document doc = fixture::read_stored(original, true);
        ASSERT_EQ(doc.all_roots().size(), 1u) << entry.path();
        const NodeId frame = doc.all_roots().front();
        doc.node_mut(frame)->attributes.emplace_back("id", "page-origin");
        const std::string stored = html::document_to_html(doc, {}, "sans-serif", "T", false);
        // The first child of the frame with an id, alone in a page of its own.
        std::string nested_id;
        std::string fragment;
        for (NodeId child : *doc.get(frame)->content.child_ids()) {
            if (auto id = doc.get(child)->attr("id")) {
                nested_id = std::string(*id);
                fragment = html::fragment_to_html(doc, child, "sans-serif", "T");
                break;
            }
        }
        ASSERT_FALSE(nested_id.empty()) << entry.path();
        names.push_back(entry.path().filename().string());
        pages.push_back({{{"html", original}, {"origin", "page-origin"}},
                         {{"html", stored}, {"origin", "page-origin"}},
                         {{"html", original}, {"origin", nested_id}},
                         {{"html", fragment}, {"origin", nested_id}}});
    }
    ASSERT_FALSE(names.empty());
    const std::string output = oracle::run_node(OLVIK_STORED_ORACLE_SCRIPT, json{{"pages", pages}}.dump());
    ASSERT_FALSE(output.empty()) << "the Chromium script failed";
    const json boxes = json::parse(output)["boxes"];
    int compared = 0;
    for (std::size_t p = 0; p < names.size(); ++p) {
        // The stored form holds every element of the original; the fragment those of its node.
        const json& original = boxes[p][0];
        const json& stored = boxes[p][1];
        for (const auto& [id, box] : original.items()) {
            ASSERT_TRUE(stored.contains(id)) << names[p] << ": no element " << id << " in the stored form";
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(stored[id][k].get<double>(), box[k].get<double>(), 1.0)
                    << names[p] << ", " << id << ", " << "xywh"[k];
            }
            ++compared;
        }
        const json& from_node = boxes[p][2];
        for (const auto& [id, box] : boxes[p][3].items()) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(box[k].get<double>(), from_node[id][k].get<double>(), 1.0)
                    << names[p] << " fragment, " << id << ", " << "xywh"[k];
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 10);
}
