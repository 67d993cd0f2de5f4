/*
 * Makes file keys from passphrases. generate() draws a salt and hands over to derive(), which
 * checks the costs, counts the run and fills a 32-byte buffer through one of two Argon2id
 * implementations.
 */
#include "design-file/key.h"

#include <atomic>

#include "design-file/primitives.h"

namespace design_file {
namespace {

std::atomic<std::uint64_t> derivation_counter{0};

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// The memory floor grows with the lanes: 4 lanes need at least 32 KiB.
bool reasonable(const KeyParams& params) {
    return params.lanes >= 1 && params.lanes <= 16 && params.passes >= 1 && params.passes <= 32 &&
           params.memory_kib >= 8u * params.lanes && params.memory_kib <= 1048576;
}

Result<FileKey> FileKey::derive(std::string_view passphrase, const Salt& salt, const KeyParams& params) {
    // Runs before anything is counted or allocated, so costs out of range never reach Argon2.
    if (!reasonable(params)) return Error::damaged("unreasonable key settings");
    // Relaxed order is enough for a plain tally that guards no other data.
    derivation_counter.fetch_add(1, std::memory_order_relaxed);
    SecretBytes key;
    if (!key.reserve(primitives::key_size)) return Error::encryption("no memory for the key");
    // The derivation writes into key.bytes(), so the buffer needs its full length first.
    key.resize_within(primitives::key_size);
    // One lane gives the same tag either way; libsodium's implementation is the faster one.
    auto derived = params.lanes == 1
                       ? primitives::argon2id_one_lane(as_bytes(passphrase), salt, params.memory_kib,
                                                       params.passes, key.bytes())
                       : primitives::argon2id(as_bytes(passphrase), salt, {}, {}, params.memory_kib,
                                              params.passes, params.lanes, key.bytes());
    if (!derived) return derived.error();
    return FileKey(std::move(key), salt, params);
}

Result<FileKey> FileKey::generate(std::string_view passphrase, const KeyParams& params) {
    Salt salt{};
    if (auto drawn = primitives::random_bytes(salt); !drawn) return drawn.error();
    return derive(passphrase, salt, params);
}

std::uint64_t FileKey::derivations() { return derivation_counter.load(std::memory_order_relaxed); }

}  // namespace design_file
