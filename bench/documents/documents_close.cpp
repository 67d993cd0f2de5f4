// Closing as a person meets it. Quit with ten changed designs of 1,000 nodes each and autosave on: from
// the command to the program's exit, beside the sum of the ten designs' single saves, both in one
// iteration (counters quit_ms, saves_ms and their ratio; the goal: at most 1.2). Closing an unchanged
// tab: from the close to the window's repaint without it (the goal: under 16 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>

#include "app/documents/closing.h"
#include "app/documents/save.h"
#include "app/editor/editor.h"
#include "app/keys/installed.h"
#include "app/settings/settings.h"
#include "app/documents/list.h"
#include "app/shell/shell.h"

#include "support/offscreen_application.h"

namespace {

using namespace olvik;
using design_core::Content;
using design_core::NodeId;
using design_core::Style;

void application() { (void)bench::offscreen_application<QApplication>("bench-documents_close"); }

// The fixture creates this directory and its destructor deletes it with everything inside, so
// nothing worth keeping may live under this path.
const std::string folder = "/tmp/olvik-bench-documents-close";

// 100 cards of ten nodes (a frame and nine text rows).
void fill(Editor& editor) {
    // Both styles are parsed once and reused for every node, giving 100 × (1 + 9) = 1,000 nodes
    // per design.
    Style frame, text;
    frame.apply_declarations("display:flex;flex-direction:column;padding:12px;gap:8px;width:320px;background-color:#fff");
    text.apply_declarations("font-size:14px;line-height:20px;color:#1f2937");
    for (std::size_t card = 0; card < 100; ++card) {
        NodeId root = editor.document.create("div", frame, Content::children());
        // Ten cards to a row, 400 units apart across and 300 down: card 37 has column 7 and row 3,
        // so it lands at (2800, 900).
        editor.document.attach(root, std::nullopt, std::nullopt, {float(card % 10) * 400.0f, float(card / 10) * 300.0f});
        for (int row = 0; row < 9; ++row) {
            NodeId line = editor.document.create("p", text, Content::text("Card " + std::to_string(card) + " row " +
                                                                           std::to_string(row) + ": a line of body text"));
            editor.document.attach(line, root, std::nullopt, {0, 0});
        }
    }
}

// Makes a design differ from its saved state by adding one empty root layer. The layers stay, so a
// design edited twice per iteration grows by two nodes each time.
void edit(Editor& editor) {
    Editor::Update update(editor);
    NodeId layer = editor.document.create("div", Style{}, Content::children());
    editor.document.attach(layer, std::nullopt, std::nullopt, {0, 0});
    editor.changed();
}

// Runs a task to its end from ordinary code by pumping the Qt event loop, so work the task posts
// to this thread can proceed. A task that never finishes keeps the caller here for good. The
// result is moved out, so it can be taken once.
template <typename T>
T run(async::Task<T> task) {
    task.start();
    while (!task.done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return std::move(task.result());
}

// One window with ten designs in tabs, each with its own file and a reused key; autosave on.
struct Closing {
    documents::WindowHandle window;
    kit::WindowRoot* root;
    std::vector<documents::OpenDoc> docs;
    // Raised by the exit hook; a change in it marks the moment the quit reached the program's
    // exit.
    int exits = 0;

    Closing() {
        application();
        std::filesystem::create_directories(folder);
        keys::install_keyring(std::make_shared<keys::MemoryStore>());
        (void)keys::installed_keyring()->set("bench passphrase");
        // Starting from default preferences keeps earlier settings from influencing the timings.
        Settings::update([](Preferences& preferences) {
            preferences = Preferences{};
            preferences.autosave = true;
            preferences.folder = folder;
        });
        documents::Documents::set_windowed(true);
        // The hook counts instead of ending the process, which lets the benchmark quit once per
        // iteration. It captures this, so the destructor must clear it.
        documents::set_program_exit([this](int) { ++exits; });
        window = documents::open_window()->window;
        root = documents::root_of(window);
        // Generated once, outside the loop, and copied into each design, so the passphrase's key
        // derivation isn't repeated ten times.
        const auto key = design_file::FileKey::generate("bench passphrase", design_file::default_key_params).value();
        for (int i = 0; i < 10; ++i) {
            documents::OpenDoc doc = *documents::new_document();
            fill(*doc.editor);
            doc.editor->key_slot = KeySlot{key.copy(), 0};
            const std::string path = folder + "/Design " + std::to_string(i) + ".olvik";
            run(documents::write_document(doc.editor, path, nullptr, true));
            docs.push_back(doc);
        }
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // The hook goes first because it points into this object, and the designs are closed before
    // their folder is deleted. The error code keeps a failed removal from throwing.
    ~Closing() {
        documents::set_program_exit({});
        documents::Documents::close_all();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Closing& closing() {
    static Closing c;
    return c;
}

void Quit_TenChanged1000NodeDesigns_AgainstTheirSingleSaves(benchmark::State& state) {
    Closing& c = closing();
    double quit_total = 0, saves_total = 0;
    for (auto _ : state) {
        for (auto& doc : c.docs) edit(*doc.editor);
        QElapsedTimer clock;
        clock.start();
        for (auto& doc : c.docs) benchmark::DoNotOptimize(run(documents::autosave(doc.editor, nullptr)));
        const double saves = clock.nsecsElapsed() / 1e6;

        // The saves above used up the first edits, so each design is changed again to give the
        // quit the same ten saves to do.
        for (auto& doc : c.docs) edit(*doc.editor);
        const int before = c.exits;
        clock.restart();
        documents::quit();
        while (c.exits == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double quit = clock.nsecsElapsed() / 1e6;
        // The process lives on after this quit, so the flag is cleared by hand before the next
        // iteration quits again.
        documents::QUIT_ASKING = false;
        // Google Benchmark expects seconds: a quit of 250 ms is passed as 0.25. The single saves
        // stay out of the reported time and appear only in the counters.
        state.SetIterationTime(quit / 1e3);
        quit_total += quit;
        saves_total += saves;
    }
    state.counters["quit_ms"] = quit_total / state.iterations();
    state.counters["saves_ms"] = saves_total / state.iterations();
    state.counters["ratio"] = quit_total / saves_total;
}
BENCHMARK(Quit_TenChanged1000NodeDesigns_AgainstTheirSingleSaves)->Unit(benchmark::kMillisecond)->UseManualTime();

// Closing an unchanged design's tab until the window has painted without it.
void CloseTab_UnchangedToRepaint(benchmark::State& state) {
    Closing& c = closing();
    for (auto _ : state) {
        state.PauseTiming();
        documents::OpenDoc doc = *documents::new_document();
        fill(*doc.editor);
        // Marks the filled content as already saved; without this the fill would leave the design
        // changed, and the close would no longer be that of an unchanged tab.
        doc.editor->saved_revision = doc.editor->document.version();
        auto* shell = qobject_cast<shell::Shell*>(c.root->content());
        while (shell->tab(doc.id) == nullptr) QCoreApplication::processEvents();
        // Painting with the tab still present happens while timing is paused, so only the repaint
        // after the close is measured.
        c.root->repaint();
        state.ResumeTiming();
        documents::close_tab(c.window, doc.id);
        while (shell->tab(doc.id) != nullptr) QCoreApplication::processEvents();
        c.root->repaint();
    }
}
BENCHMARK(CloseTab_UnchangedToRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
