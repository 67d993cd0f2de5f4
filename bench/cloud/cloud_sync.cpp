// The cloud mirror's synchronisation against the stand-in service (tests/app/cloud/fake_cloud.py):
// - a refresh over 300 unchanged mirror files: the longest the UI thread is held at a time, seen as the
//   largest gap between the ticks of a 1 ms timer while it runs (goal: under 4 ms);
// - one 200 MB design uploaded: the memory it adds at its peak, as a multiple of the design's size (goal:
//   under 1.1), and its time beside `curl -T` of the same file to the same service, measured in pairs in
//   one run (goal: within 1.2 times; `ours_x_curl`).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/account.h"
#include "app/account/mirror.h"
#include "app/cloud/cloud.h"
#include "app/cloud/index.h"
#include "app/cloud/upload.h"
#include "app/program/globals.h"
#include "support/offscreen_application.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace olvik;

constexpr const char* kToken = "bench-session";

struct Service {
    pid_t pid = 0;
    std::string base;
    fs::path folder = fs::temp_directory_path() / ("olvik-cloud-sync-bench-" + std::to_string(::getpid()));

    Service() {
        fs::create_directories(folder / "config");
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        const std::string port_file = (folder / "port").string();
        std::vector<std::string> words = {"/usr/bin/python3", OLVIK_SOURCE_DIR "/tests/app/cloud/fake_cloud.py",
                                          "--port-file", port_file, "--max-seconds", "900"};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
        for (int i = 0; i < 200 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int port = 0;
        std::ifstream(port_file) >> port;
        base = "http://127.0.0.1:" + std::to_string(port);
        setenv("OLVIK_API_URL", base.c_str(), 1);
        const std::string live = "curl -s --noproxy '*' -X POST -d '{\"token\": \"" + std::string(kToken) +
                                 "\", \"profile\": {}}' " + base + "/_admin/token";
        (void)std::system(live.c_str());
    }
    ~Service() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(folder);
    }
};

Service& service() {
    static Service instance;
    return instance;
}

void signed_in() {
    static bool done = false;
    if (done) return;
    done = true;
    bench::offscreen_application<QCoreApplication>("bench-cloud_sync");
    service();
    account::Account account;
    account.token = std::make_shared<const design_file::SecretBytes>(std::string_view(kToken));
    account.profile = account::Profile{{"bench@example.org"}, {"org-bench", "Bench"}};
    Globals::of_app().set(std::move(account));
    cloud::Cloud::init();
}

void turn(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the cloud lock is free and has stayed free a while.
void wait_idle() {
    for (int quiet = 0; quiet < 20;) {
        turn(5);
        const cloud::Cloud* c = Globals::of_app().get<cloud::Cloud>();
        quiet = (c && c->lock && !c->lock->is_locked()) ? quiet + 1 : 0;
    }
}

void BM_RefreshOver300UnchangedFiles(benchmark::State& state) {
    signed_in();
    const fs::path mirror = *cloud::dir();
    cloud::Index index;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "Design " + std::to_string(i) + ".olvik";
        std::ofstream(mirror / name, std::ios::binary) << std::string(8192, 'd');
        index.entries[name] = cloud::Entry{"f" + std::to_string(i), 1, std::string(64, '0'), cloud::stamp_of(mirror / name)};
    }
    (void)index.save(mirror);
    wait_idle();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        double longest = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, (now - last) / 1e6);
            last = now;
        });
        ticks.start();
        last = clock.nsecsElapsed();
        cloud::refresh();
        wait_idle();
        ticks.stop();
        worst = std::max(worst, longest);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["longest_ui_hold_ms"] = worst;
}
// The same ticks with nothing running, for as long: the machine's own scheduling gaps, beside the refresh's.
void BM_IdleTicksForAsLong(benchmark::State& state) {
    signed_in();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        double longest = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, (now - last) / 1e6);
            last = now;
        });
        ticks.start();
        turn(800);
        ticks.stop();
        worst = std::max(worst, longest);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["longest_gap_ms"] = worst;
}
BENCHMARK(BM_IdleTicksForAsLong)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_RefreshOver300UnchangedFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const fs::path& design_of_200mb() {
    static const fs::path file = [] {
        const fs::path f = service().folder / "Big.olvik";
        std::ofstream out(f, std::ios::binary);
        std::mt19937_64 random(3);
        std::vector<std::uint64_t> block(1 << 17);
        for (int i = 0; i < 200; ++i) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
        return f;
    }();
    return file;
}

long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// The id of the record in a file the service answered with.
std::string record_id(const fs::path& answer) {
    std::ifstream in(answer);
    const nlohmann::json record = nlohmann::json::parse(in, nullptr, false);
    return record.is_object() && record.contains("id") && record["id"].is_string()
               ? record["id"].get<std::string>()
               : "";
}

void forget(const std::string& id) {
    if (id.empty()) return;
    const std::string command = "curl -s -o /dev/null --noproxy '*' -X POST -d '{\"id\": \"" + id + "\"}' " +
                                service().base + "/_admin/delete";
    (void)std::system(command.c_str());
}

// In pairs, one after the other in each round: our upload of a new 200 MB design (a Create, off the UI
// thread as every upload runs) and `curl -T` of the same file to the same service. Each round's two files
// are deleted from the service again.
void BM_Upload200MBBesideCurl(benchmark::State& state) {
    signed_in();
    const fs::path& file = design_of_200mb();
    const double size = static_cast<double>(fs::file_size(file));
    const fs::path answer = service().folder / "curl-answer.json";
    const std::string curl = "curl -s -o '" + answer.string() +
                             "' --noproxy '*' -X POST -H 'Authorization: Bearer " + std::string(kToken) +
                             "' -H 'Content-Type: application/octet-stream' -T '" + file.string() + "' '" +
                             service().base + "/files?name=curl'";
    double added = 0, ours = 0, theirs = 0;
    int round = 0;
    for (auto _ : state) {
        const fs::path mirror = service().folder / ("upload-" + std::to_string(round++));
        fs::create_directories(mirror);
        const fs::path copy = mirror / "Big.olvik";
        fs::copy_file(file, copy);
        // The peak since here, less what was held before.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = status_kib("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        std::optional<cloud::UploadResult<cloud::Uploaded>> sent;
        std::thread([&] { sent.emplace(cloud::upload_blocking(copy, mirror, kToken)); }).join();
        const double mine = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!*sent) state.SkipWithError(sent->error().detail.c_str());
        added = std::max(added, (status_kib("VmHWM:") - before) * 1024.0 / size);

        start = std::chrono::steady_clock::now();
        if (std::system(curl.c_str()) != 0) state.SkipWithError("curl could not be run");
        const double peer = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(mine);
        ours += mine;
        theirs += peer;

        forget(cloud::Index::load(mirror).entries.count("Big.olvik")
                   ? cloud::Index::load(mirror).entries.at("Big.olvik").id
                   : std::string());
        forget(record_id(answer));
        fs::remove_all(mirror);
    }
    state.counters["added_memory_x_size"] = added;
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["curl_ms"] = benchmark::Counter(theirs * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ours_x_curl"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_Upload200MBBesideCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
