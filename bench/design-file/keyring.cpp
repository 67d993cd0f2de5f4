// The desktop keyring's load and store of the document key, which run on the UI thread, against a
// private gnome-keyring (the tests' session.sh): the program starts itself again inside one.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/keys/keychain.h"

namespace {

olvik::keys::Keychain& store() {
    static olvik::keys::Keychain keychain("Olvik document key", "documents");
    return keychain;
}

void Keychain_Store(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(store().store("bench passphrase 123").ok());
}
BENCHMARK(Keychain_Store)->Unit(benchmark::kMillisecond);

void Keychain_Load(benchmark::State& state) {
    (void)store().store("bench passphrase 123");
    for (auto _ : state) benchmark::DoNotOptimize(store().load().ok());
}
BENCHMARK(Keychain_Load)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("OLVIK_KEYRING_SESSION") == nullptr) {
        std::string self = "/proc/self/exe";
        char path[4096];
        ssize_t length = readlink(self.c_str(), path, sizeof path - 1);
        if (length <= 0) return 1;
        path[length] = '\0';
        std::vector<char*> args = {const_cast<char*>(OLVIK_KEYRING_SESSION_SCRIPT), path};
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(OLVIK_KEYRING_SESSION_SCRIPT, args.data());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
