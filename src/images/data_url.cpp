/*
 * Turns a data: URL into raw bytes. The header before the first comma picks the path: one ending
 * in ;base64 goes through libsodium's decoder, where bad input is an error, and anything else is
 * percent-decoded, which accepts all input. The media type is not returned.
 */
#include "images/data_url.h"

#include <sodium.h>

namespace olvik::images {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

Bytes percent_decode(std::string_view text) {
    Bytes out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the percent sign; a cut-off or non-hex escape such as %4 or
        // %zz falls through and is copied literally.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<std::uint8_t>(high << 4 | low));
                i += 2;
                continue;
            }
        }
        out.push_back(static_cast<std::uint8_t>(text[i]));
    }
    return out;
}

design_core::Result<Bytes, std::string> decode_data_url(std::string_view url) {
    if (url.size() < 5 || !url.starts_with("data:")) return design_core::err(std::string("not a data URL"));
    const std::size_t comma = url.find(',', 5);
    if (comma == std::string_view::npos) return design_core::err(std::string("data URL has no payload"));
    const std::string_view header = url.substr(5, comma - 5);
    std::string_view payload = url.substr(comma + 1);
    if (!header.ends_with(";base64")) return percent_decode(payload);

    while (!payload.empty() && is_space(payload.front())) payload.remove_prefix(1);
    while (!payload.empty() && is_space(payload.back())) payload.remove_suffix(1);
    if (payload.size() % 4 != 0) return design_core::err(std::string("invalid Base64 length"));
    // Upper bound, since four symbols yield at most three bytes: "QUI=" allocates 3, decodes to 2
    // and is trimmed by the resize below.
    Bytes out(payload.size() / 4 * 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium can return 0 after stopping early, so end must also reach
    // the end of the payload. No ignore list is passed, so whitespace inside the payload is an
    // error.
    if (sodium_base642bin(out.data(), out.size(), payload.data(), payload.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != payload.data() + payload.size()) {
        return design_core::err(std::string("invalid Base64 symbol"));
    }
    out.resize(length);
    return out;
}

}  // namespace olvik::images
