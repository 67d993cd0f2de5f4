/*
 * Wraps libsodium and libargon2 so that callers see spans and a Result or bool instead of pointers
 * and status codes. The calls that use libsodium go through ready() first; argon2id() uses
 * libargon2 and does without it. Sealing and opening work in place, on the caller's buffer, with
 * the tag kept apart. A failed derivation or decryption wipes its output before reporting.
 */
#include "design-file/primitives.h"

#include <argon2.h>
#include <sodium.h>

#include "design-file/secret.h"

namespace design_file::primitives {
namespace {

// libsodium declares its message pointers non-null, also for empty messages.
std::uint8_t* non_null(std::span<std::uint8_t> bytes) {
    // Its value doesn't matter: it is pointed to only where the length passed along is zero.
    static std::uint8_t nothing = 0;
    return bytes.empty() ? &nothing : bytes.data();
}

Result<Done> ready() {
    // A static local is initialised once, even with several threads calling; sodium_init returns 1
    // when the library was already set up, so only a negative status is a failure.
    static const int status = sodium_init();
    if (status < 0) return Error::encryption("libsodium could not be initialised");
    return Done{};
}

}  // namespace

Result<Done> random_bytes(std::span<std::uint8_t> out) {
    if (auto status = ready(); !status) return status;
    randombytes_buf(out.data(), out.size());
    return Done{};
}

Result<Done> argon2id(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      std::span<const std::uint8_t> secret, std::span<const std::uint8_t> associated,
                      std::uint32_t memory_kib, std::uint32_t passes, std::uint32_t lanes,
                      std::span<std::uint8_t> out) {
    // libargon2 takes non-const pointers for inputs it only reads.
    argon2_context context{};
    context.out = out.data();
    context.outlen = static_cast<std::uint32_t>(out.size());
    context.pwd = const_cast<std::uint8_t*>(password.data());
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = const_cast<std::uint8_t*>(salt.data());
    context.saltlen = static_cast<std::uint32_t>(salt.size());
    // Null with length zero is a valid way to tell libargon2 there is no secret.
    context.secret = secret.empty() ? nullptr : const_cast<std::uint8_t*>(secret.data());
    context.secretlen = static_cast<std::uint32_t>(secret.size());
    context.ad = associated.empty() ? nullptr : const_cast<std::uint8_t*>(associated.data());
    context.adlen = static_cast<std::uint32_t>(associated.size());
    context.t_cost = passes;
    context.m_cost = memory_kib;
    context.lanes = lanes;
    // The lane count goes into the tag, the thread count doesn't; one thread per lane just fills
    // the memory in parallel.
    context.threads = lanes;
    context.version = ARGON2_VERSION_13;
    // The default flags don't ask libargon2 to clear the password or secret, which would write
    // through the const-cast pointers.
    context.flags = ARGON2_DEFAULT_FLAGS;
    int status = argon2_ctx(&context, Argon2_id);
    if (status != ARGON2_OK) {
        wipe(out.data(), out.size());
        return Error::encryption(argon2_error_message(status));
    }
    return Done{};
}

Result<Done> argon2id_one_lane(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                               std::uint32_t memory_kib, std::uint32_t passes, std::span<std::uint8_t> out) {
    if (auto status = ready(); !status) return status;
    // crypto_pwhash takes the salt as a bare pointer and reads 16 bytes, so the length must be
    // checked here.
    if (salt.size() != crypto_pwhash_SALTBYTES) return Error::encryption("the salt is not 16 bytes");
    // libsodium counts memory in bytes: 65536 KiB becomes 67108864.
    int status = crypto_pwhash(out.data(), out.size(), reinterpret_cast<const char*>(password.data()),
                               password.size(), salt.data(), passes, std::size_t{memory_kib} * 1024,
                               crypto_pwhash_ALG_ARGON2ID13);
    if (status != 0) {
        wipe(out.data(), out.size());
        return Error::encryption("the key derivation ran out of memory");
    }
    return Done{};
}

Result<Done> seal_in_place(std::span<const std::uint8_t, key_size> key,
                           std::span<const std::uint8_t, nonce_size> nonce,
                           std::span<const std::uint8_t> associated, std::span<std::uint8_t> message,
                           std::span<std::uint8_t, tag_size> tag) {
    if (auto status = ready(); !status) return status;
    if (message.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
        return Error::encryption("the message is too long for XChaCha20-Poly1305");
    unsigned long long tag_length = 0;
    // Input and output are the same buffer, which libsodium allows; the null argument is its
    // unused secret-nonce parameter.
    int status = crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
        non_null(message), tag.data(), &tag_length, non_null(message), message.size(), associated.data(),
        associated.size(), nullptr, nonce.data(), key.data());
    if (status != 0) return Error::encryption("XChaCha20-Poly1305 sealing failed");
    return Done{};
}

bool open_in_place(std::span<const std::uint8_t, key_size> key, std::span<const std::uint8_t, nonce_size> nonce,
                   std::span<const std::uint8_t> associated, std::span<std::uint8_t> message,
                   std::span<const std::uint8_t, tag_size> tag) {
    if (!ready()) return false;
    if (message.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) return false;
    int status = crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
        non_null(message), nullptr, non_null(message), message.size(), tag.data(), associated.data(),
        associated.size(), nonce.data(), key.data());
    // A failed tag leaves neither ciphertext nor plaintext in the buffer.
    if (status != 0) {
        wipe(message.data(), message.size());
        return false;
    }
    return true;
}

}  // namespace design_file::primitives
