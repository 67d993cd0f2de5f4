// The application's shaper: uncached shaping of 2,000 lines of mixed prose against hb-shape on the same
// lines and font in the same run (in wall time, and as a pair in processor time with their ratio), a
// cache hit for a 40-byte string, and cache insertion with eviction.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "app/text/shaper.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Deterministic prose: Latin words with punctuation and numbers, now and then Greek and Cyrillic.
const std::vector<std::string>& prose_lines() {
    static const std::vector<std::string> lines = [] {
        const char* words[] = {"the",  "office", "layout", "affluent", "typography", "of",      "design",
                               "flow", "grid",   "AVATAR", "Wanted",   "2,048",      "€12.50",  "kerning",
                               "(see", "notes)", "fjord",  "Ελλάδα",   "Москва",     "quickly", "brown",
                               "fox;", "jumps",  "over",   "lazy",     "dogs.",      "Naïve",   "café"};
        const std::size_t count = sizeof words / sizeof *words;
        std::vector<std::string> out;
        std::uint32_t seed = 12345;
        for (int i = 0; i < 2000; ++i) {
            std::string line;
            int length = 6 + static_cast<int>(seed % 10);
            for (int w = 0; w < length; ++w) {
                seed = seed * 1103515245u + 12345u;
                if (w) line += ' ';
                line += words[(seed >> 16) % count];
            }
            out.push_back(std::move(line));
        }
        return out;
    }();
    return lines;
}

design_core::TextStyle style() {
    design_core::TextStyle s;
    s.font_family =
        design_core::Shared<design_core::FontFamily>::make(design_core::FontFamily{{"DejaVu Sans"}});
    s.font_size = 16;
    return s;
}

struct Setup {
    olvik::text::TextSystem text;
    olvik::FontResolver resolver;
    Setup() { resolver.set_installed(olvik::installed_font_names(text)); }
};

// Per line, in the time unit of the run.
void ShapeUncached(benchmark::State& state) {
    Setup setup;
    const auto& lines = prose_lines();
    const design_core::TextStyle s = style();
    for (auto _ : state) {
        olvik::ShapeCache cache;
        olvik::ToolkitShaper shaper(setup.text, cache, setup.resolver);
        for (const std::string& line : lines) benchmark::DoNotOptimize(shaper.shape(line, s));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(ShapeUncached)->Unit(benchmark::kMillisecond);

// hb-shape over the same lines (one process, each line shaped `iterations` times); the wall time of
// the process divided by the iterations, so start-up and output count once per iteration batch.
void HbShapeSameLines(benchmark::State& state) {
    const char* path = "/tmp/olvik-bench-prose.txt";
    {
        std::ofstream out(path);
        for (const std::string& line : prose_lines()) out << line << '\n';
    }
    const int iterations = 20;
    std::string command = std::string("hb-shape --num-iterations=") + std::to_string(iterations) +
                          " --font-size=16 --text-file=" + path + " " + kFont + " > /dev/null";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) state.SkipWithError("hb-shape failed (Debian libharfbuzz-bin is needed)");
        state.SetIterationTime(seconds / iterations);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(prose_lines().size()));
}
BENCHMARK(HbShapeSameLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double children_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The pair in one run, in processor time so that a loaded machine does not tilt it: our uncached
// shaping of the 2,000 lines against hb-shape's (its process start-up and output included, spread
// over its iterations). Reports both per pass over the lines and their ratio.
void ShapeUncachedAgainstHbShape(benchmark::State& state) {
    Setup setup;
    const auto& lines = prose_lines();
    const design_core::TextStyle s = style();
    const char* path = "/tmp/olvik-bench-prose-pair.txt";
    {
        std::ofstream out(path);
        for (const std::string& line : lines) out << line << '\n';
    }
    const int passes = 20;
    const std::string command = std::string("hb-shape --num-iterations=") + std::to_string(passes) +
                                " --font-size=16 --text-file=" + path + " " + kFont + " > /dev/null";
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double start = thread_cpu_ms();
        for (int pass = 0; pass < passes; ++pass) {
            olvik::ShapeCache cache;
            olvik::ToolkitShaper shaper(setup.text, cache, setup.resolver);
            for (const std::string& line : lines) benchmark::DoNotOptimize(shaper.shape(line, s));
        }
        const double mine = (thread_cpu_ms() - start) / passes;
        const double before = children_cpu_ms();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("hb-shape failed (Debian libharfbuzz-bin is needed)");
        const double peer = (children_cpu_ms() - before) / passes;
        ours += mine, theirs += peer;
        state.SetIterationTime(mine / 1e3);
    }
    state.counters["ours_ms"] = ours / state.iterations();
    state.counters["hb_shape_ms"] = theirs / state.iterations();
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(ShapeUncachedAgainstHbShape)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void ShapeHit40Bytes(benchmark::State& state) {
    Setup setup;
    olvik::ShapeCache cache;
    olvik::ToolkitShaper shaper(setup.text, cache, setup.resolver);
    const design_core::TextStyle s = style();
    const std::string text = "The quick brown fox jumps over a lazy do";  // 40 bytes
    shaper.shape(text, s);
    for (auto _ : state) benchmark::DoNotOptimize(shaper.shape(text, s));
}
BENCHMARK(ShapeHit40Bytes);

// Inserting 4 KiB entries into a full cache: each insertion that passes 32 MiB trims to 28 MiB.
void InsertWithEviction(benchmark::State& state) {
    olvik::ShapeCache cache;
    auto paragraph = design_core::Shared<design_core::ShapedParagraph>::make();
    std::uint64_t i = 0;
    for (; i < 8192; ++i) {
        cache.insert({design_core::Shared<std::string>::make(std::to_string(i)), {}, {}, 16, 400, false},
                     paragraph, 4096);
    }
    for (auto _ : state) {
        cache.insert({design_core::Shared<std::string>::make(std::to_string(i++)), {}, {}, 16, 400, false},
                     paragraph, 4096);
    }
}
BENCHMARK(InsertWithEviction);

}  // namespace
