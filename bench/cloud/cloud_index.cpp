// The cloud mirror's cheap paths, each beside its peer in the same run:
// - a refresh's check of 300 unchanged mirror files: the index loaded, every file's stamp compared, no
//   file read (the index holds hashes no file has, so a read would show as a change) — under 30 ms;
// - sha256_hex of one 1 GiB file, read as sha256sum reads it, against sha256sum itself — at least as fast;
// - a 1,000-record list answer read into records, against Python's json.loads of the same text — under
//   20 ms and within twice Python's time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/cloud/api.h"
#include "app/cloud/index.h"
#include "app/disk/disk.h"

namespace {

namespace fs = std::filesystem;
using namespace olvik;

fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("olvik-cloud-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("olvik-cloud-bench-" + std::to_string(::getpid()))); });
        return d;
    }();
    return dir;
}

// 300 design files of 8 KiB, and an index whose stamps match them and whose hashes match none.
const fs::path& mirror_of_300() {
    static const fs::path folder = [] {
        const fs::path f = scratch() / "mirror";
        fs::create_directories(f);
        cloud::Index index;
        const std::string bytes(8192, 'd');
        for (int i = 0; i < 300; ++i) {
            const std::string name = "Design " + std::to_string(i) + ".olvik";
            std::ofstream(f / name, std::ios::binary) << bytes;
            index.entries[name] = cloud::Entry{"f" + std::to_string(i), i + 1, std::string(64, '0'), cloud::stamp_of(f / name)};
        }
        (void)index.save(f);
        return f;
    }();
    return folder;
}

void BM_UnchangedMirrorOf300(benchmark::State& state) {
    const fs::path& folder = mirror_of_300();
    for (auto _ : state) {
        cloud::Index index = cloud::Index::load(folder);
        int unchanged = 0;
        for (const auto& [name, entry] : index.entries)
            unchanged += cloud::local_change(folder, name, index).value() == cloud::Change::Unchanged;
        if (unchanged != 300) state.SkipWithError("a file was read or judged changed");
        benchmark::DoNotOptimize(unchanged);
    }
}
BENCHMARK(BM_UnchangedMirrorOf300)->Unit(benchmark::kMillisecond);

const fs::path& gigabyte_file() {
    static const fs::path file = [] {
        const fs::path f = scratch() / "one.gib";
        std::ofstream out(f, std::ios::binary);
        std::mt19937_64 random(1);
        std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
        for (int i = 0; i < 1024; ++i) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
        return f;
    }();
    return file;
}

void BM_Sha256OfAGibibyteFile(benchmark::State& state) {
    const fs::path& file = gigabyte_file();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cloud::sha256_file_hex(file).value());
    }
    state.SetBytesProcessed(state.iterations() * (1ll << 30));
}
BENCHMARK(BM_Sha256OfAGibibyteFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Sha256sumOfAGibibyteFile(benchmark::State& state) {
    const std::string command = "sha256sum '" + gigabyte_file().string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum could not be run");
    }
    state.SetBytesProcessed(state.iterations() * (1ll << 30));
}
BENCHMARK(BM_Sha256sumOfAGibibyteFile)->Unit(benchmark::kMillisecond)->Iterations(2);

const std::string& list_of_1000() {
    static const std::string text = [] {
        std::string t = "[";
        for (int i = 0; i < 1000; ++i) {
            if (i > 0) t += ", ";
            t += R"({"id": "file-)" + std::to_string(i) + R"(", "name": "Landing page )" + std::to_string(i) +
                 R"( — draft", "sha256": ")" + std::string(64, 'a' + i % 6) + R"(", "revision": )" +
                 std::to_string(i * 7 + 1) + R"(, "updated_at": "2026-12-19T10:00:00.000000Z", "owner": {"id": "u1"}})";
        }
        return t + "]";
    }();
    return text;
}

void BM_ReadAListOf1000Records(benchmark::State& state) {
    for (auto _ : state) {
        auto files = cloud::read_file_list(list_of_1000());
        if (!files || files->size() != 1000) state.SkipWithError("the list did not read");
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_ReadAListOf1000Records)->Unit(benchmark::kMillisecond);

// Python's json.loads of the same text, the best of 20 runs, reported as each iteration's time.
void BM_PythonJsonLoadsOfTheSameList(benchmark::State& state) {
    const fs::path input = scratch() / "list.json";
    std::ofstream(input, std::ios::binary) << list_of_1000();
    const fs::path output = scratch() / "python-ms.txt";
    const std::string command = "/usr/bin/python3 -c \"import json, sys, time\n"
                                "text = open(sys.argv[1], encoding='utf-8').read()\n"
                                "best = 1e9\n"
                                "for _ in range(20):\n"
                                "    t = time.perf_counter(); json.loads(text); best = min(best, time.perf_counter() - t)\n"
                                "print(best * 1000)\" '" + input.string() + "' > '" + output.string() + "'";
    double ms = -1;
    if (std::system(command.c_str()) == 0) std::ifstream(output) >> ms;
    if (ms < 0) {
        state.SkipWithError("python3 could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}
BENCHMARK(BM_PythonJsonLoadsOfTheSameList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
