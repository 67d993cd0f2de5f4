// Oracle: the import's parser against Chromium's DOMParser and parse5 on well-formed documents (fixtures
// and seeded random documents that need no tree-construction repairs), and decode_entities against npm
// `entities` (strict mode) on random texts over the named and numeric references.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../oracle_run.h"
#include "design-core/html/entities.h"
#include "design-core/import/html_parser.h"

namespace {

using nlohmann::json;
using namespace design_core::import;

// The literal 27 in text() and entity_text() is the length of this list, so adding or removing a
// name means changing both calls.
constexpr const char* NAMES[] = {"lt",    "gt",    "amp",   "reg",    "deg",   "quot",  "apos",
                                 "nbsp",  "hellip", "copy", "bull",   "rarr",  "larr",  "uarr",
                                 "darr",  "euro",  "trade", "middot", "mdash", "ndash", "lsquo",
                                 "rsquo", "ldquo", "rdquo", "times",  "check", "pound"};

// All random choices draw from one engine, so adding, removing or reordering a single pick changes
// everything generated after it. The standard leaves the algorithm of uniform_int_distribution
// open, so the same seed can give other documents with another standard library.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // Both bounds are inclusive, giving 0 to n - 1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // A code point both sides decode alike: no U+0000, no C1 control, no surrogate, no control but
    // tab and line feed.
    std::uint32_t code_point() {
        for (;;) {
            // One draw in four covers the whole Unicode range; the rest stay at or below U+3000,
            // so that short references and common scripts are not drowned out by the far larger
            // upper planes. The lower bounds already rule out U+0000.
            std::uint32_t c = pick(4) == 0 ? std::uniform_int_distribution<std::uint32_t>(0x20, 0x10FFFF)(rng_)
                                           : std::uniform_int_distribution<std::uint32_t>(0x9, 0x3000)(rng_);
            if (c < 0x20 && c != '\t' && c != '\n') continue;
            // U+007F is rejected together with the C1 range. Surrogates can only come from the
            // wide draw, since the narrow one ends at U+3000.
            if ((c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF)) continue;
            return c;
        }
    }

    std::string numeric_reference() {
        std::uint32_t c = code_point();
        std::ostringstream out;
        if (pick(2)) {
            // With U+00E9, "X", one zero and upper case this writes "&#X0E9;". At most two zeros
            // are added, so the longest name, such as "#x0010FFFF", has 10 bytes and stays within
            // the 11-byte limit recorded in DIFFERENCES.
            out << "&#" << (pick(2) ? 'x' : 'X') << std::string(pick(3), '0') << std::hex << (pick(2) ? std::uppercase : std::nouppercase) << c << ';';
        } else {
            out << "&#" << std::string(pick(3), '0') << c << ';';
        }
        return out.str();
    }

    // Text for a document: words, white space and references, never "<" and never a reference without
    // its ";" (which the HTML Standard's legacy rules would still decode).
    std::string text() {
        std::string out;
        for (int i = 0, n = 1 + pick(5); i < n; ++i) {
            switch (pick(6)) {
                case 0: out += std::string("&") + NAMES[pick(27)] + ";"; break;
                case 1: out += numeric_reference(); break;
                // The space after the "&" keeps it literal whatever piece comes next.
                case 2: out += " & "; break;
                case 3: out += pick(2) ? " " : "\n  "; break;
                case 4: out += "caf\xC3\xA9 > \xE2\x82\xAC"; break;
                default: out += "word" + std::to_string(pick(100)); break;
            }
        }
        return out;
    }

    // Text for the entities comparison: also unknown names, stray "&" and ";", and references cut short.
    std::string entity_text() {
        std::string out;
        for (int i = 0, n = 1 + pick(8); i < n; ++i) {
            switch (pick(9)) {
                case 0: out += std::string("&") + NAMES[pick(27)] + ";"; break;
                case 1: out += numeric_reference(); break;
                // The next piece may be ";", which completes the reference across two pieces:
                // "&lt" and then ";" reads as "&lt;".
                case 2: out += std::string("&") + NAMES[pick(27)]; break;
                case 3: out += "&#x"; break;
                case 4: out += pick(2) ? "&" : ";"; break;
                case 5: out += "&zz;"; break;
                case 6: out += " \xC2\xA0\t"; break;
                // The trailing space stops a following ";" from completing the reference. That
                // matters because the values include 0 and 128 to 159, for which the two decoders
                // differ.
                case 7: out += "&#" + std::to_string(pick(200)) + " "; break;
                default: out += "ab\xC3\xA9"; break;
            }
        }
        return out;
    }

    std::string attrs() {
        static const char* names[] = {"id", "class", "title", "data-x", "lang", "href"};
        std::string out;
        int mask = pick(64);
        for (int i = 0; i < 6; ++i) {
            // An attribute needs both its mask bit and a coin toss. Mask 5, for example, offers
            // "id" and "title", and each is then kept half the time. Going through the list once
            // also means that no name is repeated in a tag.
            if (!(mask & (1 << i)) || pick(2)) continue;
            std::string value = text();
            std::string quoted;
            // The value is written between double quotes, so a raw quote in it would end it early.
            for (char c : value) quoted += c == '"' ? std::string("&quot;") : std::string(1, c);
            // An upper-case "ID" appears now and then because HTML parsers lower-case attribute
            // names, and ours has to match.
            out += std::string(" ") + (pick(4) ? names[i] : std::string(names[i]) == "id" ? "ID" : names[i]);
            out += pick(5) ? "=\"" + quoted + "\"" : "=v" + std::to_string(pick(9));
        }
        return out;
    }

    // Flow content: blocks hold blocks or inline content; paragraphs and inlines hold inline content only.
    std::string flow(int depth) {
        static const char* blocks[] = {"div", "section", "article", "blockquote", "header", "nav"};
        std::string out;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) {
            // Past depth 5 only inline content is produced, which ends the recursion through
            // blocks.
            int kind = depth > 5 ? 3 : pick(5);
            if (kind == 0) {
                std::string tag = blocks[pick(6)];
                out += "<" + tag + attrs() + ">" + flow(depth + 1) + "</" + tag + ">";
            } else if (kind == 1) {
                out += "<ul" + attrs() + ">";
                // Items hold inline content only, so a list never nests and no "li" start tag
                // meets an open item.
                for (int k = 0, m = 1 + pick(3); k < m; ++k) out += "<li>" + phrasing(depth + 1, false) + "</li>";
                out += "</ul>";
            } else if (kind == 2) {
                // A block start tag would implicitly close an open paragraph, hence phrasing()
                // rather than flow().
                out += "<p" + attrs() + ">" + phrasing(depth + 1, false) + "</p>";
            } else {
                out += phrasing(depth + 1, false);
            }
        }
        return out;
    }

    std::string phrasing(int depth, bool in_link) {
        static const char* inlines[] = {"span", "em", "strong", "b", "i", "code", "small", "a"};
        std::string out;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) {
            // Past depth 8 only text is produced, which bounds the nesting.
            int kind = depth > 8 ? 0 : pick(4);
            if (kind == 0) {
                out += text();
            } else if (kind == 1) {
                out += "<br>";
            } else {
                // "a" must stay last in the list: inside a link the draw covers just the first
                // seven tags, because a nested link would make the browser close the outer one.
                std::string tag = inlines[pick(in_link ? 7 : 8)];
                out += "<" + tag + attrs() + ">" + phrasing(depth + 1, in_link || tag == "a") + "</" + tag + ">";
            }
        }
        return out;
    }

private:
    std::mt19937 rng_;
};

// Our tree of the body in the oracle's shape; the recorded title checked on the side.
json tree(const Dom& dom, NodeIndex index) {
    const DNode& node = dom[index];
    json attrs = json::array();
    // Pairs go into an array, not an object, so the order of the attributes counts in the
    // comparison.
    for (const auto& [name, value] : node.attrs) attrs.push_back({name, value});
    json children = json::array();
    for (NodeIndex child : node.children) {
        const DNode& c = dom[child];
        if (c.is_text()) {
            // Empty text nodes are skipped, but neighbouring ones are not merged, so text split in
            // two shows up as a mismatch.
            if (!c.text.empty()) children.push_back({{"text", c.text}});
        } else {
            children.push_back(tree(dom, child));
        }
    }
    return {{"tag", node.tag}, {"attrs", std::move(attrs)}, {"children", std::move(children)}};
}

json body_tree(const std::string& html) {
    HtmlParser parsed = HtmlParser::parse(html);
    for (NodeIndex top : parsed.dom[0].children) {
        if (parsed.dom[top].tag != "html") continue;
        for (NodeIndex child : parsed.dom[top].children) {
            if (parsed.dom[child].tag == "body") return tree(parsed.dom, child);
        }
    }
    // A missing body gives a JSON null, which fails the comparison against an oracle tree instead
    // of stopping the test.
    return nullptr;
}

std::vector<std::string> fixture_documents() {
    std::vector<std::string> out;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(OLVIK_HTML_ORACLE_FIXTURES)) paths.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the fixture numbers in failure messages
    // stable.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        std::ifstream file(path, std::ios::binary);
        out.emplace_back((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return out;
}

// Where this decoder departs from the HTML Standard's (and so from `entities`) on purpose.
struct Difference {
    std::string_view input;
    std::string_view ours;
    // Shown only when the two decoders turn out to agree.
    std::string_view why;
};
const Difference DIFFERENCES[] = {
    {"&#0;", std::string_view("\0", 1), "U+0000 is kept, not replaced by U+FFFD"},
    {"&#128;", "\xC2\x80", "C1 values are not remapped to Windows-1252"},
    {"&#xD800;", "&#xD800;", "a surrogate stays as written"},
    {"&#x110000;", "&#x110000;", "a value past U+10FFFF stays as written"},
    {"&#+65;", "A", "a \"+\" may precede the digits"},
    {"&#00000000065;", "&#00000000065;", "a name longer than 11 bytes is no reference"},
    {"&AMP;", "&AMP;", "only 27 names, in exact case"},
};

TEST(HtmlOracle, ParserAndEntitiesAgreeWithChromiumParse5AndEntities) {
    Generator gen(20240611);
    std::vector<std::string> documents = fixture_documents();
    // Taken before the random documents are appended, so that an index can later be told apart as
    // fixture or random.
    const std::size_t fixtures = documents.size();
    for (int i = 0; i < 300; ++i) {
        documents.push_back("<!DOCTYPE html><html><head><title>t" + std::to_string(i) + "</title></head><body>" +
                            gen.flow(0) + "</body></html>");
    }
    std::vector<std::string> texts;
    // The differences go first, so entry k of the table is also entry k of the script's "entities"
    // answers.
    for (const Difference& d : DIFFERENCES) texts.emplace_back(d.input);
    for (int i = 0; i < 2000; ++i) texts.push_back(gen.entity_text());

    // dump() throws on invalid UTF-8, so fixtures and generated pieces must hold whole UTF-8
    // sequences.
    json input = {{"documents", documents}, {"texts", texts}};
    std::string output = design_core::oracle::run_node(OLVIK_HTML_ORACLE_SCRIPT, input.dump());
    ASSERT_FALSE(output.empty()) << "the oracle script failed (node, playwright-core, parse5, entities, chromium)";
    json answer = json::parse(output);

    for (std::size_t i = 0; i < documents.size(); ++i) {
        json ours = body_tree(documents[i]);
        std::string what = i < fixtures ? "fixture " + std::to_string(i) : "random document " + std::to_string(i - fixtures);
        EXPECT_EQ(ours, answer["chromium"][i]) << what << " (Chromium)\n" << documents[i];
        EXPECT_EQ(ours, answer["parse5"][i]) << what << " (parse5)\n" << documents[i];
    }
    std::size_t k = 0;
    for (const Difference& d : DIFFERENCES) {
        std::string ours = design_core::html::decode_entities(d.input);
        EXPECT_EQ(ours, d.ours) << d.input;
        // Checks the other direction too: a row on which both decoders agree fails, so the table
        // cannot go stale.
        EXPECT_NE(ours, answer["entities"][k].get<std::string>()) << d.input << ": no longer a difference (" << d.why << ")";
        ++k;
    }
    // k carries on from the loop above, at 7 with the present table, so the random texts stay
    // aligned with their answers.
    for (; k < texts.size(); ++k) {
        EXPECT_EQ(design_core::html::decode_entities(texts[k]), answer["entities"][k].get<std::string>()) << texts[k];
    }
}

}  // namespace
