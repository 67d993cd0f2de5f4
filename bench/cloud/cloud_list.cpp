// Peak memory of reading a large cloud file list (about 300 MB, 2,000,000 records) through the list
// request, against Python's json.loads of the same text in the same run. The counters are peak resident
// memory over the answer's size: the reader's (the process's peak while the request runs, above what it
// held before) and Python's (its peak while it reads the text and parses it, above its start).
// OLVIK_BENCH_LIST_RECORDS sets another count.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/cloud/api.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kServer = OLVIK_SOURCE_DIR "/tests/app/cloud/list_server.py";

int records() {
    const char* count = std::getenv("OLVIK_BENCH_LIST_RECORDS");
    return count != nullptr ? std::atoi(count) : 2'000'000;
}

// The run's scratch folder, with the answer's text, removed when the program ends.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("olvik-bench-list-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

const fs::path& scratch() {
    static const Scratch folder;
    return folder.dir;
}

// The answer's text, written once by the server's own generator.
const fs::path& answer_file() {
    static const fs::path path = [] {
        const fs::path file = scratch() / "answer.json";
        const std::string command = "/usr/bin/python3 '" + std::string(kServer) + "' --write " +
                                    std::to_string(records()) + " '" + file.string() + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "writing the answer failed\n");
        return file;
    }();
    return path;
}

long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field)) return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

void BM_CloudListPeakMemory(benchmark::State& state) {
    const double size = static_cast<double>(fs::file_size(answer_file()));
    const fs::path port_file = scratch() / "port";
    std::vector<std::string> words = {"/usr/bin/python3", kServer, "--port-file", port_file.string()};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t server = 0;
    posix_spawn(&server, argv[0], nullptr, nullptr, argv.data(), environ);
    for (int i = 0; i < 200 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int port = 0;
    std::ifstream(port_file) >> port;
    setenv("OLVIK_API_URL", ("http://127.0.0.1:" + std::to_string(port) + "/good/" + std::to_string(records()) + "/0").c_str(), 1);
    double over = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts again from here
        const long before = status_kib("VmRSS:");
        auto files = olvik::cloud::list("bench");
        const long peak = status_kib("VmHWM:");
        if (!files) {
            state.SkipWithError(files.error().text.c_str());
            break;
        }
        count = files->size();
        over = static_cast<double>(peak - before) * 1024 / size;
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    state.counters["answer_MB"] = size / 1e6;
    state.counters["records"] = static_cast<double>(count);
    state.counters["peak_over_answer"] = over;
}
BENCHMARK(BM_CloudListPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PythonJsonLoadsPeakMemory(benchmark::State& state) {
    const double size = static_cast<double>(fs::file_size(answer_file()));
    const fs::path script = scratch() / "loads.py";
    std::ofstream(script) << "import json, resource, sys\n"
                             "start = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
                             "files = json.loads(open(sys.argv[1], 'rb').read())\n"
                             "peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
                             "print(len(files), (peak - start) * 1024)\n";
    double over = 0;
    for (auto _ : state) {
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + answer_file().string() + "'";
        FILE* out = ::popen(command.c_str(), "r");
        long long count = 0, bytes = 0;
        if (out == nullptr || std::fscanf(out, "%lld %lld", &count, &bytes) != 2) state.SkipWithError("python failed");
        if (out != nullptr) ::pclose(out);
        over = static_cast<double>(bytes) / size;
    }
    state.counters["answer_MB"] = size / 1e6;
    state.counters["peak_over_answer"] = over;
}
BENCHMARK(BM_PythonJsonLoadsPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
