// Reading TSX: tree-sitter's parse and the lowering into the evaluator's tree, for a 2 MB corpus of
// components, against @babel/parser (jsx, typescript, estree) in node on the same text.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "design-core/jsx/syntax.h"
#include "support/peer_timing.h"

namespace {

// Components in the style of a design system's files: props with types and defaults, hooks, lists, class
// names, conditionals, templates and nested markup.
std::string component(int i) {
    // The number goes into the type and function names, so component(7) declares Card7Props and
    // Card7 and no declaration repeats within the corpus.
    std::string n = std::to_string(i);
    return "interface Card" + n + "Props { title: string; items?: string[]; children?: ReactNode; tone?: \"a\" | \"b\" }\n\n"
           "export function Card" + n + "({ title, items = [], children, tone = \"a\" }: Card" + n + "Props) {\n"
           "  const [open, setOpen] = useState<boolean>(false);\n"
           "  const label = `${title} (${items.length})` as const;\n"
           "  const total = items.reduce((sum, item, index) => sum + item.length * (index + 1), 0);\n"
           "  if (!items.length && !children) return null;\n"
           "  return (\n"
           "    <section className={cn(\"rounded-lg border p-4\", tone === \"a\" ? \"bg-white\" : \"bg-slate-50\")}>\n"
           "      <header className=\"flex items-center justify-between\">\n"
           "        <h2 className=\"text-lg font-semibold\">{label}</h2>\n"
           "        <button type=\"button\" onClick={() => setOpen(!open)} aria-expanded={open}>\n"
           "          {open ? \"Hide\" : \"Show\"} &middot; {total}\n"
           "        </button>\n"
           "      </header>\n"
           "      {open && (\n"
           "        <ul className=\"mt-2 space-y-1\">\n"
           "          {items.map((item, index) => (\n"
           "            <li key={item} style={{ opacity: index % 2 ? 0.8 : 1, marginTop: 4 }}>{item}</li>\n"
           "          ))}\n"
           "        </ul>\n"
           "      )}\n"
           "      {children}\n"
           "    </section>\n"
           "  );\n"
           "}\n\n";
}

// Built once, on first use, and shared by both benchmarks, so the two parsers read identical
// bytes.
const std::string& corpus() {
    static const std::string text = [] {
        std::string out = "import { useState, type ReactNode } from \"react\";\n"
                          "import { cn } from \"@/lib/utils\";\n\n";
        // The size is checked before each append, so the text ends with a whole component and runs
        // past 2,000,000 bytes by less than one component.
        for (int i = 0; out.size() < 2'000'000; ++i) out += component(i);
        return out;
    }();
    return text;
}

// The corpus is fetched before the loop, so building it is not timed. The syntax result is
// destroyed inside the loop, so freeing it is part of the figure.
void BM_Parse(benchmark::State& state) {
    const std::string& text = corpus();
    for (auto _ : state) {
        auto syntax = design_core::jsx::parse(text, "corpus.tsx");
        benchmark::DoNotOptimize(syntax.ok());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The static keeps the first result, so node runs once even if the library calls the benchmark
// function again. A negative value means that the run failed.
double babel_ms() {
    static const double ms = [] {
        // The script and module paths are string macros set by the build, joined to the
        // neighbouring literals at compile time.
        return olvik::bench::peer_milliseconds(
            {OLVIK_BABEL_BENCH_SCRIPT, "corpus.tsx", {}, "NODE_PATH='" OLVIK_NODE_MODULES "'"}, corpus());
    }();
    return ms;
}

void BM_Babel(benchmark::State& state) {
    double ms = babel_ms();
    // Checked before the loop, so a failed run is reported as an error and its negative value
    // never becomes a time.
    if (ms < 0) {
        state.SkipWithError("node could not run @babel/parser");
        return;
    }
    // Nothing is parsed here: the loop only hands over the time already measured in node.
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().size()));
}

}  // namespace

BENCHMARK(BM_Parse)->Name("tree-sitter+lowering")->Unit(benchmark::kMillisecond);
// Manual time makes the library use the value given to SetIterationTime. One iteration is enough
// because the value is cached and further ones would repeat it.
BENCHMARK(BM_Babel)->Name("babel/parse")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
