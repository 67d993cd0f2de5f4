#pragma once
// The cryptographic primitives the container is built from, each behind one call so that the published
// test vectors run through exactly the calls that sealing and key derivation make.

#include <array>
#include <cstdint>
#include <span>

#include "design-file/error.h"

namespace design_file::primitives {

inline constexpr std::size_t key_size = 32;
inline constexpr std::size_t nonce_size = 24;
inline constexpr std::size_t tag_size = 16;

// Fills `out` from the operating system's random source.
Result<Done> random_bytes(std::span<std::uint8_t> out);

// Argon2id version 0x13 (RFC 9106) through libargon2, any number of lanes; `secret` and `associated`
// may be empty. `out` receives the tag.
Result<Done> argon2id(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      std::span<const std::uint8_t> secret, std::span<const std::uint8_t> associated,
                      std::uint32_t memory_kib, std::uint32_t passes, std::uint32_t lanes,
                      std::span<std::uint8_t> out);

// Argon2id version 0x13 with one lane through libsodium, which is faster and gives the same tag.
Result<Done> argon2id_one_lane(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                               std::uint32_t memory_kib, std::uint32_t passes, std::span<std::uint8_t> out);

// XChaCha20-Poly1305 (draft-irtf-cfrg-xchacha-03 §2) over `message` in place, detached tag.
Result<Done> seal_in_place(std::span<const std::uint8_t, key_size> key,
                           std::span<const std::uint8_t, nonce_size> nonce,
                           std::span<const std::uint8_t> associated, std::span<std::uint8_t> message,
                           std::span<std::uint8_t, tag_size> tag);

// Verifies the tag in constant time and decrypts in place; false when authentication fails (the
// message is then wiped).
bool open_in_place(std::span<const std::uint8_t, key_size> key, std::span<const std::uint8_t, nonce_size> nonce,
                   std::span<const std::uint8_t> associated, std::span<std::uint8_t> message,
                   std::span<const std::uint8_t, tag_size> tag);

}  // namespace design_file::primitives
