// The assets panel over a page of 10,000 layers (100 frames of 100: pictures from 300 sources, text in 40
// families, 20 component mains with instances), shown in its workspace in a 1440×860 window, and the pages
// panel over 200 pages. Targets: the three lists derived ≤ 3 ms; each of 60 changes that leave the lists
// as they were ≤ 2 ms while shown, with no widget made or destroyed; hidden, no derivation at all; the
// pages panel's `sync` over 200 unchanged pages ≤ 20 µs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <chrono>
#include <string>

#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/panels/assets_panel.h"
#include "app/panels/pages_panel.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "input.h"

namespace {

using namespace olvik;
using design_core::NodeId;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string design() {
    std::string html;
    int n = 0;
    for (int frame = 0; frame < 100; ++frame) {
        html += frame < 20 ? "<div data-component=\"C" + std::to_string(frame) + "\">" : "<div>";
        for (int box = 0; box < 99; ++box, ++n) {
            switch (n % 4) {
                case 0:
                    html += "<img src=\"img/picture-" + std::to_string(n % 300) + ".png?w=200\">";
                    break;
                case 1:
                    html += "<p style=\"font-family: 'Family " + std::to_string(n % 40) + "', serif\">t</p>";
                    break;
                case 2:
                    html += "<div data-instance=\"C" + std::to_string(n % 20) + "\"></div>";
                    break;
                default:
                    html +=
                        "<div style=\"background-image: url(bg/" + std::to_string(n % 300) + ".jpg)\"></div>";
            }
        }
        html += "</div>";
    }
    return html;
}

struct Assets {
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{"Family 3", "Inter"}});
    kit::WindowRoot window;
    workspace::Workspace* view = nullptr;
    NodeId box;
    Assets() {
        {
            Editor::Update update(*editor);
            (void)design_core::ops::insert_html(editor->document, std::nullopt,
                                                design_core::ops::InsertMode::Append, design(),
                                                design_core::Point{0, 0});
            editor->changed();
        }
        box = editor->document.get(editor->document.roots().back())->content.child_ids()->back();
        view = new workspace::Workspace(editor, &window);
        window.set_content(view);
        window.resize(1440, 860);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        view->choose_left_tab(workspace::LeftTab::Assets);
        editor->ensure_layout();
        ui_test::settle();
        // The pictures are missing files: their loads fail in the background; timing starts after.
        const auto end = Clock::now() + std::chrono::seconds(20);
        while ((editor->images_in_flight > 0 || !editor->image_queue.empty()) && Clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ui_test::settle();
    }
    assets_panel::AssetsPanel& panel() { return *view->assets(); }
    // One change of a box's width: the lists stay as they were.
    void nudge(int step) { editor->set_styles({box}, {{"width", std::to_string(10 + step % 50) + "px"}}); }
};

Assets& assets() {
    static Assets* shared = new Assets;
    return *shared;
}

void BM_Derive(benchmark::State& state) {
    Assets& a = assets();
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const assets_panel::Lists lists = assets_panel::derive(*a.editor);
        state.SetIterationTime(seconds_since(start));
        entries = lists.components.size() + lists.images.size() + lists.fonts.size();
    }
    state.counters["nodes"] = double(a.editor->document.all_in_order(a.editor->document.roots()).size());
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_Derive)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// 60 changes while the panel shows: the panel's part of each (derive and compare; the lists are as
// they were, so nothing is laid out, made or destroyed).
void BM_ShownChangeUnchangedLists(benchmark::State& state) {
    Assets& a = assets();
    a.view->choose_left_tab(workspace::LeftTab::Assets);
    ui_test::settle();
    const int widgets = int(a.window.findChildren<QWidget*>().size());
    const std::uint64_t layouts = a.panel().layouts();
    const std::uint64_t derived = a.panel().derivations();
    int step = 0;
    for (auto _ : state) {
        a.nudge(++step);
        const auto start = Clock::now();
        a.panel().refresh();
        state.SetIterationTime(seconds_since(start));
    }
    ui_test::settle();
    state.counters["derivations"] = double(a.panel().derivations() - derived);
    state.counters["layouts_again"] = double(a.panel().layouts() - layouts);
    state.counters["widgets_made_or_gone"] = double(int(a.window.findChildren<QWidget*>().size()) - widgets);
}
BENCHMARK(BM_ShownChangeUnchangedLists)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HiddenChange(benchmark::State& state) {
    Assets& a = assets();
    a.view->choose_left_tab(workspace::LeftTab::Layers);
    ui_test::settle();
    const std::uint64_t derived = a.panel().derivations();
    int step = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        a.nudge(++step);
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["derivations"] = double(a.panel().derivations() - derived);
    a.view->choose_left_tab(workspace::LeftTab::Assets);
    ui_test::settle();
    state.counters["derivations_on_show"] = double(a.panel().derivations() - derived);
}
BENCHMARK(BM_HiddenChange)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PagesSyncUnchanged(benchmark::State& state) {
    ui_test::application();
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    {
        Editor::Update update(*editor);
        for (int i = 1; i < 200; ++i)
            editor->document.add_page("Page number " + std::to_string(i + 1), std::nullopt);
        editor->changed();
    }
    pages::PagesPanel panel(editor, nullptr);
    bool changed = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        changed |= panel.sync();
        state.SetIterationTime(seconds_since(start));
    }
    state.counters["pages"] = double(panel.pages().names.size());
    state.counters["changed"] = changed ? 1 : 0;
}
BENCHMARK(BM_PagesSyncUnchanged)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
