// The unlock dialog on a file sealed at 256 MiB and 4 passes, in a 1440×900 offscreen window:
// - while the attempt runs, a 5 ms UI timer keeps ticking: p99 lateness of its ticks (goal: under 16 ms);
// - Unlock pressed to the dialog closed with its answer, beside the `argon2` command deriving the same key
//   (same salt and costs) plus the file's decryption with a key at hand, in the same run (goal: within
//   1.1× of the two together). Medians of 5 runs each.
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/keys/keyring.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/onboarding/unlock.h"
#include "design-file/container.h"
#include "environment.h"
#include "input.h"

namespace {

using namespace olvik;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr design_file::KeyParams kCosts{262144, 4, 1};
constexpr std::string_view kSaltText = "olvik-bench-salt";  // 16 printable bytes, so the command takes it too
constexpr const char* kPassphrase = "correct horse battery staple";

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

struct Sealed {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    design_file::FileKey key;
};

Sealed seal() {
    design_file::Salt salt{};
    std::copy(kSaltText.begin(), kSaltText.end(), salt.begin());
    auto key = design_file::FileKey::derive(kPassphrase, salt, kCosts);
    const std::string html = "<div>" + std::string(20000, 'x') + "</div>";
    design_file::EntryView entry{"document.html",
                                 std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size())};
    auto sealed = design_file::seal_entries(std::span(&entry, 1), key.value());
    return Sealed{std::make_shared<const std::vector<std::uint8_t>>(
                      sealed.value().data(), sealed.value().data() + sealed.value().size()),
                  std::move(key.value())};
}

std::unique_ptr<kit::WindowRoot> shown_root() {
    ui_test::application();
    palette::apply(kit::Mode::Light);
    auto root = std::make_unique<kit::WindowRoot>();
    root->resize(1440, 900);
    root->show();
    (void)QTest::qWaitForWindowExposed(root.get());
    ui_test::settle();
    return root;
}

// One unlock through the dialog: typed, Enter, waited for. Answers the time from Enter to the answer and
// the lateness of each tick of a 5 ms timer meanwhile.
struct Run {
    double to_closed_ms = 0;
    std::vector<double> lateness_ms;
};

Run unlock_once(kit::WindowRoot& root, const Sealed& sealed, keys::Keyring& keyring) {
    auto answer = onboarding::Unlock::ask("Bench.olvik", sealed.bytes, root, &keyring);
    ui_test::settle();
    ui_test::type(QString::fromUtf8(kPassphrase));
    Run run;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    auto last = Clock::now();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        run.lateness_ms.push_back(
            std::max(0.0, std::chrono::duration<double, std::milli>(now - last).count() - 5.0));
        last = now;
    });
    const auto start = Clock::now();
    (void)ui_test::key("enter");
    ticker.start();
    last = Clock::now();
    while (!root.dialogs().empty() || !answer.wait_for(0ms)) QTest::qWait(1);
    run.to_closed_ms = ms_since(start);
    ticker.stop();
    ui_test::settle();
    return run;
}

// The command's derivation of the same key, timed as a whole process.
double argon2_command_ms() {
    const std::string command = "printf '%s' '" + std::string(kPassphrase) + "' | argon2 " +
                                std::string(kSaltText) + " -id -t 4 -m 18 -p 1 -l 32 -r >/dev/null 2>&1";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return ms_since(start);
}

double decryption_ms(const Sealed& sealed) {
    const auto start = Clock::now();
    auto opened = design_file::open(*sealed.bytes, sealed.key);
    benchmark::DoNotOptimize(opened.ok());
    return ms_since(start);
}

double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

void BM_UnlockAtHighCosts(benchmark::State& state) {
    auto root = shown_root();
    const Sealed sealed = seal();
    auto keyring = keys::Keyring::install(std::make_shared<keys::MemoryStore>());
    (void)keyring->set("the document key in force");
    std::vector<double> closed, command, decrypt, lateness;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            Run run = unlock_once(*root, sealed, *keyring);
            closed.push_back(run.to_closed_ms);
            lateness.insert(lateness.end(), run.lateness_ms.begin(), run.lateness_ms.end());
            command.push_back(argon2_command_ms());
            decrypt.push_back(decryption_ms(sealed));
        }
        state.SetIterationTime(median(closed) / 1000.0);
    }
    const double peer = median(command) + median(decrypt);
    state.counters["to_closed_ms"] = median(closed);
    state.counters["argon2_cmd_ms"] = median(command);
    state.counters["decrypt_ms"] = median(decrypt);
    state.counters["times_peer"] = median(command) < 0 ? -1 : median(closed) / peer;
    state.counters["tick_p99_late_ms"] = percentile(lateness, 0.99);
    state.counters["ticks"] = static_cast<double>(lateness.size());
}
BENCHMARK(BM_UnlockAtHighCosts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
