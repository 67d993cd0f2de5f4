// The comparison of `compare_to_reference` on a 1440 × 900 render against a PNG reference (the render
// rolled 5 px to the right), beside ImageMagick's `compare -metric AE` of the same pair in this run
// (the "imagemagick/" row, manual time):
//  - the diff step alone (lining up and `compare::diff`);
//  - the whole job: the reference file read and decoded, the diff, the difference picture as PNG and
//    base64.
//
// Targets: the diff step at most half ImageMagick's time; the whole job under 200 ms.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/export/render.h"
#include "app/export/snapshot.h"
#include "app/images/encode.h"
#include "app/mcp_tools/reference.h"
#include "paint_fixture.h"

namespace {

using namespace olvik;

// Renders one page of coloured cards and times three ways of comparing it with a shifted copy of
// itself. The first call to pair() starts Qt, renders, and writes both pictures as PNG; later
// calls reuse the result, and each benchmark makes that call before its timed loop. The diff row
// works on pictures in memory, the whole-job row starts from the reference file, and the
// ImageMagick row runs a shell command on both files and reports its own clock readings.
std::string page_html() {
    std::ostringstream html;
    html << "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1440px; height: 900px; display: grid; "
            "grid-template-columns: repeat(6, 1fr); gap: 40px; padding: 40px; box-sizing: border-box; "
            "background-color: #eef0f4\">";
    // Thirty cards in six columns make five rows. The fill runs from rgb(40, 120, 200) to rgb(243,
    // 207, 200) at i = 29, so the channels stay below 256.
    for (int i = 0; i < 30; ++i) {
        html << "<div style=\"border-radius: 12px; border: 2px solid #223; background-color: rgb(" << 40 + 7 * i
             << ", " << 120 + 3 * i << ", 200)\"><div style=\"margin: 16px; height: 40px; background-color: "
             << "#ffffff\"></div></div>";
    }
    html << "</div>";
    return html.str();
}

// The reference is kept only as a file, so BM_Diff rolls its own copy in memory.
struct Pair {
    RgbaImage render;
    std::filesystem::path dir;
    std::filesystem::path render_png, reference_png;
};

// Pixels pushed off the right edge come back on the left: with width 1440 and by = 5, column 1438
// lands in column 3.
RgbaImage rolled(const RgbaImage& picture, std::uint32_t by) {
    RgbaImage out = RgbaImage::blank(picture.width, picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            // Offsets count bytes, four to a pixel. In a 1440-wide picture, the pixel at x = 0, y
            // = 1 is read from 5760 and, for by = 5, written to 5780.
            const std::size_t from = (std::size_t(y) * picture.width + x) * 4;
            const std::size_t to = (std::size_t(y) * picture.width + (x + by) % picture.width) * 4;
            std::copy_n(picture.pixels.begin() + from, 4, out.pixels.begin() + to);
        }
    }
    return out;
}

void write_png(const std::filesystem::path& path, const RgbaImage& picture) {
    const auto bytes = exports::encode(picture, exports::Format::Png).value();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Pair& pair() {
    static Pair made = [] {
        // QGuiApplication keeps references to argc and argv, so they have to live as long as it
        // does; hence the statics.
        static int argc = 1;
        static char name[] = "bench-mcp-compare";
        static char* argv[] = {name, nullptr};
        // The last argument 0 keeps a platform already set in the environment. It must run before
        // the application is built, which is when Qt reads the variable.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static QGuiApplication app(argc, argv);
        auto page = std::move(testing::lay_out_page(page_html())).value();
        const design_core::NodeId root = page->document.roots().front();
        const auto rect = exports::capture_rect(page->document, *page->layout, root).value();
        effects::EffectStore store;
        exports::SnapshotSource source{page->document, *page->layout, nullptr, nullptr, &store};
        exports::SnapshotOptions options;
        options.region = rect;
        Pair out;
        out.render = exports::render_region(source, options).value();
        // The process id keeps the files of simultaneous runs apart.
        out.dir = std::filesystem::temp_directory_path() / ("mcp-compare-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(out.dir);
        out.render_png = out.dir / "render.png";
        out.reference_png = out.dir / "reference.png";
        write_png(out.render_png, out.render);
        write_png(out.reference_png, rolled(out.render, 5));
        return out;
    }();
    return made;
}

void BM_Diff(benchmark::State& state) {
    Pair& p = pair();
    // The same shift of 5 as in reference.png, so this row and the file-based rows compare the
    // same pictures.
    const RgbaImage reference = rolled(p.render, 5);
    for (auto _ : state) benchmark::DoNotOptimize(mcp_tools::compare_to(p.render, reference, 0.1f));
}

void BM_WholeJob(benchmark::State& state) {
    Pair& p = pair();
    const std::string path = p.reference_png.string();
    for (auto _ : state) {
        // Loading sits inside the loop so that reading and decoding the file count in each
        // iteration.
        auto loaded = mcp_tools::load_reference(
            {path, images::EmbedSource{images::EmbedSource::Kind::Path, nullptr, path}}, false);
        if (!loaded.ok()) {
            state.SkipWithError(loaded.error().c_str());
            return;
        }
        compare::Comparison comparison = mcp_tools::compare_to(p.render, loaded.value().picture, 0.1f);
        // The overlay can be moved out because the comparison is not used again.
        auto png = exports::encode(std::move(comparison.overlay), exports::Format::Png);
        benchmark::DoNotOptimize(exports::base64(png.value()));
    }
}

void BM_ImageMagick(benchmark::State& state) {
    Pair& p = pair();
    // The null: output discards the difference picture, and the redirect hides the count that
    // compare prints on stderr.
    const std::string command = "compare -metric AE -fuzz 10% '" + p.render_png.string() + "' '" +
                                p.reference_png.string() + "' null: 2>/dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) == -1) {
            state.SkipWithError("ImageMagick could not be run");
            return;
        }
        // The reading takes in the shell, the start of the process and the decoding of both PNG
        // files, not the comparison alone.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

BENCHMARK(BM_Diff)->Name("diff_1440x900")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeJob)->Name("compare_job_1440x900")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagick)->Name("imagemagick/compare_ae_1440x900")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
