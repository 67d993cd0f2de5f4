// Whole-file reads and atomic writes beside their peers in the same run: read_bounded of a 256 MiB file
// (in the page cache) against `cat` into /dev/null, and write_atomic of 100 MB against `dd conv=fsync`
// of the same bytes followed by a rename.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/disk/disk.h"

namespace {

const std::string folder = "/tmp/olvik-bench-file-disk";

// The half gigabyte of files the benchmarks make goes when the program ends.
struct RemoveFolderAtExit {
    ~RemoveFolderAtExit() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
} remove_folder_at_exit;

const std::string& big_file() {
    static const std::string path = [] {
        std::filesystem::create_directories(folder);
        std::string p = folder + "/read.bin";
        std::vector<char> block(1 << 20, 'x');
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < 256; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
        return p;
    }();
    return path;
}

double timed(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    benchmark::DoNotOptimize(status);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ReadBounded_256MiB(benchmark::State& state) {
    const std::string& path = big_file();
    for (auto _ : state) benchmark::DoNotOptimize(olvik::file::read_bounded(path, olvik::file::media_limit).ok());
}
BENCHMARK(ReadBounded_256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void Cat_256MiB(benchmark::State& state) {
    const std::string& path = big_file();
    for (auto _ : state) state.SetIterationTime(timed("cat " + path + " > /dev/null"));
}
BENCHMARK(Cat_256MiB)->Unit(benchmark::kMillisecond)->UseManualTime();

void WriteAtomic_100MB(benchmark::State& state) {
    std::filesystem::create_directories(folder);
    std::vector<std::uint8_t> bytes(100'000'000, 'y');
    for (auto _ : state) benchmark::DoNotOptimize(olvik::file::write_atomic(folder + "/written.bin", bytes).ok());
}
BENCHMARK(WriteAtomic_100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void DdFsyncRename_100MB(benchmark::State& state) {
    std::filesystem::create_directories(folder);
    std::string source = folder + "/source.bin";
    {
        std::vector<char> bytes(100'000'000, 'y');
        std::ofstream(source, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    for (auto _ : state)
        state.SetIterationTime(timed("dd if=" + source + " of=" + folder + "/dd.tmp bs=1M conv=fsync status=none && mv " +
                                     folder + "/dd.tmp " + folder + "/dd.bin"));
}
BENCHMARK(DdFsyncRename_100MB)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
