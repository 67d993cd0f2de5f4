// libFuzzer target: decoding never grows a text and leaves texts without "&" as they are.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "design-core/html/entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string decoded = design_core::html::decode_entities(text);
    // Every reference is at least as long as the UTF-8 of the character it stands for.
    if (decoded.size() > text.size()) std::abort();
    if (text.find('&') == std::string_view::npos && decoded != text) std::abort();
    return 0;
}
