#pragma once
// The container's one failure type, with the texts people and agents are shown.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace design_file {

class Error {
public:
    enum class Kind { NotContainer, NewerFormat, WrongKey, Damaged, Encryption };

    static Error not_container() { return Error(Kind::NotContainer, {}, 0); }
    static Error newer_format(std::uint16_t version) { return Error(Kind::NewerFormat, {}, version); }
    static Error wrong_key() { return Error(Kind::WrongKey, {}, 0); }
    // `reason` is one of the fixed texts that say what is damaged, such as "file is truncated".
    static Error damaged(std::string_view reason) { return Error(Kind::Damaged, std::string(reason), 0); }
    // `text` is what the random source, the cipher or the key derivation reported.
    static Error encryption(std::string text) { return Error(Kind::Encryption, std::move(text), 0); }

    Kind kind() const { return kind_; }
    // The damage reason, or the primitive's text of an encryption failure.
    const std::string& reason() const { return detail_; }
    std::uint16_t format_version() const { return version_; }

    // "this is not a .olvik file", "the file is damaged (file is truncated)", ...
    std::string display() const;

    bool operator==(const Error&) const = default;

private:
    Error(Kind kind, std::string detail, std::uint16_t version)
        : kind_(kind), detail_(std::move(detail)), version_(version) {}

    Kind kind_;
    std::string detail_;
    std::uint16_t version_;
};

// A value or an Error, never both: the one `base::Result` with the container's own error.
template <typename T>
using Result = base::Result<T, Error>;

struct Done {};

}  // namespace design_file
