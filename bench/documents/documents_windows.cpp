// Windows and saving as a person meets them: New Window until the new window's first frame is drawn
// (goal: under 100 ms); `open_doc_for` over 100 open designs, asked in another spelling of the last one's
// path (goal: under 5 ms); and Save of a design that has its own file, from the command to the "Saved"
// notice in its window, beside the save road alone (`submit_save` to the same file) in the same run
// (goal: within 1.1 times). The saved design has 10,000 nodes, 20 MB of pictures and 2 fonts, sealed
// with a reused key.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/documents/list.h"
#include "app/documents/save.h"
#include "app/editor/editor.h"
#include "app/keys/installed.h"
#include "app/kit/window_root.h"
#include "app/shell/shell.h"

#include "support/card_design.h"
#include "support/offscreen_application.h"

namespace {

using namespace olvik;

void application() { (void)bench::offscreen_application<QApplication>("bench-documents_windows"); }

// 10,000 nodes; card i shows picture i mod 20, whose 1 MB the editor holds; two web fonts of 150 kB.
EditorHandle design() { return bench::card_design(10'000, 20, 2, 1'000'000); }

const std::string folder = "/tmp/olvik-bench-documents-windows";

// One window with the design, its key reused (generation 0), its own file written once.
struct Saving {
    kit::WindowRoot* window;
    documents::WindowHandle handle;
    EditorHandle editor;
    std::string path = folder + "/Bench.olvik";

    Saving() {
        application();
        std::filesystem::create_directories(folder);
        keys::install_keyring(std::make_shared<keys::MemoryStore>());
        (void)keys::installed_keyring()->set("bench passphrase");
        const std::optional<documents::WindowEntry> opened = documents::open_window();
        handle = opened->window;
        window = documents::root_of(handle);
        editor = design();
        editor->key_slot = KeySlot{
            design_file::FileKey::generate("bench passphrase", design_file::default_key_params).value(), 0};
        editor->path = path;
        run(documents::write_document(editor, path, nullptr, true));
    }
    ~Saving() {
        documents::Documents::close_all();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    template <typename T>
    static T run(olvik::async::Task<T> task) {
        task.start();
        while (!task.done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return std::move(task.result());
    }
};

Saving& saving() {
    static Saving s;
    return s;
}

// The design's window, counting the "Saved" notices it shows.
class CountingWindow final : public WindowSide {
  public:
    explicit CountingWindow(std::shared_ptr<WindowSide> real) : real_(std::move(real)) {}
    bool alive() const override { return real_->alive(); }
    void notify(NoticeKind kind, std::string text) override {
        if (text == "Saved Bench.olvik") ++saved;
        real_->notify(kind, std::move(text));
    }
    void prompt(PromptLevel level, std::string message, std::string detail, std::vector<std::string> answers,
                std::function<void(std::optional<int>)> answered) override {
        real_->prompt(level, std::move(message), std::move(detail), std::move(answers), std::move(answered));
    }
    bool is_open(std::string_view path) const override { return real_->is_open(path); }
    void redraw_all() override {}
    kit::WindowRoot* root() const override { return real_->root(); }
    int saved = 0;

  private:
    std::shared_ptr<WindowSide> real_;
};

// Save (the command the key Ctrl+S sends) until "Saved Bench.olvik" shows in the window.
void Save_CommandToSavedNotice_10000Nodes(benchmark::State& state) {
    Saving& s = saving();
    auto window = std::make_shared<CountingWindow>(documents::window_side(s.handle));
    for (auto _ : state) {
        const int before = window->saved;
        documents::save_detached(s.editor, window, false);
        while (window->saved == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}
BENCHMARK(Save_CommandToSavedNotice_10000Nodes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The save road alone to the same file, quiet.
void SubmitSave_Alone_10000Nodes(benchmark::State& state) {
    Saving& s = saving();
    for (auto _ : state) {
        auto answer = Saving::run(documents::submit_save(
            s.editor, documents::Destination{documents::Destination::Path{s.path}}, nullptr, true));
        benchmark::DoNotOptimize(answer.ok());
    }
}
BENCHMARK(SubmitSave_Alone_10000Nodes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Notes the first paint of a window.
class FirstPaint final : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void NewWindow_ToFirstFrame(benchmark::State& state) {
    application();
    documents::Documents::close_all();
    for (auto _ : state) {
        const std::optional<documents::WindowEntry> opened = documents::open_window();
        kit::WindowRoot* root = documents::root_of(opened->window);
        FirstPaint watch;
        root->installEventFilter(&watch);
        opened->tabs->installEventFilter(&watch);
        while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        root->removeEventFilter(&watch);
        opened->tabs->removeEventFilter(&watch);
        if (documents::Documents::windows().size() >= 8) documents::Documents::close_all();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    documents::Documents::close_all();
}
BENCHMARK(NewWindow_ToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenDocFor_100Designs(benchmark::State& state) {
    application();
    documents::Documents::close_all();
    std::filesystem::create_directories(folder + "/many");
    (void)documents::open_window();
    for (int i = 0; i < 100; ++i) {
        const std::string path = folder + "/many/design " + std::to_string(i) + ".olvik";
        std::ofstream(path) << "x";
        documents::new_document()->editor->path = path;
    }
    QCoreApplication::processEvents();
    const std::string asked = folder + "//many/./design 99.olvik";
    for (auto _ : state) benchmark::DoNotOptimize(documents::open_doc_for(asked));
    if (!documents::open_doc_for(asked)) state.SkipWithError("the design was not found");
    documents::Documents::close_all();
}
BENCHMARK(OpenDocFor_100Designs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
