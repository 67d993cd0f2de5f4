// The token tools at design-system scale:
//   GetTokens: `get_tokens` on a theme of 500 tokens (colours and spacing, a dark mode overriding 100)
//     used by 20,000 layers, each layer using one token; TokenUsage is the editor's usage map alone.
//   ReplaceTokens: `replace_tokens` swapping two tokens over an artboard of 5,000 layers (half use each
//     token), inside one editor update as an agent call runs; ReplaceTokensThenLayout adds the layout
//     update that follows the call.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "app/editor/editor.h"
#include "app/mcp_host/token_tools.h"
#include "design-core/ops/style.h"
#include "design-core/ops/tokens.h"

namespace {

using design_core::NodeId;
using json = nlohmann::ordered_json;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bench-mcp_tokens";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

olvik::EditorHandle new_editor() {
    app();
    return olvik::Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
}

// `count` layers under a new artboard; layer i gets the declaration `make(i)`.
NodeId artboard(design_core::Document& doc, int count,
                const std::function<std::pair<std::string, std::string>(int)>& make) {
    const NodeId board = doc.create("div", design_core::Style{}, design_core::Content::children());
    doc.attach(board, std::nullopt, std::nullopt, {0, 0});
    (void)design_core::ops::set_styles(doc, board, {{"width", "1200px"}, {"display", "flex"}, {"flex-wrap", "wrap"}});
    for (int i = 0; i < count; ++i) {
        const NodeId layer = doc.create("div", design_core::Style{}, design_core::Content::children());
        doc.attach(layer, board, std::nullopt, {0, 0});
        (void)design_core::ops::set_styles(doc, layer, {{"width", "8px"}, {"height", "8px"}, make(i)});
    }
    return board;
}

// 500 tokens, 100 of them overridden in a dark mode, and 20,000 layers using one token each.
olvik::EditorHandle design_system() {
    olvik::EditorHandle editor = new_editor();
    design_core::Document& doc = editor->document;
    for (int i = 0; i < 250; ++i) {
        (void)design_core::ops::set_token(doc, "--color-" + std::to_string(i), "#" + std::to_string(100000 + i));
        (void)design_core::ops::set_token(doc, "--spacing-" + std::to_string(i), std::to_string(i) + "px");
    }
    for (int i = 0; i < 100; ++i)
        (void)design_core::ops::set_token_in_mode(doc, "dark", "--color-" + std::to_string(i), "#000");
    artboard(doc, 20000, [](int i) {
        const int token = i % 500;
        return token < 250 ? std::pair<std::string, std::string>{"color", "var(--color-" + std::to_string(token) + ")"}
                           : std::pair<std::string, std::string>{"padding-top",
                                                                 "var(--spacing-" + std::to_string(token - 250) + ")"};
    });
    return editor;
}

void GetTokens(benchmark::State& state) {
    olvik::EditorHandle editor = design_system();
    const design_core::Document& doc = editor->document;
    std::size_t bytes = 0;
    for (auto _ : state) {
        olvik::Editor::Update update(*editor);
        auto answer = olvik::mcp_host::get_tokens(*editor, json::object());
        bytes = std::get<design_mcp::ToolContent::Text>(answer.value()[0].item).text.size();
        benchmark::DoNotOptimize(answer);
    }
    state.counters["layers"] = double(doc.nodes().size());
    state.counters["text_bytes"] = double(bytes);
}

// The usage map alone, which `get_tokens` starts from.
void TokenUsage(benchmark::State& state) {
    olvik::EditorHandle editor = design_system();
    for (auto _ : state) benchmark::DoNotOptimize(editor->token_usage());
}

void replace_tokens(benchmark::State& state, bool with_layout) {
    olvik::EditorHandle editor = new_editor();
    design_core::Document& doc = editor->document;
    (void)design_core::ops::set_token(doc, "--a", "#f00");
    (void)design_core::ops::set_token(doc, "--b", "#00f");
    const NodeId board = artboard(doc, 5000, [](int i) {
        return std::pair<std::string, std::string>{"background-color", i % 2 ? "var(--a)" : "var(--b)"};
    });
    editor->changed();
    editor->ensure_layout();
    const json swap{{"node_ids", json::array({board.to_string()})}, {"tokens", {{"--a", "--b"}, {"--b", "--a"}}}};
    std::size_t restyled = 0;
    for (auto _ : state) {
        olvik::Editor::Update update(*editor);
        auto answer = olvik::mcp_host::replace_tokens(*editor, swap);
        restyled = std::get<design_mcp::ToolContent::Json>(answer.value()[1].item).value["node_ids"].size();
        if (with_layout) editor->ensure_layout();
    }
    state.counters["restyled"] = double(restyled);
}

void ReplaceTokens(benchmark::State& state) { replace_tokens(state, false); }
void ReplaceTokensThenLayout(benchmark::State& state) { replace_tokens(state, true); }

}  // namespace

BENCHMARK(GetTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(TokenUsage)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplaceTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplaceTokensThenLayout)->Unit(benchmark::kMillisecond);
