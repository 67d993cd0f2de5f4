// Incremental layout equals fresh layout on the documents of the whole-document and float oracles: each
// generated document (floats stacking and clearing, flow roots, positioned boxes, texts with spans and inline
// objects, grids and flex boxes) is imported, then edited 40 times with the properties those documents turn
// on; after every update the engine's layouts and placed boxes equal those of a new engine updated once on
// the same document. OLVIK_SEED picks the first of two seeds; the long run takes seeds 1 to OLVIK_SEEDS.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "design-core/document/parsed_node.h"
#include "design-core/layout/engine.h"
#include "engine_fixtures.h"
#include "fixed_shaper.h"
#include "html_fragment.h"
#include "oracle/layout_generator.h"

using namespace design_core;
using design_core::testing::FixedShaper;
using design_core::testing::TableSizes;

namespace {

std::uint32_t seed_from_env() {
    if (const char* s = std::getenv("OLVIK_SEED")) return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    return 20240601;
}

using StyleEdits = std::vector<std::pair<const char*, std::vector<const char*>>>;

// The properties the generated documents use, with values that move their boxes.
const StyleEdits kStyleEdits = {
    {"float", {"left", "right", "none"}},
    {"clear", {"left", "right", "both", "none"}},
    {"display", {"block", "flow-root", "inline-block", "flex", "grid", "none"}},
    {"width", {"auto", "40px", "30%", "150px"}},
    {"height", {"auto", "0", "12px", "50px"}},
    {"margin", {"0", "6px", "10px 4px"}},
    {"padding", {"0", "5px", "10%"}},
    {"overflow", {"visible", "hidden"}},
    {"position", {"static", "relative", "absolute"}},
    {"font-size", {"12px", "20px"}},
    {"white-space", {"nowrap", "normal"}},
};

// The properties of tables and their cells.
const StyleEdits kTableEdits = {
    {"width", {"auto", "100px", "50%", "fit-content", "400px"}},
    {"padding", {"0", "3px", "10%"}},
    {"display", {"flex", "block", "none", "grid"}},
    {"font-size", {"12px", "20px"}},
    {"white-space", {"nowrap", "normal"}},
    {"gap", {"0", "2px", "10px"}},
    {"min-width", {"0", "80px"}},
};

class Editor {
  public:
    Editor(std::uint32_t seed, const StyleEdits& edits) : rng_(seed), edits_(edits) {}

    void edit(Document& doc) {
        std::vector<NodeId> all;
        for (NodeId root : doc.roots()) {
            const std::vector<NodeId> d = doc.descendants(root);
            all.insert(all.end(), d.begin(), d.end());
        }
        if (all.empty()) return;
        const NodeId target = all[below(all.size())];
        const Node* node = doc.get(target);
        switch (below(6)) {
            case 0:
            case 1:
            case 2: {
                const auto& [name, values] = edits_[below(edits_.size())];
                doc.node_mut(target)->style.set(name, values[below(values.size())]);
                break;
            }
            case 3:
                if (node->content.text_value()) doc.node_mut(target)->content = Content::text(words());
                break;
            case 4:
                if (node->parent) doc.remove(target);
                break;
            case 5: {
                const NodeId to = all[below(all.size())];
                if (node->parent && doc.get(to)->content.child_ids())
                    doc.move_node(target, to, below(2) ? std::optional<std::size_t>(0) : std::nullopt, {});
                break;
            }
        }
    }

  private:
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    std::string words() {
        static constexpr const char* kWords[] = {"float", "around", "a", "clearing", "box", "lines"};
        std::string out;
        for (std::size_t i = 0, n = 1 + below(10); i < n; ++i) out += (i ? " " : "") + std::string(kWords[below(6)]);
        return out;
    }
    std::mt19937 rng_;
    const StyleEdits& edits_;
};

// The first node, in document order, whose layout or placed box differs from a fresh engine's; empty when
// none does.
std::string first_difference(const LayoutEngine& engine, const Document& doc, FixedShaper& shaper,
                             TableSizes& sizes) {
    LayoutEngine fresh("system-ui, sans-serif");
    fresh.update(doc, shaper, sizes);
    if (engine.entries().size() != fresh.entries().size()) return "entries";
    for (NodeId root : doc.roots()) {
        for (NodeId id : doc.descendants(root)) {
            const box_layout::Layout* mine = engine.layout(id);
            const box_layout::Layout* theirs = fresh.layout(id);
            if (!mine || !theirs) {
                if (mine != theirs) return id.to_string() + " <" + doc.get(id)->tag + ">: entry";
                continue;
            }
            if (!(mine->location == theirs->location) || !(mine->size == theirs->size))
                return id.to_string() + " <" + doc.get(id)->tag + ">: layout (" + std::to_string(mine->location.x) +
                       ", " + std::to_string(mine->location.y) + ") " + std::to_string(mine->size.width) + " x " +
                       std::to_string(mine->size.height) + ", fresh (" + std::to_string(theirs->location.x) + ", " +
                       std::to_string(theirs->location.y) + ") " + std::to_string(theirs->size.width) + " x " +
                       std::to_string(theirs->size.height);
            const LayoutBox* a = engine.get(id);
            const LayoutBox* b = fresh.get(id);
            if ((a == nullptr) != (b == nullptr)) return id.to_string() + ": box";
            if (!a) continue;
            if (!(a->rect == b->rect) || !(a->bounds == b->bounds))
                return id.to_string() + " <" + doc.get(id)->tag + ">: rect (" + std::to_string(a->rect.x) + ", " +
                       std::to_string(a->rect.y) + ") " + std::to_string(a->rect.w) + " x " +
                       std::to_string(a->rect.h) + ", fresh (" + std::to_string(b->rect.x) + ", " +
                       std::to_string(b->rect.y) + ") " + std::to_string(b->rect.w) + " x " +
                       std::to_string(b->rect.h);
            if (a->text.has_value() != b->text.has_value() ||
                (a->text && !(a->text->layout->lines == b->text->layout->lines)))
                return id.to_string() + " <" + doc.get(id)->tag + ">: text lines";
        }
    }
    return "";
}

// One run: a generated document edited 40 times, compared with a fresh layout after every update.
void edit_and_compare(const std::string& html, std::uint32_t seed, const StyleEdits& edits) {
    auto nodes = design_core::testing::read_html_fragment(html);
    ASSERT_TRUE(nodes.ok()) << nodes.error();
    Document doc;
    insert_parsed(doc, std::nullopt, std::nullopt, {0, 0}, nodes.value());
    FixedShaper shaper;
    TableSizes sizes;
    LayoutEngine engine("system-ui, sans-serif");
    engine.update(doc, shaper, sizes);
    Editor editor(seed, edits);
    for (int step = 0; step < 40; ++step) {
        for (int e = 0, n = 1 + step % 2; e < n; ++e) editor.edit(doc);
        engine.update(doc, shaper, sizes);
        const std::string difference = first_difference(engine, doc, shaper, sizes);
        ASSERT_TRUE(difference.empty()) << "step " << step << ": first difference " << difference;
    }
}

// Three float documents and two whole documents as the canvas roots of one document, so that edits move
// boxes between roots whose floats settle in different numbers of passes.
void float_and_whole_documents(std::uint32_t seed) {
    SCOPED_TRACE("OLVIK_SEED=" + std::to_string(seed));
    design_core::testing::LayoutGenerator generator(seed);
    std::string html;
    for (int i = 0; i < 3; ++i) html += generator.float_document();
    for (int i = 0; i < 2; ++i) html += generator.document();
    edit_and_compare(html, seed, kStyleEdits);
}

// The table fixtures of the table oracle (their stored form, before the line for Chromium) as the roots of
// one document, their cells edited.
void tables(std::uint32_t seed) {
    SCOPED_TRACE("tables, OLVIK_SEED=" + std::to_string(seed));
    static const std::string html = [] {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(OLVIK_TEST_DATA) / "tables"))
            if (e.path().extension() == ".html") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::string all;
        for (const std::filesystem::path& file : files) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            const std::string fixture = text.str();
            all += fixture.substr(0, fixture.find("<!-- chromium -->"));
        }
        return all;
    }();
    ASSERT_FALSE(html.empty());
    edit_and_compare(html, seed, kTableEdits);
}

TEST(LayoutEditRuns, FloatAndWholeDocumentsLayOutAsFresh) {
    const std::uint32_t seed = seed_from_env();
    for (std::uint32_t run = 0; run < 2 && !::testing::Test::HasFatalFailure(); ++run)
        float_and_whole_documents(seed + run);
}

TEST(LayoutEditRuns, TablesLayOutAsFresh) {
    const std::uint32_t seed = seed_from_env();
    for (std::uint32_t run = 0; run < 2 && !::testing::Test::HasFatalFailure(); ++run) tables(seed + run);
}

// The long run (CTest label "long", where OLVIK_LONG is set): OLVIK_SEEDS seeds (200 unless given) from
// OLVIK_FIRST_SEED (1 unless given).
TEST(LayoutEditRuns, DocumentsLayOutAsFreshOverManySeeds) {
    if (std::getenv("OLVIK_LONG") == nullptr) GTEST_SKIP() << "set OLVIK_LONG=1 for the run over many seeds";
    std::uint32_t seeds = 200;
    if (const char* s = std::getenv("OLVIK_SEEDS")) seeds = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    std::uint32_t first = 1;
    if (const char* s = std::getenv("OLVIK_FIRST_SEED")) first = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    for (std::uint32_t seed = first; seed - first < seeds && !::testing::Test::HasFatalFailure(); ++seed) {
        float_and_whole_documents(seed);
        if (!::testing::Test::HasFatalFailure()) tables(seed);
    }
}

}  // namespace
