// Oracle: tables of whole pages as grids against Chromium's table layout (each cell's first row and
// column and its spans, from the cells' boxes, for seeded tables of random rowspan and colspan), and
// the text that `content` strings with escapes generate against the string of Chromium's computed
// `content`.
//
// Deliberate differences, kept out of the generated cases:
// - rowspan="0" spans to the end of its row group in browsers; here it counts as 1.
// - An escape of a surrogate or past U+10FFFF adds nothing here, U+FFFD in CSS.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "../converted_page.h"
#include "../oracle_run.h"
#include "design-core/import/pseudo.h"

namespace {

using nlohmann::json;
using namespace design_core;

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string span_attr(const char* name, int max) {
        switch (pick(6)) {
            case 0: return "";
            case 1: return std::string(" ") + name + "=\"\"";
            case 2: return std::string(" ") + name + "=\" +" + std::to_string(1 + pick(max)) + "\"";
            default: return std::string(" ") + name + "=\"" + std::to_string(1 + pick(max)) + "\"";
        }
    }

    std::string table() {
        std::string out = "<table style=\"border-spacing:0;border-collapse:separate;table-layout:fixed;width:600px\">"
                          "<colgroup>";
        for (int i = 0; i < 60; ++i) out += "<col style=\"width:10px\">";
        out += "</colgroup><tbody>";
        for (int r = 0, rows = 1 + pick(7); r < rows; ++r) {
            out += "<tr style=\"height:10px\">";
            for (int c = 0, n = pick(5); c < n; ++c) {
                const char* tag = pick(4) ? "td" : "th";
                out += std::string("<") + tag + span_attr("rowspan", 3) + span_attr("colspan", 3) +
                       " style=\"padding:0;border:0;height:10px;font-size:0;line-height:0\"></" + tag + ">";
            }
            out += "</tr>";
        }
        return out + "</tbody></table>";
    }

    std::string content() {
        std::string out = "\"";
        for (int i = 0, n = 1 + pick(5); i < n; ++i) {
            switch (pick(7)) {
                case 0: out += "\\41"; break;
                case 1: out += "\\2014 "; break;
                case 2: out += "\\00A0 b"; break;
                case 3: out += "\\1F600"; break;
                case 4: out += "\\\\ \\\" x"; break;
                case 5: out += "\\e9\r\nz"; break;
                default: out += "plain "; break;
            }
            if (pick(3) == 0) out += " ";
        }
        out += "\"";
        if (pick(3) == 0) out += " 'and \\' more'";
        return out;
    }

  private:
    std::mt19937 rng_;
};

// "r / span n" as (r - 1, n).
std::pair<int, int> line(const std::string& text) {
    int start = 0, span = 0;
    std::sscanf(text.c_str(), "%d / span %d", &start, &span);
    return {start - 1, span};
}

}  // namespace

TEST(ImportGeneratedOracle, TablesAndContentAgreeWithChromium) {
    Generator gen(1812);
    std::vector<std::string> tables, contents;
    for (int i = 0; i < 60; ++i) tables.push_back("<html><body style=\"margin:0\">" + gen.table() + "</body></html>");
    for (int i = 0; i < 80; ++i) contents.push_back(gen.content());

    const std::string output =
        oracle::run_node(OLVIK_TABLES_CONTENT_ORACLE_SCRIPT, json{{"tables", tables}, {"contents", contents}}.dump());
    ASSERT_FALSE(output.empty()) << "the Chromium script failed";
    const json chromium = json::parse(output);

    int cells = 0;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        auto page = fixture::ConvertedPage::of(tables[t], true);
        ASSERT_TRUE(page && page->nodes.size() == 1) << tables[t];
        const auto& ours = std::get<ParsedContent::Children>(page->nodes[0].content.payload).nodes;
        const json& theirs = chromium["tables"][t];
        ASSERT_EQ(ours.size(), theirs.size()) << tables[t];
        for (std::size_t i = 0; i < ours.size(); ++i, ++cells) {
            auto [row, rows] = line(ours[i].style.get("grid-row").value_or(""));
            auto [column, columns] = line(ours[i].style.get("grid-column").value_or(""));
            EXPECT_EQ(json::array({row, column, rows, columns}), theirs[i]) << "table " << t << ", cell " << i << "\n"
                                                                          << tables[t];
        }
    }
    EXPECT_GT(cells, 100);

    const import::DNode element;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        ASSERT_TRUE(chromium["contents"][i].is_string()) << contents[i];
        EXPECT_EQ(import::content_text(contents[i], element), chromium["contents"][i].get<std::string>()) << contents[i];
    }
}
