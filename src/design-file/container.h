#pragma once
// The .olvik container: a 61-byte header, then one XChaCha20-Poly1305 ciphertext of a raw DEFLATE
// stream of named entries, then the 16-byte tag. The whole header is the associated data. No file I/O:
// callers hand in and take out bytes.
//
//   offset size field
//        0    8 magic "OLVIK" 0D 0A 1A
//        8    2 format version (1)
//       10    1 key-derivation id (1 = Argon2id v0x13)
//       11    4 memory cost, KiB
//       15    4 time cost, passes
//       19    1 parallelism, lanes
//       20   16 salt
//       36    1 cipher id (1 = XChaCha20-Poly1305)
//       37   24 nonce
//       61    n ciphertext
//   61 + n   16 tag
//
// Plaintext, inflated: entry count u32, then per entry name length u16, name (UTF-8), data length u64,
// data. Integers are little-endian.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "design-file/decode.h"
#include "design-file/error.h"
#include "design-file/key.h"
#include "design-file/secret.h"

namespace design_file {

inline constexpr std::size_t header_size = 61;
inline constexpr std::size_t tag_size = 16;
inline constexpr std::size_t smallest_file = header_size + tag_size;
// The largest plaintext a file may be sealed with (2 GiB).
inline constexpr std::uint64_t sealed_limit = std::uint64_t{1} << 31;

using Nonce = std::array<std::uint8_t, 24>;

struct Header {
    Salt salt{};
    Nonce nonce{};
    KeyParams params;
    std::uint16_t format_version = 1;

    // Appends the 61 header bytes, always with key-derivation id 1 and cipher id 1.
    void write(std::vector<std::uint8_t>& out) const;
    // Reads and checks a file's header: magic, length, format and ids, then the costs.
    static Result<Header> read(std::span<const std::uint8_t> file);
};

struct EntryView {
    std::string_view name;
    std::span<const std::uint8_t> data;
};

// Seals `entries` in order with `key`; the result is the whole file. A new nonce every time.
Result<SecretBytes> seal_entries(std::span<const EntryView> entries, const FileKey& key);

// Opens with a key at hand; a key of another salt or other costs is refused before decrypting.
Result<Bundle> open(std::span<const std::uint8_t> file, const FileKey& key);

struct Opened {
    Bundle bundle;
    FileKey key;
};

// Derives the file's key from `passphrase` (only after the header passed its checks) and opens.
Result<Opened> open_with_passphrase(std::span<const std::uint8_t> file, std::string_view passphrase);

}  // namespace design_file
