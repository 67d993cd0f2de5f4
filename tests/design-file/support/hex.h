#pragma once
// Lower-case hexadecimal text of bytes and back, for test vectors and the developer tool.

#include <sodium.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace design_file::testing {

inline std::string hex(std::span<const std::uint8_t> bytes) {
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
    out.pop_back();
    return out;
}

// The bytes of hexadecimal text; parsing stops at the first character that is not a hex digit.
inline std::vector<std::uint8_t> unhex(std::string_view text) {
    std::vector<std::uint8_t> out(text.size() / 2);
    std::size_t length = 0;
    sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr);
    out.resize(length);
    return out;
}

}  // namespace design_file::testing
