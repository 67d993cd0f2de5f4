// The agent tools' costs on the UI thread, each call as the call's road runs it: an update of the
// editor, the layout brought up to date, the tool through the dispatcher, the layout again.
//   Read/<tool>: the five reading tools on a design of 1,000 layers (10 artboards of 100).
//   GetHtml20k: get_html of every artboard of a design of 20,000 layers.
//   WriteHtml2000: write_html of 2,000 elements onto an empty page, laid out.
//   UpdateStyles1000x4: update_styles of 1,000 layers with 4 properties each, laid out.
//   StyleEdit/<layers>: one agent style edit (update_styles of one card's width, checked against the
//     revision) through the transaction road on designs of 1,000, 10,000 and 100,000 layers (artboards
//     of 1,000 layers each): its cost follows the layers it edits, not the design's size.
//   GalleryEdit/<tool>: write_html of one span into a middle card, delete_nodes of that span, and
//     move_nodes of the card's badge to the front of the next card and back, call to answer, on a
//     10,012-layer product gallery (910 cards in a wrapping flex container); Chromium's forced style and
//     layout of the same change on the same HTML in the same run (layout_document_chromium.mjs) as the
//     chromium_ms counter.
//   EditMemory: 200 style edits, each one undo step, on a design of 20,000 layers; the counter
//     bytes_per_edit is the heap growth per edit (shared copy-on-write snapshots keep only what changed).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QApplication>

#include "../../tests/design-core/oracle_run.h"

#include "app/editor/editor.h"
#include "app/mcp_host/run_tool.h"
#include "app/mcp_host/transaction.h"
#include "design-core/ops/insert.h"
#include "support/gallery_design.h"

namespace {

using design_core::NodeId;
using olvik::Editor;
using olvik::EditorHandle;
using Json = nlohmann::ordered_json;

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench-mcp_tools";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *instance;
}

EditorHandle new_editor() {
    app();
    return Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
}

olvik::mcp_host::ToolResult run(Editor& editor, std::string_view name, const Json& arguments) {
    Editor::Update update(editor);
    editor.ensure_layout();
    olvik::mcp_tools::LocalImages images;
    auto result = olvik::mcp_host::run_tool(editor, name, arguments, images, nullptr);
    editor.ensure_layout();
    return result;
}

// `cards` cards of ten layers: a flex row, a heading, a text and a grid of six small boxes.
std::string cards_html(int cards) {
    std::string html;
    for (int i = 0; i < cards; ++i)
        html += "<div style='display: flex; gap: 8px; padding: 12px; width: 320px'><h3>Card " + std::to_string(i) +
                "</h3><p>Some words of text here</p><div style='display: grid; grid-template-columns: 1fr 1fr'>"
                "<span style='height: 4px'></span><span style='height: 4px'></span><span style='height: 4px'></span>"
                "<span style='height: 4px'></span><span style='height: 4px'></span><span style='height: 4px'></span>"
                "</div></div>";
    return html;
}

// `artboards` artboards of `cards` cards each: 1 + 10 × cards layers per artboard.
EditorHandle design(int artboards, int cards) {
    EditorHandle editor = new_editor();
    for (int a = 0; a < artboards; ++a) {
        (void)run(*editor, "create_artboard", Json{{"name", "A"}, {"width", 1200}});
        const std::string id = editor->document.roots().back().to_string();
        (void)run(*editor, "write_html", Json{{"html", cards_html(cards)}, {"target_id", id}});
    }
    return editor;
}

void Read(benchmark::State& state, const char* tool) {
    EditorHandle editor = design(10, 10);  // 10 × (1 + 100) ≈ 1,000 layers
    const std::string first = editor->document.children(editor->document.roots()[0])[0].to_string();
    editor->selection = {editor->document.roots()[0], editor->document.roots()[1]};
    Json arguments = Json::object();
    if (std::string_view(tool) == "get_node") arguments = Json{{"node_id", first}};
    for (auto _ : state) benchmark::DoNotOptimize(run(*editor, tool, arguments));
    state.counters["layers"] = double(editor->document.nodes().size());
}
BENCHMARK_CAPTURE(Read, get_document, "get_document")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Read, get_tree, "get_tree")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Read, get_selection, "get_selection")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Read, get_node, "get_node")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Read, get_html, "get_html")->Unit(benchmark::kMicrosecond);

void GetHtml20k(benchmark::State& state) {
    EditorHandle editor = design(20, 100);  // 20 × (1 + 1,000) ≈ 20,000 layers
    for (auto _ : state) benchmark::DoNotOptimize(run(*editor, "get_html", Json::object()));
    state.counters["layers"] = double(editor->document.nodes().size());
}
BENCHMARK(GetHtml20k)->Unit(benchmark::kMillisecond);

void WriteHtml2000(benchmark::State& state) {
    const Json arguments{{"html", "<div style='display: flex; flex-wrap: wrap; width: 2000px'>" + cards_html(200) + "</div>"}};
    for (auto _ : state) {
        state.PauseTiming();
        EditorHandle editor = new_editor();
        state.ResumeTiming();
        benchmark::DoNotOptimize(run(*editor, "write_html", arguments));
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(WriteHtml2000)->Unit(benchmark::kMillisecond);

void UpdateStyles1000x4(benchmark::State& state) {
    EditorHandle editor = design(10, 10);
    Json ids = Json::array();
    for (NodeId root : editor->document.roots())
        for (NodeId id : editor->document.descendants(root))
            if (ids.size() < 1000) ids.push_back(id.to_string());
    int round = 0;
    for (auto _ : state) {
        const std::string px = std::to_string(1 + round++ % 7) + "px";
        const Json arguments{{"updates", Json::array({Json{{"node_ids", ids},
                                                           {"styles", Json{{"margin-top", px},
                                                                           {"border-radius", px},
                                                                           {"opacity", "0.9"},
                                                                           {"color", "#123456"}}}}})}};
        benchmark::DoNotOptimize(run(*editor, "update_styles", arguments));
    }
    state.counters["layers"] = double(ids.size());
}
BENCHMARK(UpdateStyles1000x4)->Unit(benchmark::kMillisecond);

void StyleEdit(benchmark::State& state) {
    const int artboards = int(state.range(0) / 1000);
    EditorHandle editor = design(artboards, 100);
    // A card in the middle artboard.
    const NodeId artboard = editor->document.roots()[std::size_t(artboards / 2)];
    const std::string card = editor->document.children(artboard)[50].to_string();
    int round = 0;
    for (auto _ : state) {
        const Json arguments{{"if_revision", editor->document.version()},
                             {"updates", Json::array({Json{{"node_ids", {card}},
                                                           {"styles", Json{{"width", round++ % 2 ? "320px" : "330px"}}}}})}};
        Editor::Update update(*editor);
        auto result = olvik::mcp_host::execute_edit_with(*editor, "update_styles", arguments, {}, nullptr);
        if (!result) state.SkipWithError(result.error().c_str());
        benchmark::DoNotOptimize(result);
    }
    state.counters["layers"] = double(editor->document.nodes().size());
}
BENCHMARK(StyleEdit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The gallery as the agent writes it, one top-level layer.
EditorHandle gallery_design() {
    EditorHandle editor = new_editor();
    (void)run(*editor, "write_html", Json{{"html", olvik::bench::gallery_html(false)}});
    return editor;
}

NodeId bench_node(const design_core::Document& doc, std::string_view id) {
    for (NodeId root : doc.roots())
        for (NodeId n : doc.descendants(root))
            if (doc.get(n)->attr("data-bench-id") == id) return n;
    std::fprintf(stderr, "the gallery has no layer %s\n", std::string(id).c_str());
    std::exit(1);
}

const char* const GALLERY_SPAN = "<span data-bench-id=\"new\">new label</span>";

// Chromium's median times of the same three edits, measured once for the run; none when it could not run.
const Json& chromium_gallery() {
    static const Json figures = [] {
        Json input{{"documents", {{"gallery", olvik::bench::gallery_html(false)}}},
                   {"points", Json::array()},
                   {"edits", Json::object()},
                   {"edit_runs",
                    {{"gallery",
                      {{"write_html", {"insert", "card-455", GALLERY_SPAN}},
                       {"delete_nodes", {"delete", "card-455", GALLERY_SPAN}},
                       {"move_nodes", {"move", "badge-455", "card-456"}}}}}}};
        const std::string out = design_core::oracle::run_node(OLVIK_LAYOUT_DOCUMENT_CHROMIUM, input.dump());
        return Json::parse(out, nullptr, false);
    }();
    return figures;
}

void GalleryEdit(benchmark::State& state, const char* tool) {
    EditorHandle editor = gallery_design();
    const design_core::Document& doc = editor->document;
    const NodeId card = bench_node(doc, "card-455");
    const NodeId next = bench_node(doc, "card-456");
    const NodeId badge = bench_node(doc, "badge-455");
    const std::size_t home_index = doc.index_in_parent(badge).value_or(0);
    const std::string_view name(tool);
    auto add_span = [&] {
        auto result = run(*editor, "write_html", Json{{"html", GALLERY_SPAN}, {"target_id", card.to_string()}});
        if (!result) state.SkipWithError("write_html failed");
        return doc.children(card).back();
    };
    auto remove = [&](NodeId span) {
        if (!run(*editor, "delete_nodes", Json{{"node_ids", {span.to_string()}}})) state.SkipWithError("delete_nodes failed");
    };
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (name == "write_html") {
            const NodeId span = add_span();
            state.PauseTiming();
            remove(span);
            state.ResumeTiming();
        } else if (name == "delete_nodes") {
            state.PauseTiming();
            const NodeId span = add_span();
            state.ResumeTiming();
            remove(span);
        } else {
            const Json arguments{{"node_ids", {badge.to_string()}},
                                 {"parent_id", (flip ? next : card).to_string()},
                                 {"index", flip ? 0 : home_index}};
            if (!run(*editor, "move_nodes", arguments)) state.SkipWithError("move_nodes failed");
        }
    }
    state.counters["layers"] = double(doc.nodes().size());
    const Json& c = chromium_gallery();
    if (c.is_object() && c.contains("gallery") && c["gallery"]["runs"][tool].is_number())
        state.counters["chromium_ms"] = c["gallery"]["runs"][tool].get<double>();
}
BENCHMARK_CAPTURE(GalleryEdit, write_html, "write_html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GalleryEdit, delete_nodes, "delete_nodes")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GalleryEdit, move_nodes, "move_nodes")->Unit(benchmark::kMillisecond);

void EditMemory(benchmark::State& state) {
    for (auto _ : state) {
        EditorHandle editor = design(20, 100);
        std::vector<NodeId> all;
        for (NodeId root : editor->document.roots())
            for (NodeId id : editor->document.descendants(root)) all.push_back(id);
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 200; ++i) {
            Editor::Update update(*editor);
            editor->document.checkpoint();
            editor->document.set_history_suspended(true);
            const std::string id = all[std::size_t(i) * 97 % all.size()].to_string();
            (void)run(*editor, "update_styles",
                      Json{{"updates", Json::array({Json{{"node_ids", {id}},
                                                         {"styles", Json{{"margin-left", std::to_string(i) + "px"}}}}})}});
            editor->document.set_history_suspended(false);
        }
        const std::size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_edit"] = (double(after) - double(before)) / 200;
        state.counters["undo_steps"] = double(editor->document.undo_steps().size());
        state.counters["layers"] = double(all.size());
    }
}
BENCHMARK(EditMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
