// The editor's everyday costs, each beside its peer in the same run:
//   Scrub: one "scrub" commit through `set_styles_merged` (with `changed`, so component reconciliation)
//     on a document of 20 components and 200 instances, 600 commits making one undo step; the peer does
//     the same writes and reconciliation on a bare document without the editor.
//   Build: a new editor with the machine's fonts (the family list cached by the process); the peer asks
//     Fontconfig for the family names once more through a fresh text system.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "app/async/clock.h"
#include "app/editor/editor.h"
#include "app/text/font_resolver.h"
#include "app/text/text_system.h"
#include "design-core/components/edit.h"
#include "design-core/components/reconcile.h"
#include "design-core/ops/style.h"

namespace {

using design_core::NodeId;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bench-editor";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// 20 mains of three layers each and ten instances of every main; answers the first main's first child.
NodeId build_components(design_core::Document& doc) {
    NodeId first_child{};
    for (int c = 0; c < 20; ++c) {
        const NodeId main = doc.create("div", design_core::Style{}, design_core::Content::children());
        doc.attach(main, std::nullopt, std::nullopt, {float(c * 300), 0});
        for (int k = 0; k < 3; ++k) {
            const NodeId child = doc.create("p", design_core::Style{}, design_core::Content::text("Label"));
            doc.attach(child, main, std::nullopt, {0, 0});
            if (c == 0 && k == 0) first_child = child;
        }
        (void)design_core::ops::set_styles(doc, main, {{"width", "200px"}, {"padding", "8px"}});
        auto id = design_core::components::create_component(doc, main);
        for (int i = 0; i < 10; ++i)
            (void)design_core::components::create_instance(doc, id.value(), float(c * 300), float(200 + i * 150));
    }
    return first_child;
}

void Scrub(benchmark::State& state) {
    app();
    // The application's clock held still, moved 16 ms before each step: a scrub at the frame rate.
    auto clock = std::make_shared<olvik::async::FakeClock>();
    olvik::async::install_clock(clock);
    olvik::EditorHandle editor = olvik::Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
    const NodeId target = build_components(editor->document);
    editor->changed();
    int width = 0;
    for (auto _ : state) {
        clock->set(clock->now() + olvik::async::seconds(0.016));
        editor->set_styles_merged({target}, {{"width", std::to_string(10 + (++width % 500)) + "px"}}, "scrub");
    }
    state.counters["undo_steps"] = double(editor->document.undo_steps().size());
    olvik::async::install_clock(nullptr);
}
BENCHMARK(Scrub)->Iterations(600)->Unit(benchmark::kMillisecond);

void ScrubPeerBareDocument(benchmark::State& state) {
    design_core::Document doc;
    const NodeId target = build_components(doc);
    design_core::components::Baseline baseline;
    design_core::components::reconcile(doc, baseline);
    doc.checkpoint();
    int width = 0;
    for (auto _ : state) {
        (void)design_core::ops::set_styles(doc, target, {{"width", std::to_string(10 + (++width % 500)) + "px"}});
        design_core::components::reconcile(doc, baseline);
    }
}
BENCHMARK(ScrubPeerBareDocument)->Iterations(600)->Unit(benchmark::kMillisecond);

void Build(benchmark::State& state) {
    app();
    (void)olvik::process_font_names();  // the first editor of the process pays for the list
    for (auto _ : state) {
        olvik::EditorHandle editor = olvik::Editor::create();
        benchmark::DoNotOptimize(editor->default_family);
    }
}
BENCHMARK(Build)->Unit(benchmark::kMillisecond);

void BuildPeerFontconfigList(benchmark::State& state) {
    for (auto _ : state) {
        olvik::text::TextSystem system;
        benchmark::DoNotOptimize(olvik::installed_font_names(system));
    }
}
BENCHMARK(BuildPeerFontconfigList)->Unit(benchmark::kMillisecond);

}  // namespace
