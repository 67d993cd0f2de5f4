// The shader ids of a saved page and the runtime block: the HTML writer runs both once per page.
#include <benchmark/benchmark.h>

#include <string>

#include "shaders/catalog.h"
#include "shaders/web.h"

namespace {

void BM_UsedOver50MB(benchmark::State& state) {
    std::string page;
    const std::string chunk = R"(<div class="card" data-shader="mesh-gradient" data-speed="1"><p>text text text</p></div>)"
                              R"(<section data-shader="nope"><span>more words here</span></section>)";
    while (page.size() < 50'000'000) page += chunk;
    for (auto _ : state) benchmark::DoNotOptimize(shaders::web::used(page));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.size()));
}
BENCHMARK(BM_UsedOver50MB)->Unit(benchmark::kMillisecond);

void BM_RuntimeOfAll30(benchmark::State& state) {
    std::set<std::string> ids;
    for (const shaders::Shader& s : shaders::catalog().shaders) ids.insert(s.id);
    for (auto _ : state) benchmark::DoNotOptimize(shaders::web::runtime(ids));
}
BENCHMARK(BM_RuntimeOfAll30)->Unit(benchmark::kMicrosecond);

}  // namespace
