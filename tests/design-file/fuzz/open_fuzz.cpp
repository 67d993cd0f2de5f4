// libFuzzer target for opening .olvik files. The first input byte chooses the road: a whole file
// opened with a fixed cheap key (header checks and authentication), or the rest taken as the decrypted
// plaintext and decoded (inflation, lengths, names, duplicates) under a 64 MiB limit.
#include <cstddef>
#include <cstdint>

#include "design-file/container.h"

using namespace design_file;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FileKey key = std::move(FileKey::derive("fuzz", Salt{}, {8, 1, 1}).value());
    if (size == 0) return 0;
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1) {
        (void)open(rest, key);
    } else {
        (void)decode::bundle(rest, std::uint64_t{64} << 20);
    }
    return 0;
}
