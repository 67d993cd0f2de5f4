// Whole documents through the layout engine, each against headless Chromium laying out the same HTML in the
// same run (layout_document_chromium.mjs, figures as counters: chromium_ms): generated 10,000-node documents
// of block, flex and grid boxes nested 8 deep, without text and with about 30% paragraphs of 5 to 30 words
// (font-file shaper, shaped paragraphs kept as Chromium keeps its own); the update after one leaf's width
// changes, at 10,000 and 100,000 nodes; the update after the root's font size changes; hit tests at 10,000 points; a marquee over a frame of 5,000 children; a container of 300 floats
// and 100 paragraphs, edited at a float and at a box beside it; a table of 300 rows of 12 text cells; an ol
// of 5,000 items; a gallery of 910 cards (10,012 layers) in a wrapping flex container and in a grid, edited at
// a middle card's image height and paragraph font size, at the first card's image height, by inserting a span,
// deleting it and moving a layer to the next card. The engine's allocations per node are counted while a document is laid out
// (allocated_bytes_per_node).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../../tests/design-core/oracle_run.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "font_shaper.h"
#include "support/gallery_design.h"
#include "html_fragment.h"

namespace {
std::atomic<std::size_t> allocated{0};
}  // namespace

void* operator new(std::size_t n) {
    allocated.fetch_add(n, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace design_core;
using nlohmann::json;
using olvik::bench::gallery_html;

namespace {

class NoNaturalSizes final : public ReplacedSizes {
  public:
    std::optional<NaturalSize> natural_size(const Document&, NodeId) override { return std::nullopt; }
};

const char* const WORDS[] = {"layout", "of", "boxes", "and", "text", "with", "words", "that", "wrap",
                             "lines", "in", "many", "ways", "design", "quick", "brown", "fox", "jumps"};

// A document of `nodes` nodes nested `depth` deep; `text` in 10 makes that many nodes paragraphs.
std::string document_html(std::size_t nodes, int text, std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::size_t made = 0;
    std::string html;
    std::function<void(int)> box = [&](int depth) {
        ++made;
        static const char* const KINDS[] = {"", "display: flex; flex-wrap: wrap; gap: 4px",
                                            "display: grid; grid-template-columns: 1fr 1fr 1fr; gap: 2px",
                                            "display: flex; flex-direction: column"};
        html += "<div data-bench-id=\"" + std::to_string(made) + "\" style=\"padding: 2px; " + KINDS[below(4)] + "\">";
        const int children = depth >= 8 ? 0 : 2 + below(3);
        for (int i = 0; i < children && made < nodes; ++i) {
            if (below(10) < text) {
                ++made;
                html += "<p data-bench-id=\"" + std::to_string(made) + "\" style=\"line-height: 18px\">";
                for (int w = 0, n = 5 + below(26); w < n; ++w) html += std::string(w ? " " : "") + WORDS[below(18)];
                html += "</p>";
            } else if (depth >= 6 || below(3) == 0) {
                ++made;
                html += "<div data-bench-id=\"" + std::to_string(made) + "\" style=\"width: " + std::to_string(20 + below(60)) +
                        "px; height: " + std::to_string(10 + below(20)) + "px\"></div>";
            } else {
                box(depth + 1);
            }
        }
        html += "</div>";
    };
    html += "<div data-bench-id=\"root\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1400px; "
            "line-height: 20px; font-size: 16px\">";
    while (made < nodes) box(1);
    html += "</div>";
    return html;
}

std::string floats_html() {
    std::string html = "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1000px; line-height: 18px\">"
                       "<div style=\"display: flow-root\">";
    for (int i = 0; i < 400; ++i) {
        if (i % 4 == 3) {
            html += "<p data-bench-id=\"" + std::to_string(i) + "\">";
            for (int w = 0; w < 40; ++w) html += std::string(w ? " " : "") + WORDS[(i + w) % 18];
            html += "</p>";
        } else {
            html += "<div data-bench-id=\"" + std::to_string(i) + "\" style=\"float: " + (i % 2 ? "left" : "right") +
                    "; width: " + std::to_string(40 + i % 5 * 10) + "px; height: " + std::to_string(20 + i % 3 * 10) +
                    "px\"></div>";
        }
    }
    // A box of the same canvas root beside the container, whose edits leave the float fix as it is.
    return html + "</div><div data-bench-id=\"elsewhere\" style=\"height: 20px\"></div></div>";
}

// The grid form of a table (as the import writes it) and the same table for Chromium.
std::pair<std::string, std::string> table_html() {
    std::string grid = "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"display: flex; flex-direction: column; "
                       "width: 1400px\"><table style=\"display: grid; grid-template-columns: repeat(12, auto); gap: 2px; "
                       "padding: 2px; width: fit-content; line-height: 18px\">";
    std::string real = "<div style=\"display: flex; flex-direction: column; width: 1400px\"><table style=\"border-collapse: "
                       "separate; border-spacing: 2px; line-height: 18px\"><tbody>";
    for (int r = 0; r < 300; ++r) {
        real += "<tr>";
        for (int c = 0; c < 12; ++c) {
            std::string text;
            for (int w = 0, n = 1 + (r * 7 + c * 3) % 6; w < n; ++w) text += std::string(w ? " " : "") + WORDS[(r + c + w) % 18];
            grid += "<td style=\"grid-row: " + std::to_string(r + 1) + " / span 1; grid-column: " + std::to_string(c + 1) +
                    " / span 1; display: flex; flex-direction: column; justify-content: center; padding: 2px\">" + text + "</td>";
            real += "<td style=\"padding: 2px\">" + text + "</td>";
        }
        real += "</tr>";
    }
    return {grid + "</table></div>", real + "</tbody></table></div>"};
}

std::string list_html() {
    std::string html = "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 600px; padding-left: 60px\"><ol "
                       "style=\"list-style-type: decimal\">";
    for (int i = 0; i < 5000; ++i) html += "<li>item</li>";
    return html + "</ol></div>";
}

// The gallery's edits, each a Chromium run of its own: [kind, id, ...]. "style": the element's property
// set to one value and the other in turn; "insert": the HTML added at the end of the element, then
// removed untimed; "delete": the same HTML added untimed, then removed; "move": the element moved to the
// front of the card `to` and back in turn.
const char* const GALLERY_SPAN = "<span data-bench-id=\"new\">new label</span>";
json gallery_edits() {
    return {{"image_height", {"style", "image-455", "height", "200px", "120px"}},
            {"font_size", {"style", "text-455", "font-size", "15px", "13px"}},
            {"first_card_height", {"style", "image-0", "height", "200px", "120px"}},
            {"insert_span", {"insert", "card-455", GALLERY_SPAN}},
            {"delete_span", {"delete", "card-455", GALLERY_SPAN}},
            {"move_to_next_card", {"move", "badge-455", "card-456"}}};
}

struct Laid {
    Document doc;
    std::unique_ptr<LayoutEngine> engine;
};

void insert(Document& doc, const std::string& html) {
    auto nodes = testing::read_html_fragment(html);
    if (!nodes) std::abort();
    insert_parsed(doc, std::nullopt, std::nullopt, {0, 0}, *nodes);
}

testing::FontShaper& shaper() {
    static testing::FontShaper s(true);
    return s;
}

// Chromium's figures for every document, measured once for the run.
const json& chromium() {
    static const json figures = [] {
        json input = {{"documents", json::object()},
                      {"points", json::array()},
                      {"edits", json::object()},
                      {"edit_runs", json::object()}};
        input["documents"]["no_text"] = document_html(10000, 0, 1);
        input["documents"]["text"] = document_html(10000, 3, 1);
        input["documents"]["floats"] = floats_html();
        input["documents"]["table"] = table_html().second;
        input["documents"]["list"] = list_html();
        input["edits"]["no_text"] = {"9000", "width", "31px", "47px"};
        input["edits"]["text"] = {"9000", "width", "31px", "47px"};
        input["documents"]["text_100k"] = document_html(100000, 3, 1);
        input["edits"]["text_100k"] = {"90000", "width", "31px", "47px"};
        input["documents"]["root_font_size"] = document_html(10000, 3, 1);
        input["edits"]["root_font_size"] = {"root", "font-size", "17px", "16px"};
        input["edits"]["floats"] = {"2", "height", "25px", "45px"};
        input["documents"]["floats_elsewhere"] = floats_html();
        input["edits"]["floats_elsewhere"] = {"elsewhere", "height", "20px", "30px"};
        input["documents"]["gallery_flex"] = gallery_html(false);
        input["documents"]["gallery_grid"] = gallery_html(true);
        input["edit_runs"]["gallery_flex"] = gallery_edits();
        input["edit_runs"]["gallery_grid"] = gallery_edits();
        std::mt19937 rng(7);
        for (int i = 0; i < 10000; ++i) input["points"].push_back({rng() % 1400, rng() % 900});
        const std::string out = oracle::run_node(OLVIK_LAYOUT_DOCUMENT_CHROMIUM, input.dump());
        return json::parse(out, nullptr, false);
    }();
    return figures;
}

void report(benchmark::State& state, const char* document, const char* figure) {
    const json& c = chromium();
    if (c.is_object() && c.contains(document) && c[document][figure].is_number())
        state.counters["chromium_ms"] = c[document][figure].get<double>();
}

void BM_FreshUpdate(benchmark::State& state, const std::string& html, const char* name) {
    Document doc;
    insert(doc, html);
    NoNaturalSizes sizes;
    { LayoutEngine warm("DejaVu Sans"); warm.update(doc, shaper(), sizes); }  // shapes every paragraph once
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = allocated.load();
        auto engine = std::make_unique<LayoutEngine>("DejaVu Sans");
        engine->update(doc, shaper(), sizes);
        bytes = allocated.load() - before;
        benchmark::DoNotOptimize(engine->generation());
        state.counters["nodes"] = static_cast<double>(engine->entries().size());
        state.counters["passes"] = engine->last_update().layout_passes;
        state.counters["allocated_bytes_per_node"] = static_cast<double>(bytes) / static_cast<double>(engine->entries().size());
        state.PauseTiming();
        engine.reset();  // the teardown is not timed
        state.ResumeTiming();
    }
    report(state, name, "full");
}

void BM_EditUpdate(benchmark::State& state, const std::string& html, const char* name, std::string id,
                   const char* property, const char* a, const char* b) {
    Document doc;
    insert(doc, html);
    NoNaturalSizes sizes;
    LayoutEngine engine("DejaVu Sans");
    engine.update(doc, shaper(), sizes);
    NodeId target{};
    for (NodeId n : doc.all_pages_in_order())
        for (const auto& [k, v] : doc.get(n)->attributes)
            if (k == "data-bench-id" && v == id) target = n;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        doc.node_mut(target)->style.set(property, flip ? a : b);
        engine.update(doc, shaper(), sizes);
        benchmark::DoNotOptimize(engine.generation());
    }
    state.counters["passes"] = engine.last_update().layout_passes;
    report(state, name, "relayout");
}

NodeId bench_node(const Document& doc, const std::string& id) {
    for (NodeId n : doc.all_pages_in_order())
        for (const auto& [k, v] : doc.get(n)->attributes)
            if (k == "data-bench-id" && v == id) return n;
    std::abort();
}

// One of the gallery's edits (gallery_edits) and the update after it, Chromium's run of the same edit
// beside it; the engine's placements and moves of the last update as counters.
void BM_GalleryEdit(benchmark::State& state, bool grid, const char* edit) {
    const char* const name = grid ? "gallery_grid" : "gallery_flex";
    const json e = gallery_edits()[edit];
    const std::string kind = e[0];
    Document doc;
    insert(doc, gallery_html(grid));
    NoNaturalSizes sizes;
    LayoutEngine engine("DejaVu Sans");
    engine.update(doc, shaper(), sizes);
    const NodeId target = bench_node(doc, e[1]);
    auto add_span = [&] {
        auto nodes = testing::read_html_fragment(e[2].get<std::string>());
        if (!nodes) std::abort();
        return insert_parsed(doc, target, std::nullopt, {0, 0}, *nodes).front();
    };
    auto update = [&] { engine.update(doc, shaper(), sizes); };
    bool flip = false;
    std::optional<NodeId> span;
    const NodeId home = kind == "move" ? *doc.get(target)->parent : target;
    const std::size_t home_index = kind == "move" ? doc.index_in_parent(target).value_or(0) : 0;
    const NodeId next = kind == "move" ? bench_node(doc, e[2]) : target;
    for (auto _ : state) {
        flip = !flip;
        if (kind == "style") {
            doc.node_mut(target)->style.set(e[2].get<std::string>(), (flip ? e[3] : e[4]).get<std::string>());
            update();
        } else if (kind == "insert") {
            span = add_span();
            update();
            state.PauseTiming();
            doc.remove(*span);
            update();
            state.ResumeTiming();
        } else if (kind == "delete") {
            state.PauseTiming();
            span = add_span();
            update();
            state.ResumeTiming();
            doc.remove(*span);
            update();
        } else {
            doc.move_node(target, flip ? next : home, flip ? 0 : home_index, {});
            update();
        }
        benchmark::DoNotOptimize(engine.generation());
    }
    state.counters["nodes"] = static_cast<double>(engine.entries().size());
    state.counters["boxes_placed"] = static_cast<double>(engine.last_update().boxes_placed);
    state.counters["boxes_moved"] = static_cast<double>(engine.last_update().boxes_moved);
    state.counters["passes"] = engine.last_update().layout_passes;
    const json& c = chromium();
    if (c.is_object() && c.contains(name) && c[name]["runs"][edit].is_number())
        state.counters["chromium_ms"] = c[name]["runs"][edit].get<double>();
}

BENCHMARK_CAPTURE(BM_FreshUpdate, gallery_flex, gallery_html(false), "gallery_flex")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshUpdate, gallery_grid, gallery_html(true), "gallery_grid")->Unit(benchmark::kMillisecond);
#define GALLERY_EDIT(edit)                                                                                           \
    BENCHMARK_CAPTURE(BM_GalleryEdit, flex_##edit, false, #edit)->Unit(benchmark::kMillisecond);                     \
    BENCHMARK_CAPTURE(BM_GalleryEdit, grid_##edit, true, #edit)->Unit(benchmark::kMillisecond)
GALLERY_EDIT(image_height);
GALLERY_EDIT(font_size);
GALLERY_EDIT(first_card_height);
GALLERY_EDIT(insert_span);
GALLERY_EDIT(delete_span);
GALLERY_EDIT(move_to_next_card);

BENCHMARK_CAPTURE(BM_FreshUpdate, no_text, document_html(10000, 0, 1), "no_text")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshUpdate, text, document_html(10000, 3, 1), "text")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditUpdate, leaf_width_no_text, document_html(10000, 0, 1), "no_text", "9000", "width", "31px", "47px")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditUpdate, leaf_width_text, document_html(10000, 3, 1), "text", "9000", "width", "31px", "47px")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditUpdate, leaf_width_text_100k, document_html(100000, 3, 1), "text_100k", "90000", "width",
                  "31px", "47px")
    ->Unit(benchmark::kMillisecond);
// An inherited change at the top: every paragraph is recomputed, shaped at the other size and laid out again.
BENCHMARK_CAPTURE(BM_EditUpdate, root_font_size_text, document_html(10000, 3, 1), "root_font_size", "root",
                  "font-size", "17px", "16px")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshUpdate, floats, floats_html(), "floats")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditUpdate, floats_edit, floats_html(), "floats", "2", "height", "25px", "45px")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditUpdate, floats_edit_elsewhere, floats_html(), "floats_elsewhere", "elsewhere", "height",
                  "20px", "30px")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshUpdate, table, table_html().first, "table")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshUpdate, list, list_html(), "list")->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
    Document doc;
    insert(doc, document_html(10000, 3, 1));
    NoNaturalSizes sizes;
    LayoutEngine engine("DejaVu Sans");
    engine.update(doc, shaper(), sizes);
    std::mt19937 rng(7);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 10000; ++i) points.emplace_back(static_cast<float>(rng() % 1400), static_cast<float>(rng() % 900));
    for (auto _ : state)
        for (const auto& [x, y] : points) benchmark::DoNotOptimize(engine.hit_test(doc, {}, x, y));
    report(state, "text", "hits");
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMillisecond);

void BM_NodesInRect(benchmark::State& state) {
    Document doc;
    std::string html = "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"display: flex; flex-wrap: wrap; width: 2000px\">";
    for (int i = 0; i < 5000; ++i) html += "<div style=\"width: 30px; height: 20px\"></div>";
    insert(doc, html + "</div>");
    NoNaturalSizes sizes;
    LayoutEngine engine("DejaVu Sans");
    engine.update(doc, shaper(), sizes);
    const NodeId frame = doc.roots().front();
    for (auto _ : state) benchmark::DoNotOptimize(engine.nodes_in_rect(doc, frame, Rect{100, 100, 600, 400}));
}
BENCHMARK(BM_NodesInRect)->Unit(benchmark::kMicrosecond);

}  // namespace
