// The .olvik container beside its peers in the same run: key derivation against libsodium's
// crypto_pwhash and libargon2 as packaged; sealing 1 MB of HTML and 20 MB of incompressible data against
// `gzip -6` of the same plaintext; opening against `gzip -dc` plus the cipher; the memory a sealing
// needs beyond its output; a forged 2^40 entry length; and the worst derivation a file may ask for
// (1 GiB, 32 passes: run it alone with --benchmark_filter=WorstLegal).

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <malloc.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "design-file/container.h"
#include "design-file/primitives.h"

namespace {

using namespace design_file;

// The passphrase and salt are fixed, so the three derivations beside each other hash the same
// input.
const std::string passphrase = "bench passphrase";
const Salt salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void Derive_Ours(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FileKey::derive(passphrase, salt, default_key_params).ok());
}
BENCHMARK(Derive_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);

void Derive_CryptoPwhash(benchmark::State& state) {
    std::uint8_t key[32];
    // A negative result is the only failure; libsodium returns 1 when it was already initialised,
    // which is fine here.
    if (sodium_init() < 0) return;
    // crypto_pwhash takes its memory limit in bytes: 64 << 20 is 67,108,864, the same as the
    // 65,536 KiB passed to libargon2 below. Both use 3 passes.
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto_pwhash(key, sizeof key, passphrase.data(), passphrase.size(), salt.data(), 3,
                                               64u << 20, crypto_pwhash_ALG_ARGON2ID13));
}
BENCHMARK(Derive_CryptoPwhash)->Unit(benchmark::kMillisecond)->Iterations(5);

void Derive_Libargon2(benchmark::State& state) {
    std::array<std::uint8_t, 32> key{};
    std::span<const std::uint8_t> password(reinterpret_cast<const std::uint8_t*>(passphrase.data()), passphrase.size());
    // Memory is in KiB here, followed by 3 passes and one lane; the two empty arguments leave out
    // the optional inputs.
    for (auto _ : state) benchmark::DoNotOptimize(primitives::argon2id(password, salt, {}, {}, 65536, 3, 1, key).ok());
}
BENCHMARK(Derive_Libargon2)->Unit(benchmark::kMillisecond)->Iterations(5);

void WorstLegalDerivation(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FileKey::derive(passphrase, salt, {1048576, 32, 1}).ok());
}
BENCHMARK(WorstLegalDerivation)->Unit(benchmark::kSecond)->Iterations(1);

// 1 MB of HTML-like text and 20 MB of random bytes, and the same plaintext as one file for gzip.
struct Design {
    std::string html;
    std::string noise;
    std::string plaintext_path = "/tmp/olvik-bench-design-file.plain";
    std::string gzip_path = "/tmp/olvik-bench-design-file.gz";

    Design() {
        // Whole cards are added until the limit is reached, so the text ends slightly above
        // 1,000,000 bytes. Each id is the length so far, which makes every card differ from the
        // others.
        while (html.size() < 1'000'000)
            html += "<div data-id=\"n" + std::to_string(html.size()) +
                    "\" style=\"display:flex;padding:12px;gap:8px;color:#1f2937\">Card title</div>\n";
        noise.resize(20'000'000);
        randombytes_buf(noise.data(), noise.size());
        // The temporary stream is flushed and closed at the end of this statement, so gzip reads a
        // complete file on the next line.
        std::ofstream(plaintext_path, std::ios::binary) << html << noise;
        std::system(("gzip -6 -c " + plaintext_path + " > " + gzip_path).c_str());
    }
    ~Design() {
        std::remove(plaintext_path.c_str());
        std::remove(gzip_path.c_str());
    }
    // The entries point into html and noise without copying them, so they are valid only while
    // this object lives and its strings stay unchanged.
    std::vector<EntryView> entries() const {
        return {{"document.html", {reinterpret_cast<const std::uint8_t*>(html.data()), html.size()}},
                {"assets/noise.bin", {reinterpret_cast<const std::uint8_t*>(noise.data()), noise.size()}}};
    }
};

const Design& design() {
    // Built on the first call and shared by all benchmarks; the destructor removes the two
    // temporary files at normal program exit.
    static const Design d;
    return d;
}

const FileKey& bench_key() {
    // Derived with 8 KiB and one pass, the least Argon2 accepts for one lane, since the sealing
    // and opening benchmarks need a key but do not measure its derivation.
    static const FileKey key = std::move(FileKey::derive(passphrase, salt, {8, 1, 1}).value());
    return key;
}

void Seal_Ours(benchmark::State& state) {
    auto entries = design().entries();
    for (auto _ : state) benchmark::DoNotOptimize(seal_entries(entries, bench_key()).ok());
}
BENCHMARK(Seal_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// Wall time of a shell command in seconds, including the start of the shell and of gzip. The
// benchmarks of our own code report real time too, so the figures can be set side by side.
double timed_command(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    benchmark::DoNotOptimize(status);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Seal_Gzip6(benchmark::State& state) {
    design();
    for (auto _ : state) state.SetIterationTime(timed_command("gzip -6 -c " + design().plaintext_path + " > /dev/null"));
}
BENCHMARK(Seal_Gzip6)->Unit(benchmark::kMillisecond)->UseManualTime();

void Open_Ours(benchmark::State& state) {
    auto sealed = seal_entries(design().entries(), bench_key());
    for (auto _ : state) benchmark::DoNotOptimize(open(sealed->bytes(), bench_key()).ok());
}
BENCHMARK(Open_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// `gzip -dc` of the same plaintext, plus XChaCha20-Poly1305 over a buffer of the sealed size.
void Open_GzipPlusCipher(benchmark::State& state) {
    auto sealed = seal_entries(design().entries(), bench_key());
    // Cuts off the header and the tag, so the cipher below runs over just the sealed body's
    // length.
    std::vector<std::uint8_t> body(sealed->data() + header_size, sealed->data() + sealed->size() - tag_size);
    std::array<std::uint8_t, 16> tag{};
    Nonce nonce{};
    for (auto _ : state) {
        double seconds = timed_command("gzip -dc " + design().gzip_path + " > /dev/null");
        auto start = std::chrono::steady_clock::now();
        // Encrypting stands in for decrypting: XChaCha20-Poly1305 does the same XOR and
        // authentication work per byte either way. The buffer is encrypted again in each
        // iteration, which changes its content but not the amount of work.
        benchmark::DoNotOptimize(primitives::seal_in_place(bench_key().bytes(), nonce, {}, body, tag).ok());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(Open_GzipPlusCipher)->Unit(benchmark::kMillisecond)->UseManualTime();

// Returns the number after the first line that starts with the field name, or 0 if there is none.
// std::stol skips the leading blanks and stops before the unit.
long resident_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// Peak resident memory a sealing adds beyond the bytes it returns.
void Seal_MemoryBeyondOutput(benchmark::State& state) {
    auto entries = design().entries();
    double beyond = 0;
    for (auto _ : state) {
        // Gives free heap pages back to the system. If earlier benchmarks left them resident, the
        // sealing could reuse them and its use would not show as growth.
        malloc_trim(0);
        // On Linux, writing 5 resets the peak resident size to the current one. The temporary
        // stream closes at the end of the statement, so the reset comes before the first reading.
        std::ofstream("/proc/self/clear_refs") << "5";
        long before = resident_kib("VmHWM:");
        auto sealed = seal_entries(entries, bench_key());
        long peak = resident_kib("VmHWM:");
        // Readings are in KiB and the output size in bytes. A rise from 50,000 to 80,000 KiB is
        // 30,720,000 bytes; less an output of 20,000,000 that leaves 10,720,000, shown as about
        // 10.2 MiB.
        beyond = (peak - before) * 1024.0 - static_cast<double>(sealed->size());
    }
    state.counters["beyond_output_MiB"] = beyond / (1 << 20);
}
BENCHMARK(Seal_MemoryBeyondOutput)->Unit(benchmark::kMillisecond)->Iterations(1);

// A decrypted plaintext naming an entry of 2^40 bytes: refused before anything is allocated.
void Decode_ForgedLength(benchmark::State& state) {
    std::vector<std::uint8_t> plain = {1, 0, 0, 0, 1, 0, 'a', 0, 0, 0, 0, 0, 1, 0, 0};
    std::vector<std::uint8_t> deflated(64);
    uLongf length = deflated.size();
    z_stream z{};
    // Negative window bits select raw deflate, without zlib's header and checksum.
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = plain.data();
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = deflated.data();
    z.avail_out = static_cast<uInt>(length);
    // The 15 input bytes fit easily into the 64-byte buffer, so one call with Z_FINISH completes
    // the stream.
    deflate(&z, Z_FINISH);
    // avail_out is now the unused room, so the difference is the compressed size and the padding
    // is dropped.
    deflated.resize(length - z.avail_out);
    deflateEnd(&z);
    // The time covers inflating this tiny stream as well as refusing the length.
    for (auto _ : state) benchmark::DoNotOptimize(decode::bundle(deflated, decode::inflated_limit).ok());
}
BENCHMARK(Decode_ForgedLength)->Unit(benchmark::kMicrosecond);

}  // namespace
