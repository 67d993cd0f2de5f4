// The first parse of the embedded shader catalog (the process pays it once, on the first shader use).
#include <benchmark/benchmark.h>

#include "shaders/catalog.h"
#include "shaders/embedded.h"

static void BM_CatalogFirstParse(benchmark::State& state) {
    for (auto _ : state) {
        shaders::Result<shaders::Catalog> read = shaders::read_catalog(shaders::embedded::catalog_text());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_CatalogFirstParse)->Unit(benchmark::kMillisecond);
