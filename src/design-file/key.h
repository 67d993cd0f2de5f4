#pragma once
// The file key: 32 bytes derived with Argon2id from a passphrase, kept with the salt and costs that
// rebuild it, so that a file sealed with it opens with the same passphrase.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "design-file/error.h"
#include "design-file/secret.h"

namespace design_file {

struct KeyParams {
    std::uint32_t memory_kib = 65536;
    std::uint32_t passes = 3;
    std::uint8_t lanes = 1;

    bool operator==(const KeyParams&) const = default;
};

// The costs of every new key the program makes: 64 MiB, 3 passes, one lane.
inline constexpr KeyParams default_key_params{65536, 3, 1};

inline constexpr std::size_t salt_size = 16;
using Salt = std::array<std::uint8_t, salt_size>;

// Memory at least 8 KiB per lane and at most 1 GiB, 1 to 32 passes, 1 to 16 lanes.
bool reasonable(const KeyParams& params);

class FileKey {
public:
    static Result<FileKey> derive(std::string_view passphrase, const Salt& salt, const KeyParams& params);
    // Draws a new salt, then derives.
    static Result<FileKey> generate(std::string_view passphrase, const KeyParams& params);

    FileKey(FileKey&&) noexcept = default;
    FileKey& operator=(FileKey&&) noexcept = default;
    FileKey(const FileKey&) = delete;
    FileKey& operator=(const FileKey&) = delete;

    // An explicit duplicate, for a job that seals while the original stays with its design.
    FileKey copy() const { return FileKey(key_.copy(), salt_, params_); }

    std::span<const std::uint8_t, 32> bytes() const { return std::span<const std::uint8_t, 32>(key_.data(), 32); }
    const Salt& salt() const { return salt_; }
    const KeyParams& params() const { return params_; }

    // How many derivations this process has run; tests count them to see keys reused.
    static std::uint64_t derivations();

private:
    FileKey(SecretBytes key, const Salt& salt, const KeyParams& params)
        : key_(std::move(key)), salt_(salt), params_(params) {}

    SecretBytes key_;
    Salt salt_;
    KeyParams params_;
};

}  // namespace design_file
