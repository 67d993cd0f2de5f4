// Argument validation of the MCP tool catalogue beside ajv (JSON Schema 2020-12) on the same calls in
// the same run: the oracle's seeded corpus, `update_styles` with 20 updates of 10 styles, `write_html`
// with a 1 MiB text and `batch_edit` with 100 operations; and building the registry's entries.
// The `ajv_ns` counter of each benchmark is ajv's median time per call on the same group; ours is
// 1e9 / items_per_second.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "design-mcp/tools.h"

namespace {

using design_mcp::tools::ordered_json;

struct Calls {
    std::map<std::string, std::vector<std::pair<std::string, ordered_json>>> groups;
    ordered_json ajv_ns;
};

const Calls& calls() {
    static const Calls loaded = [] {
        Calls out;
        auto dir =
            std::filesystem::temp_directory_path() / ("olvik-bench-validate-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ordered_json list = ordered_json::array();
        for (const auto& entry : design_mcp::tools::registry::TOOLS)
            list.push_back(design_mcp::tools::to_json(entry.tool));
        std::ofstream(dir / "catalog.json") << list.dump();
        std::string command = "node '" OLVIK_MCP_AJV_BENCH_SCRIPT "' '" + (dir / "catalog.json").string() +
                              "' '" + (dir / "corpus.txt").string() + "' > '" + (dir / "ajv.json").string() +
                              "'";
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(dir / "corpus.txt");
            for (std::string line; std::getline(in, line);) {
                auto tab = line.find('\t');
                auto call = ordered_json::parse(line.substr(tab + 1));
                out.groups[line.substr(0, tab)].emplace_back(call["tool"].get<std::string>(),
                                                             call["arguments"]);
            }
            std::ifstream ajv(dir / "ajv.json");
            out.ajv_ns = ordered_json::parse(ajv, nullptr, false);
        }
        std::filesystem::remove_all(dir);
        return out;
    }();
    return loaded;
}

void BM_Validate(benchmark::State& state, const char* group) {
    const auto& all = calls();
    auto it = all.groups.find(group);
    if (it == all.groups.end()) {
        state.SkipWithError("no corpus: node or ajv missing");
        return;
    }
    for (auto _ : state) {
        for (const auto& [tool, arguments] : it->second)
            benchmark::DoNotOptimize(design_mcp::tools::validate_arguments(tool, arguments));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(it->second.size()));
    if (all.ajv_ns.is_object()) state.counters["ajv_ns"] = all.ajv_ns.value(group, 0.0);
}
BENCHMARK_CAPTURE(BM_Validate, corpus, "corpus")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Validate, update_styles, "update_styles")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Validate, write_html_1MiB, "write_html")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Validate, batch_edit_100, "batch_edit")->Repetitions(5)->ReportAggregatesOnly(true);

// What the registry does on first use: build the definitions, compile each schema, convert each record.
void BM_BuildRegistryEntries(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<design_mcp::tools::registry::Entry> entries;
        for (const auto& definition : design_mcp::tools::tool_definitions()) {
            auto validator = design_mcp::JsonSchema::compile(definition["inputSchema"]);
            auto tool = design_mcp::tools::tool_from_json(definition);
            entries.push_back({std::move(tool).value(), std::move(validator).value()});
        }
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_BuildRegistryEntries)->Unit(benchmark::kMillisecond);

}  // namespace
