// One insertion of a very large or very deep tree, as an agent's write_html or a paste makes it: the
// parse and conversion of the HTML alone, then the whole insertion into a document.

#include <benchmark/benchmark.h>

#include <string>

#include "design-core/document/document.h"
#include "design-core/html/parse.h"
#include "design-core/ops/insert.h"

namespace design_core {
namespace {

std::string nested(std::int64_t count) {
    std::string html;
    for (std::int64_t i = 0; i < count; ++i) html += "<div>";
    return html;
}

std::string flat(std::int64_t count) {
    std::string html = "<div>";
    for (std::int64_t i = 0; i < count; ++i) html += "<p>x</p>";
    return html + "</div>";
}

void BM_ParseNested(benchmark::State& state) {
    const std::string html = nested(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(html::parse_html_in(html, Theme{}));
}
BENCHMARK(BM_ParseNested)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InsertNested(benchmark::State& state) {
    const std::string html = nested(state.range(0));
    for (auto _ : state) {
        Document doc;
        benchmark::DoNotOptimize(ops::insert_html(doc, std::nullopt, ops::InsertMode::Append, html, {0, 0}));
    }
}
BENCHMARK(BM_InsertNested)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InsertFlat(benchmark::State& state) {
    const std::string html = flat(state.range(0));
    for (auto _ : state) {
        Document doc;
        benchmark::DoNotOptimize(ops::insert_html(doc, std::nullopt, ops::InsertMode::Append, html, {0, 0}));
    }
}
BENCHMARK(BM_InsertFlat)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace design_core
