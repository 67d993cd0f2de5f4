// batch_edit on the UI thread: 100 update_styles operations on a design of 20,000 layers, as the call's
// road runs it (an update of the editor, the layout brought up to date, one checkpoint with further
// checkpoints suspended, the batch through the dispatcher, the layout again).
//   Batch100/0: the batch alone, the layout already current before it (the layout after it is timed
//     separately as Layout).
//   Batch100/1: the batch and the layout after it.
//   UndoStepMemory: the heap growth of one batch's undo step, against the number of layers it edits
//     (10 or 100 operations on one layer each); the counter bytes_per_edited_layer should stay flat.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include <QApplication>

#include "app/editor/editor.h"
#include "app/mcp_host/run_tool.h"

namespace {

using design_core::NodeId;
using olvik::Editor;
using olvik::EditorHandle;
using Json = nlohmann::ordered_json;

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench-mcp_batch";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *instance;
}

olvik::mcp_host::ToolResult run(Editor& editor, std::string_view name, const Json& arguments, bool transaction) {
    Editor::Update update(editor);
    editor.ensure_layout();
    if (transaction) {
        editor.document.checkpoint();
        editor.document.set_history_suspended(true);
    }
    olvik::mcp_tools::LocalImages images;
    auto result = olvik::mcp_host::run_tool(editor, name, arguments, images, nullptr);
    if (transaction) editor.document.set_history_suspended(false);
    return result;
}

// 20 artboards of 100 cards of ten layers: 20 × (1 + 1,000) ≈ 20,000 layers.
EditorHandle design() {
    app();
    EditorHandle editor = Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
    std::string cards;
    for (int i = 0; i < 100; ++i)
        cards += "<div style='display: flex; gap: 8px; padding: 12px; width: 320px'><h3>Card " + std::to_string(i) +
                 "</h3><p>Some words of text here</p><div style='display: grid; grid-template-columns: 1fr 1fr'>"
                 "<span style='height: 4px'></span><span style='height: 4px'></span><span style='height: 4px'></span>"
                 "<span style='height: 4px'></span><span style='height: 4px'></span><span style='height: 4px'></span>"
                 "</div></div>";
    for (int a = 0; a < 20; ++a) {
        (void)run(*editor, "create_artboard", Json{{"name", "A"}, {"width", 1200}}, false);
        const std::string id = editor->document.roots().back().to_string();
        (void)run(*editor, "write_html", Json{{"html", cards}, {"target_id", id}}, false);
    }
    editor->ensure_layout();
    return editor;
}

std::vector<NodeId> layers(const Editor& editor) {
    std::vector<NodeId> all;
    for (NodeId root : editor.document.roots())
        for (NodeId id : editor.document.descendants(root)) all.push_back(id);
    return all;
}

// `count` update_styles operations, each on one layer spread over the design.
Json batch(const std::vector<NodeId>& all, int count, int round) {
    Json operations = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = all[(std::size_t(i) * 197 + std::size_t(round)) % all.size()].to_string();
        Json styles = Json::object();
        styles["padding-left"] = std::to_string(round % 9) + "px";
        styles["opacity"] = "0.9";
        Json update = Json::object();
        update["node_ids"] = Json::array({id});
        update["styles"] = std::move(styles);
        Json arguments = Json::object();
        arguments["updates"] = Json::array({std::move(update)});
        Json operation = Json::object();
        operation["tool"] = "update_styles";
        operation["arguments"] = std::move(arguments);
        operations.push_back(std::move(operation));
    }
    return Json{{"operations", std::move(operations)}};
}

void Batch100(benchmark::State& state) {
    EditorHandle editor = design();
    const std::vector<NodeId> all = layers(*editor);
    int round = 0;
    for (auto _ : state) {
        const Json arguments = batch(all, 100, ++round);
        auto result = run(*editor, "batch_edit", arguments, true);
        if (!result) state.SkipWithError(result.error().c_str());
        if (state.range(0) == 1) editor->ensure_layout();
        state.PauseTiming();
        editor->ensure_layout();
        state.ResumeTiming();
    }
    state.counters["layers"] = double(editor->document.nodes().size());
}
BENCHMARK(Batch100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The layout after a batch of 100 style edits, for comparison with Batch100/1.
void Layout(benchmark::State& state) {
    EditorHandle editor = design();
    const std::vector<NodeId> all = layers(*editor);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        (void)run(*editor, "batch_edit", batch(all, 100, ++round), true);
        state.ResumeTiming();
        editor->ensure_layout();
    }
}
BENCHMARK(Layout)->Unit(benchmark::kMillisecond);

void UndoStepMemory(benchmark::State& state) {
    const int operations = int(state.range(0));
    for (auto _ : state) {
        EditorHandle editor = design();
        const std::vector<NodeId> all = layers(*editor);
        const std::size_t before = mallinfo2().uordblks;
        for (int round = 1; round <= 10; ++round) (void)run(*editor, "batch_edit", batch(all, operations, round), true);
        const std::size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_edited_layer"] = (double(after) - double(before)) / (10.0 * operations);
        state.counters["undo_steps"] = double(editor->document.undo_steps().size());
    }
}
BENCHMARK(UndoStepMemory)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
