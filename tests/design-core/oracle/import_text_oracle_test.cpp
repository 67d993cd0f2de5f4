// Oracle: the text of a converted paragraph against Chromium's innerText of the same element, for
// fixture paragraphs and seeded random ones of mixed inline markup, white space, line breaks, no-break
// spaces and the white-space values.
//
// Deliberate differences, kept out of the comparison:
// - innerText gives U+00A0 as U+0020 where the paragraph collapses white space; the text node keeps the
//   no-break space. Both sides are compared with U+00A0 read as U+0020.
// - `white-space: pre-line` keeps every blank in the text node (the paragraph layout collapses them
//   when it lays the text out), where innerText shows them collapsed: not generated.
// - Preserved blanks of an inline element at the very start or end of a paragraph are trimmed from
//   the text node: the generated preserving values sit on the paragraph itself.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "../converted_page.h"
#include "../oracle_run.h"
#include "design-core/import/text_run.h"

namespace {

using nlohmann::json;
using namespace design_core;
using design_core::import::trim_white_space;

std::string as_inner_text(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string text() {
        static const char* PIECES[] = {"word", "caf\xC3\xA9", " ", "  ", "\n   ", "\t", "&nbsp;", "x&nbsp;&nbsp;y",
                                       "\xE2\x82\xAC", "a b"};
        std::string out;
        for (int i = 0, n = 1 + pick(4); i < n; ++i) out += PIECES[pick(10)];
        return out;
    }

    std::string inline_content(int depth, bool collapsing) {
        std::string out;
        for (int i = 0, n = 1 + pick(4); i < n; ++i) {
            switch (depth < 3 ? pick(6) : 0) {
                case 0:
                case 1: out += text(); break;
                case 2: out += pick(2) ? "<br>" : " <br> "; break;
                default: {
                    static const char* TAGS[] = {"b", "i", "em", "a", "span", "code"};
                    const char* tag = TAGS[pick(6)];
                    out += std::string("<") + tag + (collapsing && pick(4) == 0 ? " style=\"white-space:nowrap\"" : "") + ">" +
                           inline_content(depth + 1, collapsing) + "</" + tag + ">";
                }
            }
        }
        return out;
    }

    std::string paragraph(int id) {
        static const char* WHITE_SPACE[] = {"", "normal", "nowrap", "pre", "pre-wrap", "break-spaces"};
        const char* ws = WHITE_SPACE[pick(6)];
        std::string style = *ws ? std::string(" style=\"white-space:") + ws + "\"" : "";
        const bool collapsing = !*ws || ws == std::string_view("normal") || ws == std::string_view("nowrap");
        return "<p id=\"t" + std::to_string(id) + "\"" + style + ">" + inline_content(0, collapsing) + "</p>";
    }

  private:
    std::mt19937 rng_;
};

const std::vector<std::string> FIXTURES = {
    "<p id=t0>  Hello   <b>bold\n  world</b>  and <i> more </i> </p>",
    "<p id=t1>one<br>two <br> three<br><br>four</p>",
    "<p id=t2>a&nbsp;&nbsp;b &nbsp; c</p>",
    "<p id=t3 style=\"white-space:pre\">  keep\n   this  </p>",
    "<p id=t4>x <span style=\"white-space:pre\">  in  </span> y</p>",
    "<p id=t5><b> </b>lead and trail<i> </i></p>",
    "<p id=t6 style=\"white-space:pre-wrap\">wrap  me <b> two</b>\n</p>",
    "<p id=t7>tab\there\t<em>and\tthere</em></p>",
};

}  // namespace

TEST(ImportTextOracle, ConvertedTextEqualsInnerText) {
    std::vector<std::string> pages;
    std::string fixtures = "<html><body>";
    for (const std::string& p : FIXTURES) fixtures += p;
    pages.push_back(fixtures + "</body></html>");
    Generator gen(20261218);
    for (int page = 0; page < 8; ++page) {
        std::string html = "<html><body>";
        for (int i = 0; i < 25; ++i) html += gen.paragraph(i);
        pages.push_back(html + "</body></html>");
    }
    const std::string output = oracle::run_node(OLVIK_IMPORT_TEXT_ORACLE_SCRIPT, json{{"pages", pages}}.dump());
    ASSERT_FALSE(output.empty()) << "the Chromium script failed";
    const json chromium = json::parse(output)["texts"];
    ASSERT_EQ(chromium.size(), pages.size());

    int compared = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        auto converted = fixture::ConvertedPage::of(pages[p], true);
        ASSERT_TRUE(converted);
        const auto& nodes = converted->nodes;
        ASSERT_EQ(nodes.size(), chromium[p].size()) << pages[p];
        for (std::size_t i = 0; i < nodes.size(); ++i, ++compared) {
            std::string theirs = as_inner_text(chromium[p][i].get<std::string>());
            std::string ours = "(not a text node)";
            if (const auto* text = std::get_if<ParsedContent::Text>(&nodes[i].content.payload)) {
                ours = as_inner_text(text->text);
            } else if (const auto* kids = std::get_if<ParsedContent::Children>(&nodes[i].content.payload);
                       kids && kids->nodes.empty()) {
                ours.clear();
                theirs = std::string(trim_white_space(theirs));
            }
            // innerText writes a line feed for a `br` that ends its block; that break starts no line (the box
            // oracles hold the layouts equal), and the converted text keeps none.
            if (theirs == ours + '\n') theirs.pop_back();
            EXPECT_EQ(ours, theirs) << "page " << p << ", paragraph " << i;
        }
    }
    EXPECT_GT(compared, 200);
}
