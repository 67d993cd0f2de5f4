// libFuzzer target for a page's bytes as they arrive from outside (a file, a captured page): decoded by
// its byte order mark, the transport's encoding label (the first byte chooses one, or none) and what the
// bytes declare. The text that comes out is always UTF-8 and the encoding one the decoder names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "design-core/html/encoding.h"

namespace {

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::string_view labels[] = {"utf-8", "windows-1252", "shift_jis", "utf-16le", "gb18030",
                                                  "iso-8859-8", "x-user-defined", "no such label"};
    const std::optional<std::string_view> transport =
        data[0] < 8 ? std::optional<std::string_view>(labels[data[0]]) : std::nullopt;
    const design_core::html::DecodedPage page = design_core::html::decode_page(std::span(data + 1, size - 1), transport);
    if (!is_utf8(page.text) || page.encoding.empty()) std::abort();
    return 0;
}
