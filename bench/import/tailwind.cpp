// Tailwind compiles in the embedded engine against node running the same builds the same way, timed in
// turns: each case runs here, then in node. Every compile starts a fresh engine on both sides.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../../tests/design-core/oracle/tailwind_tokens.h"
#include "design-core/tailwind/tailwind.h"

namespace {

using design_core::tailwind::Mode;

// Five is a special case, a hand-written list of everyday classes; other counts are handed to the
// shared sampler.
std::vector<std::string> tokens(int count) {
    if (count == 5) return {"p-4", "text-center", "bg-red-500", "hover:underline", "md:flex"};
    return design_core::tailwind_sample::class_tokens(static_cast<std::size_t>(count));
}

// Reads the high-water mark of the whole process, which does not fall between cases, so a later
// row also carries the peak of the rows before it. Dividing by 1024 gives megabytes where
// ru_maxrss is in kilobytes, as on Linux.
double peak_resident_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// range(0): 3 or 4, the framework version; range(1): class tokens; range(2): compiles at once.
void BM_Olvik(benchmark::State& state) {
    const Mode mode = state.range(0) == 4 ? Mode::v4 : Mode::v3;
    const std::vector<std::string> classes = tokens(static_cast<int>(state.range(1)));
    const int parallel = static_cast<int>(state.range(2));
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int i = 0; i < parallel; ++i) {
            // The threads borrow mode, classes and state by reference, so they must be joined
            // before those go out of scope.
            threads.emplace_back([&] {
                auto css = design_core::tailwind::generate(mode, classes, {}, {});
                if (!css.ok()) state.SkipWithError(css.error().c_str());
                benchmark::DoNotOptimize(css);
            });
        }
        // Joining inside the iteration makes its time run until the slowest compile has ended.
        for (auto& thread : threads) thread.join();
    }
    state.counters["peak_rss_MB"] = peak_resident_mb();
}

void BM_Node(benchmark::State& state) {
    const auto classes = tokens(static_cast<int>(state.range(1)));
    // The process id in the name keeps two benchmark runs at once from sharing files.
    const auto dir = std::filesystem::temp_directory_path() / ("tailwind-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the stream, so the tokens are on disk before node starts.
        std::ofstream out(dir / "tokens.txt");
        for (const auto& token : classes) out << token << "\n";
    }
    const std::string command = "node '" OLVIK_TAILWIND_NODE_BENCH "' '" OLVIK_TAILWIND_BUILDS "' " +
                                std::string(state.range(0) == 4 ? "v4" : "v3") + " '" +
                                (dir / "tokens.txt").string() + "' 15 " + std::to_string(state.range(2)) + " > '" +
                                (dir / "ms.txt").string() + "'";
    // A negative time marks failure: it stays -1 when the command exits with an error, and the row
    // is then skipped.
    double ms = -1;
    if (std::system(command.c_str()) == 0) std::ifstream(dir / "ms.txt") >> ms;
    std::filesystem::remove_all(dir);
    if (ms < 0) {
        state.SkipWithError("node could not be run");
        return;
    }
    // Node did the timing itself, so the single iteration only hands over its figure, in seconds:
    // 250 ms becomes 0.25.
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

}  // namespace

// {version, tokens, at once}, each case here and then in node.
#define TAILWIND_CASE(version, count, parallel)                                                              \
    BENCHMARK(BM_Olvik)->Name("olvik/v" #version "/" #count "/x" #parallel)->Args({version, count, parallel}) \
        ->Unit(benchmark::kMillisecond)->UseRealTime();                                                     \
    BENCHMARK(BM_Node)->Name("node/v" #version "/" #count "/x" #parallel)->Args({version, count, parallel})   \
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)

// Registers olvik/v4/5/x1 and then node/v4/5/x1, so each pair runs side by side.
TAILWIND_CASE(4, 5, 1);
TAILWIND_CASE(4, 3000, 1);
TAILWIND_CASE(3, 3000, 1);
TAILWIND_CASE(4, 5, 4);
