#pragma once
// Reading the entries out of an opened file's plaintext: one raw DEFLATE stream (RFC 1951) inflated
// through a 64 KiB window, so memory grows only with the entries held and a forged length is refused
// before anything is allocated for it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "design-file/error.h"
#include "design-file/secret.h"

namespace design_file {

// The named entries of an opened file, in the file's order; a name occurs once.
struct Bundle {
    struct Entry {
        std::string name;
        SecretBytes data;
    };
    std::vector<Entry> entries;

    // The entry's data, or null.
    const SecretBytes* find(std::string_view name) const;
};

namespace decode {

// The largest inflated output an opened file may have, bytes after its last entry included.
inline constexpr std::uint64_t inflated_limit = std::uint64_t{1} << 31;

class Decoder {
public:
    static constexpr std::size_t window_size = 65536;

    Decoder(std::span<const std::uint8_t> deflated, std::uint64_t limit);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Whether the inflater could be set up; nothing else is valid without it.
    Result<Done> start();
    // Exactly `n` inflated bytes.
    Result<SecretBytes> bytes(std::uint64_t n);
    // A little-endian integer of `size` bytes (2, 4 or 8).
    Result<std::uint64_t> integer(std::size_t size);
    // Inflates to the end of the stream, discarding the output.
    Result<Done> finish();

private:
    Result<Done> inflate_window();
    void feed();

    z_stream stream_{};
    std::span<const std::uint8_t> remaining_;
    bool started_ = false;
    SecretBytes window_;
    std::size_t read_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t inflated_ = 0;
    std::uint64_t handed_ = 0;
    std::uint64_t limit_;
    bool ended_ = false;
};

// Decodes the entries of `deflated`, the decrypted plaintext of a file; later duplicates of a name
// replace the earlier entry in its place.
Result<Bundle> bundle(std::span<const std::uint8_t> deflated, std::uint64_t limit);

}  // namespace decode
}  // namespace design_file
