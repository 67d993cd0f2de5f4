// The workspace's share of the UI thread. Targets: a notification of the editor through the workspace's
// observers under 5 µs with no widget made (beside the same notification with one empty observer); 1,000
// agent edits 5 ms apart cause one save; preparing the HTML export of a 10,000-node design (what runs on
// the UI thread) under 16 ms (beside the build that runs in the background).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/async/clock.h"
#include "app/editor/editor.h"
#include "app/export/html_export.h"
#include "app/keys/installed.h"
#include "app/keys/keyring.h"
#include "app/settings/settings.h"
#include "app/documents/list.h"
#include "app/kit/window_root.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"

namespace {

using namespace olvik;
using design_core::NodeId;

// Each benchmark calls this first; the static locals make the application once and hand later
// calls the same one. QApplication keeps references to argc and argv, so both must live as long as
// it does, and it is never deleted.
void application() {
    static int argc = 1;
    static char name[] = "bench-workspace_events";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Has to come before the constructor, which picks the platform. The final 0 keeps a value
        // already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// Runs the event loop in turns of about 1 ms until `done` holds or the real-time deadline passes.
// `done` is tested before each turn, so a condition that already holds costs none. Nothing is
// returned, so a caller that must know which of the two ended the wait has to test again.
void turn_until(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done() && std::chrono::steady_clock::now() < end) {
        QEventLoop turn;
        QTimer::singleShot(1, &turn, &QEventLoop::quit);
        turn.exec();
    }
}

// A workspace in a window of the documents list, not shown.
struct Open {
    // Members are initialised in this order: the window's root is looked up from the handle, so
    // `handle` must stay declared before `window`.
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    documents::WindowHandle handle = documents::open_window()->window;
    kit::WindowRoot* window = documents::root_of(handle);
    workspace::Workspace* view = nullptr;
    Open() {
        editor->viewport = Viewport{1200, 800};
        view = new workspace::Workspace(editor, window);
        window->set_content(view);
    }
    // The body runs before the members are destroyed, so the editor handle is still held while the
    // window closes.
    ~Open() { documents::close_window(handle); }
};

void BM_NotificationThroughTheWorkspace(benchmark::State& state) {
    application();
    Open open;
    // Drains what opening left queued, so that widgets made late by it are not counted against the
    // notifications.
    QApplication::processEvents();
    const auto widgets = QApplication::allWidgets().size();
    // No events are processed between notifications, so only the direct work of the observers is
    // timed; whatever they post waits until after the loop.
    for (auto _ : state) open.editor->notify();
    state.counters["widgets_made"] = double(QApplication::allWidgets().size() - widgets);
    // Delivers the posted work while the workspace still exists.
    QApplication::processEvents();
}
BENCHMARK(BM_NotificationThroughTheWorkspace);

// The baseline: the difference between this time and that of the benchmark above is what the
// workspace's observers add.
void BM_NotificationWithOneEmptyObserver(benchmark::State& state) {
    application();
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    int seen = 0;
    Subscription watching = editor->observe([&] { ++seen; });
    for (auto _ : state) editor->notify();
    // Keeps the compiler from dropping the counter, and with it the observer's only work.
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_NotificationWithOneEmptyObserver);

// 1,000 edits 5 ms apart on the fake clock, as an agent's burst comes; then the delay; the saves counted.
void BM_ThousandAgentEditsInFiveSeconds(benchmark::State& state) {
    application();
    auto clock = std::make_shared<async::FakeClock>();
    // Installed before any workspace opens. The clock is moved by the `advance` calls below, so
    // five seconds of edits need no five seconds of waiting.
    async::install_clock(clock);
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("olvik-bench-workspace-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    documents::Documents::set_windowed(true);
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    (void)keys::installed_keyring()->set("a long enough document key");
    Settings::update([&](Preferences& p) { p.folder = folder; });
    int saves = 0;
    // An iteration includes the real second of waiting at its end, so the figure to read is
    // `saves_per_burst`, not the time.
    for (auto _ : state) {
        Open open;
        std::uint64_t saved = open.editor->saved_revision;
        // Edits notify this observer too, so it counts changes of `saved_revision`, not calls: a
        // thousand notifications with the same revision add nothing, and the first one with a new
        // revision adds 1.
        Subscription counting = open.editor->observe([&] {
            if (open.editor->saved_revision != saved) {
                saved = open.editor->saved_revision;
                ++saves;
            }
        });
        for (int edit = 0; edit < 1000; ++edit) {
            Editor::Update update(*open.editor);
            open.editor->document.checkpoint();
            // Boxes are 10 wide and 20 apart, so they never overlap: edit 3 lies at x = 60.
            design_core::ops::create_artboard(open.editor->document, "Box", 10, 10, {float(edit) * 20, 0}, "");
            open.editor->changed();
            clock->advance(std::chrono::milliseconds(5));
        }
        clock->advance(std::chrono::milliseconds(1500));
        // The save needs real event turns to finish, however far the fake clock has moved.
        // Equality with the document's version means that the last edit is saved too.
        turn_until([&] { return open.editor->saved_revision == open.editor->document.version(); });
        // Looks for a surplus save: the clock moves 3 s further, then a condition that is never
        // true keeps the event loop turning for one real second, so a late save would still be
        // counted.
        clock->advance(std::chrono::milliseconds(3000));
        turn_until([] { return false; }, std::chrono::seconds(1));
    }
    // 2 saves over 2 iterations give 1.
    state.counters["saves_per_burst"] = double(saves) / double(state.iterations());
    // The flag and the clock are global and would otherwise carry over into the benchmarks that
    // run later. The folder goes last, when every workspace of the loop has been closed.
    documents::Documents::set_windowed(false);
    async::install_clock(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ThousandAgentEditsInFiveSeconds)->Iterations(2)->Unit(benchmark::kMillisecond);

// Two artboards of 5,000 nodes each: rows of cards with a heading and a few boxes.
EditorHandle large_design() {
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    std::string card = "<div style=\"display:flex;flex-direction:column;gap:4px;padding:8px;width:160px\">"
                       "<p style=\"font-size:14px\">Card title</p><div style=\"height:20px;background:#eee\"></div>"
                       "<div style=\"height:20px;background:#ddd\"></div><div style=\"height:20px\"></div></div>";
    std::string board_html;
    for (int i = 0; i < 1000; ++i) board_html += card;  // 5 elements and a text each: about 5,000 nodes
    for (int board = 0; board < 2; ++board) {
        // The second artboard starts at x = 1520, 80 beyond the right edge of the first, which is
        // 1440 wide. The id in `first` becomes the parent of the cards.
        const NodeId root = design_core::ops::create_artboard(editor->document, "Artboard", 1440, std::nullopt,
                                                              {float(board) * 1520, 0}, "display:flex;flex-wrap:wrap")
                                .first;
        (void)design_core::ops::insert_html(editor->document, root, design_core::ops::InsertMode::Append, board_html, {});
    }
    return editor;
}

void BM_PrepareExportOf10000Nodes(benchmark::State& state) {
    application();
    EditorHandle editor = large_design();
    const std::vector<NodeId> selection = editor->document.roots();
    for (auto _ : state) {
        // Normalising the selection is timed with the preparation; building the design and reading
        // its roots are not.
        const std::vector<NodeId> layers = design_core::ops::normalize_selection(editor->document, selection);
        auto prepared = exports::HtmlExport::artboards(
            exports::HtmlExportSource{editor->document, editor->images, editor->web_fonts, editor->default_family},
            layers, "Design");
        benchmark::DoNotOptimize(prepared.roots.data());
    }
    // The real node count, as the number in the benchmark's name is only approximate.
    state.counters["nodes"] = double(editor->document.nodes().size());
}
BENCHMARK(BM_PrepareExportOf10000Nodes)->Unit(benchmark::kMillisecond);

void BM_BuildExportOf10000NodesInTheBackground(benchmark::State& state) {
    application();
    EditorHandle editor = large_design();
    const std::vector<NodeId> selection = editor->document.roots();
    for (auto _ : state) {
        // Preparation is kept out of this time. It is repeated in each iteration because `build`
        // is called on a moved object, which cannot be counted on for a second build.
        state.PauseTiming();
        auto prepared = exports::HtmlExport::artboards(
            exports::HtmlExportSource{editor->document, editor->images, editor->web_fonts, editor->default_family},
            selection, "Design");
        state.ResumeTiming();
        std::string page = std::move(prepared).build();
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(BM_BuildExportOf10000NodesInTheBackground)->Unit(benchmark::kMillisecond);

}  // namespace
