// Evaluation steps per second on loop-, call- and object-heavy scripts, each run to a fixed step count, so
// that a spent budget of 20,000,000 steps is known to end within its time (no peer has these semantics).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "design-core/jsx/interp.h"

namespace {

namespace jsx = design_core::jsx;

const char* script(int64_t kind) {
    switch (kind) {
    case 0: return "let t = 0; for (let i = 0; i < 100000; i++) { t += i % 7; if (t > 1e9) break; }";
    case 1: return "function add(a, b) { return a + b; } const twice = (f, x) => f(f(x, 1), 1);"
                   "let t = 0; for (let i = 0; i < 100000; i++) t = twice(add, t);";
    case 3: return "const s = 'The quick brown fox jumps over the lazy dog'; const e = 'Sale \U0001F389 on caf\u00e9 items';"
                   "let t = 0; for (let i = 0; i < 5000; i++) { t += s.indexOf('o', i % 40) + s.slice(4, 9).length +"
                   " s.split(' ').length + s.replace(/o/g, '0').length + s.charCodeAt(i % 40) + e.slice(i % 9).length +"
                   " e.indexOf('caf', i % 12) + `${e}${i}`.length + e.toUpperCase().length; }";
    default: return "let list = []; for (let i = 0; i < 20000; i++) {"
                    " const item = { id: i, label: `item ${i}`, tags: ['a', 'b'], ...{ done: i % 2 === 0 } };"
                    " const { id, label, ...rest } = item; list = [id, label]; }";
    }
}

void BM_Steps(benchmark::State& state) {
    jsx::DirHost host(std::filesystem::temp_directory_path());
    uint64_t steps = 0;
    for (auto _ : state) {
        jsx::Interp interp(host, std::nullopt);
        auto m = interp.load_source(script(state.range(0)), "/bench.ts");
        benchmark::DoNotOptimize(m.ok());
        steps += interp.budget.steps;
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

}  // namespace

// Argument 0: loops; 1: calls; 2: objects; 3: string methods on ASCII and non-ASCII text.
BENCHMARK(BM_Steps)->Name("eval")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
