// Files dropped on the canvas of a 1440×900 offscreen window, through the window's drag and drop events:
//  - 50 PNG pictures of 4,000 × 3,000 pixels: frames are painted while they are read in the background,
//    each timed until the last picture is in (target: no frame over 16 ms; the iteration time is the
//    slowest), and the time from the drop to the frame that shows them all (target ≤ 1.5 s);
//  - 200 SVG icons: the same;
//  - the input floor of the window (input_floor.h).
#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/canvas/canvas_view.h"
#include "environment.h"
#include "input.h"
#include "input_floor.h"
#include "support/frame_timing.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;
using olvik::bench::ms_since;
namespace fs = std::filesystem;

struct DropCanvas {
    std::unique_ptr<QWidget> window;
    canvas::CanvasView* view = nullptr;
    EditorHandle editor;
    fs::path folder = fs::temp_directory_path() / ("canvas-drop-bench-" + std::to_string(::getpid()));

    DropCanvas() {
        ui_test::application();
        fs::create_directories(folder);
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new canvas::CanvasView(editor, window.get());
        layout->addWidget(view);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        editor->camera = Camera{0, 0, 0.02f};
        view->repaint();
    }
    ~DropCanvas() {
        window.reset();
        QApplication::processEvents();
        fs::remove_all(folder);
    }

    // The files dropped at the canvas's middle; frames painted until `count` more layers are there.
    void drop(benchmark::State& state, const std::vector<std::string>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
        double slowest = 0, landed = 0;
        std::size_t frames = 0;
        for (auto _ : state) {
            const std::size_t before = editor->document.roots().size();
            const auto t0 = Clock::now();
            ui_test::drop(view, data, QPoint(720, 450));
            slowest = ms_since(t0);
            while (editor->document.roots().size() < before + paths.size()) {
                const auto f0 = Clock::now();
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                editor->notify();
                view->repaint();
                slowest = std::max(slowest, ms_since(f0));
                ++frames;
                if (ms_since(t0) > 60000) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            view->repaint();
            landed = ms_since(t0);
            state.SetIterationTime(slowest / 1000.0);
            editor->undo();
            view->repaint();
        }
        state.counters["slowest_frame_ms"] = slowest;
        state.counters["frames"] = double(frames);
        state.counters["drop_to_frame_ms"] = landed;
    }
};

void BM_DropLargePngs(benchmark::State& state) {
    DropCanvas c;
    // Each a diagonal gradient with a seed of its own and a noisy row in every eight, saved with the default
    // compression: a few megabytes a file, as photographs saved as PNG are.
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::vector<std::string> paths;
    std::uintmax_t bytes = 0;
    std::uint32_t seed = 7;
    for (int i = 0; i < 50; ++i) {
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                const int noise = y % 8 == 0 ? int(seed >> 24) : 0;
                row[x] = qRgb((x + i + noise) & 255, (y + 3 * i) & 255, (x + y + noise) & 255);
            }
        }
        const std::string path = (c.folder / ("large-" + std::to_string(i) + ".png")).string();
        image.save(QString::fromStdString(path), "PNG");
        bytes += fs::file_size(path);
        paths.push_back(path);
    }
    state.counters["file_mb"] = double(bytes) / 50 / (1 << 20);
    c.drop(state, paths);
}

void BM_DropSvgIcons(benchmark::State& state) {
    DropCanvas c;
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        const std::string path = (c.folder / ("icon-" + std::to_string(i) + ".svg")).string();
        std::ofstream(path)
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
               "<path d=\"M4 12h16M12 4v16\" stroke=\"#333\" stroke-width=\"2\"/><circle cx=\"12\" cy=\"12\" "
               "r=\""
            << (3 + i % 7) << "\" fill=\"none\" stroke=\"#c33\"/></svg>";
        paths.push_back(path);
    }
    c.drop(state, paths);
}

}  // namespace

BENCHMARK(olvik::bench::input_floor)
    ->Name("floor/click_to_repaint")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropLargePngs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropSvgIcons)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
