// Capture speed: `capture::fetch` of a page of 5,000 elements whose 2,000 rules come in 20 linked style
// sheets, served by a loopback server, alone and followed by laying the captured nodes out (font-file
// shaper); beside Chromium loading the same page from the same server and laying it out, in this run
// (capture_page_chromium.mjs, the median load-and-layout time, reported as manual time of the
// "chromium/" row).
//
// Target: capture and layout at most Chromium's time.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "app/capture/capture.h"
#include "cascade_page.h"
#include "design-core/layout/engine.h"
#include "font_shaper.h"
#include "support/loopback_server.h"

namespace {

constexpr int kSheets = 20;

struct Site {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("olvik-capture-bench-" + std::to_string(::getpid()));
    olvik::testing::LoopbackServer server{dir};
    std::string url;

    // The generated page's one style element split at rule ends into `kSheets` linked sheets.
    Site() {
        const std::string page = bench::cascade_page(5000);
        const std::size_t css_start = page.find("<style>") + 7;
        const std::string css = page.substr(css_start, page.find("</style>") - css_start);
        const std::string body = page.substr(page.find("<body>"));
        std::string links;
        std::size_t from = 0;
        for (int i = 0; i < kSheets; ++i) {
            std::size_t to = i + 1 == kSheets ? css.size() : css.find("}\n", css.size() * (i + 1) / kSheets);
            to = to == std::string::npos ? css.size() : std::min(css.size(), to + 2);
            const std::string name = "/css/s" + std::to_string(i) + ".css";
            server.serve(name, css.substr(from, to - from));
            links += "<link rel=\"stylesheet\" href=\"" + name.substr(1) + "\">";
            from = to;
        }
        server.serve("/page.html", "<!doctype html><html><head>" + links + "<style>body { font-family: 'DejaVu Sans' }</style></head>" + body);
        url = server.base() + "/page.html";
    }
    ~Site() { std::filesystem::remove_all(dir); }
};

Site& site() {
    static Site instance;  // its server stops at exit
    return instance;
}

olvik::capture::CaptureOptions options() {
    olvik::capture::CaptureOptions o;
    o.width = 1440;
    o.height = 900;
    return o;
}

void BM_Capture(benchmark::State& state) {
    const std::string& url = site().url;
    std::size_t nodes = 0;
    for (auto _ : state) {
        auto captured = olvik::capture::fetch(url, options());
        if (!captured) {
            state.SkipWithError(captured.error().c_str());
            return;
        }
        nodes = captured->nodes.size();
        benchmark::DoNotOptimize(captured);
    }
    state.counters["frames"] = static_cast<double>(nodes);
}

class NoNaturalSizes final : public design_core::ReplacedSizes {
  public:
    std::optional<design_core::NaturalSize> natural_size(const design_core::Document&,
                                                         design_core::NodeId) override {
        return std::nullopt;
    }
};

void BM_CaptureAndLayout(benchmark::State& state) {
    const std::string& url = site().url;
    static design_core::testing::FontShaper shaper;
    NoNaturalSizes sizes;
    for (auto _ : state) {
        auto captured = olvik::capture::fetch(url, options());
        if (!captured) {
            state.SkipWithError(captured.error().c_str());
            return;
        }
        design_core::Document doc;
        design_core::insert_parsed(doc, std::nullopt, std::nullopt, {0, 0}, captured->nodes);
        design_core::LayoutEngine engine("DejaVu Sans");
        engine.update(doc, shaper, sizes);
        benchmark::DoNotOptimize(engine);
    }
}

void BM_Chromium(benchmark::State& state) {
    const std::filesystem::path out = site().dir / "chromium-ms.txt";
    const std::string command =
        "node '" OLVIK_CAPTURE_CHROMIUM_SCRIPT "' '" + site().url + "' > '" + out.string() + "'";
    double ms = -1;
    if (std::system(command.c_str()) == 0) std::ifstream(out) >> ms;
    if (ms < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

}  // namespace

// In turns: ours, then Chromium on the same page from the same server.
BENCHMARK(BM_Capture)->Name("capture/page")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureAndLayout)->Name("capture/page+layout")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Chromium)
    ->Name("chromium/load+layout")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
