// The start-up's "account" step while the service is slow: with /me answering after 10 seconds, the step
// (Account::init with a stored token) against the key store's load timed alone, in the same run; and how
// late a 5 ms timer on the UI thread fires while the check waits.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/account/account.h"
#include "app/keys/keyring.h"
#include "app/program/globals.h"
#include "support/offscreen_application.h"

extern char** environ;

namespace {

using namespace olvik;

// The fake service with /me held back 10 seconds for every request, for the whole run.
struct SlowService {
    pid_t pid = 0;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("olvik-account-bench-" + std::to_string(::getpid()));

    SlowService() {
        std::filesystem::create_directories(folder);
        const std::string port_file = (folder / "port").string();
        std::vector<std::string> words = {"/usr/bin/python3", OLVIK_SOURCE_DIR "/tests/app/cloud/fake_cloud.py",
                                          "--port-file", port_file, "--max-seconds", "600"};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
        for (int i = 0; i < 200 && !std::filesystem::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int port = 0;
        std::ifstream(port_file) >> port;
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        setenv("OLVIK_API_URL", base.c_str(), 1);
        const std::string fault = "curl -s --noproxy '*' -X POST -d '{\"path\": \"/me\", \"delay\": 10, \"status\": 500, "
                                  "\"times\": 100000}' " + base + "/_admin/fault";
        (void)std::system(fault.c_str());
    }
    ~SlowService() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(folder);
    }
};

SlowService& service() {
    static SlowService instance;
    return instance;
}

std::shared_ptr<keys::KeyStore> stored_token() {
    auto store = std::make_shared<keys::MemoryStore>();
    (void)store->store("bench-session-token");
    return store;
}

void BM_KeyStoreLoadAlone(benchmark::State& state) {
    bench::offscreen_application<QCoreApplication>("bench-account");
    auto store = stored_token();
    for (auto _ : state) {
        auto loaded = store->load();
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_KeyStoreLoadAlone)->Unit(benchmark::kMicrosecond);

void BM_AccountStepWithASlowService(benchmark::State& state) {
    bench::offscreen_application<QCoreApplication>("bench-account");
    service();
    for (auto _ : state) {
        auto store = stored_token();
        account::Account::init(store);
        state.PauseTiming();
        Globals::of_app().remove<account::Account>();
        state.ResumeTiming();
    }
}
// Each step leaves a check waiting 10 s on its own thread: a fixed number of steps.
BENCHMARK(BM_AccountStepWithASlowService)->Unit(benchmark::kMicrosecond)->Iterations(50);

// A 5 ms timer on the UI thread for two seconds while a check waits on the slow service: its lateness's
// 99th percentile, in milliseconds, as the counter "p99_ms".
void BM_UiTimerWhileTheCheckWaits(benchmark::State& state) {
    bench::offscreen_application<QCoreApplication>("bench-account");
    service();
    for (auto _ : state) {
        account::Account::init(stored_token());
        std::vector<double> late;
        QElapsedTimer clock;
        clock.start();
        qint64 due = 5;
        QEventLoop loop;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            late.push_back(double(std::max<qint64>(0, clock.elapsed() - due)));
            due = clock.elapsed() + 5;
            if (clock.elapsed() > 2000) loop.quit();
        });
        timer.start(5);
        loop.exec();
        std::sort(late.begin(), late.end());
        state.counters["p99_ms"] = late.empty() ? -1 : late[std::min(late.size() - 1, late.size() * 99 / 100)];
        Globals::of_app().remove<account::Account>();
    }
}
BENCHMARK(BM_UiTimerWhileTheCheckWaits)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
