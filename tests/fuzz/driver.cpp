// Runs a libFuzzer target where libFuzzer is not at hand (g++ has none): every file of the seed folders,
// then a fixed number of seeded mutations of them, each through LLVMFuzzerTestOneInput. Under the
// sanitizer build a fault ends the run with the sanitizer's report, after the input that caused it is
// written to "fuzz-crash-<program>" in the working folder. The same targets build with clang's
// -fsanitize=fuzzer for longer runs (scripts/fuzz-*.sh).
//
// Usage: PROGRAM [-runs=N] [-max_len=N] [-seed=N] SEED_FOLDER_OR_FILE...

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes* current = nullptr;
std::string crash_file;

// Also called from a signal handler: system calls only.
void keep_current_input() {
    if (current == nullptr) return;
    int fd = ::open(crash_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (std::size_t done = 0; done < current->size();) {
        ssize_t put = ::write(fd, current->data() + done, current->size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
    constexpr std::string_view told = "fuzz driver: the failing input is kept in fuzz-crash-*\n";
    (void)!::write(2, told.data(), told.size());
}

extern "C" void on_fatal_signal(int number) {
    keep_current_input();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void run(const Bytes& input) {
    current = &input;
    // A copy of exactly the input's size, so that a read past its end is caught.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[input.size() + (input.empty() ? 1 : 0)]);
    std::memcpy(exact.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(exact.get(), input.size());
    current = nullptr;
}

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Pieces that parsers of text treat specially, for insertion.
constexpr std::string_view tokens[] = {"<", ">", "</", "/>", "\"", "'", "&", ";", "{", "}", "[", "]", ":", ",",
                                       "\\", "\r\n", "\0", "\xff", "\xc3", "<!--", "-->", "<svg", "=", "--",
                                       "0", "-1", "1e308", "99999999999999999999", "null", "true", "url(#"};

Bytes mutate(const std::vector<Bytes>& seeds, std::mt19937_64& random, std::size_t max_len) {
    Bytes out = seeds[random() % seeds.size()];
    auto at = [&](std::size_t size) { return size == 0 ? 0 : static_cast<std::size_t>(random() % (size + 1)); };
    for (int step = 1 + static_cast<int>(random() % 6); step > 0; --step) {
        switch (random() % 8) {
            case 0:  // flip a bit
                if (!out.empty()) out[random() % out.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                break;
            case 1:  // a random byte
                if (!out.empty()) out[random() % out.size()] = static_cast<std::uint8_t>(random());
                break;
            case 2: {  // cut a range
                std::size_t from = at(out.size()), length = random() % 64;
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(from),
                          out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), from + length)));
                break;
            }
            case 3: {  // insert random bytes
                std::size_t from = at(out.size());
                Bytes extra(1 + random() % 16);
                for (auto& b : extra) b = static_cast<std::uint8_t>(random());
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(from), extra.begin(), extra.end());
                break;
            }
            case 4: {  // insert a token
                std::string_view token = tokens[random() % std::size(tokens)];
                if (token.empty()) token = std::string_view("\0", 1);
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(at(out.size())), token.begin(), token.end());
                break;
            }
            case 5: {  // repeat a range
                if (out.empty()) break;
                std::size_t from = random() % out.size(), length = 1 + random() % std::min<std::size_t>(64, out.size() - from);
                Bytes piece(out.begin() + static_cast<std::ptrdiff_t>(from),
                            out.begin() + static_cast<std::ptrdiff_t>(from + length));
                for (int times = 1 + static_cast<int>(random() % 8); times > 0; --times)
                    out.insert(out.begin() + static_cast<std::ptrdiff_t>(from), piece.begin(), piece.end());
                break;
            }
            case 6: {  // the tail of another seed
                const Bytes& other = seeds[random() % seeds.size()];
                out.resize(at(out.size()));
                out.insert(out.end(), other.begin() + static_cast<std::ptrdiff_t>(at(other.size()) % (other.size() + 1)),
                           other.end());
                break;
            }
            default:  // cut it short
                out.resize(at(out.size()));
                break;
        }
    }
    if (out.size() > max_len) out.resize(max_len);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 10000, max_len = 8192, seed = 1;
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("-runs=")) {
            runs = std::atol(argv[i] + 6);
        } else if (arg.starts_with("-max_len=")) {
            max_len = std::atol(argv[i] + 9);
        } else if (arg.starts_with("-seed=")) {
            seed = std::atol(argv[i] + 6);
        } else if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files) seeds.push_back(read_file(file));
        } else {
            seeds.push_back(read_file(arg));
        }
    }
    crash_file = "fuzz-crash-" + std::filesystem::path(argv[0]).filename().string();
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(&keep_current_input);
#endif
    std::signal(SIGABRT, &on_fatal_signal);
    std::signal(SIGSEGV, &on_fatal_signal);
    if (seeds.empty()) seeds.emplace_back();
    for (const Bytes& input : seeds) run(input);
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    for (long i = 0; i < runs; ++i) run(mutate(seeds, random, static_cast<std::size_t>(max_len)));
    std::printf("%zu seeds and %ld mutations ran\n", seeds.size(), runs);
    return 0;
}
