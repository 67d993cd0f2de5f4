// libFuzzer target: any bytes as a pasted TSX component through the evaluator and its page, within the
// conversion's bounds. Beyond the sanitizers: the same input converted twice gives the same page or the
// same error (a run cut short by the clock is the one answer allowed to differ), a failure says why, and
// the page is valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "design-core/jsx/page.h"

namespace {

// A host with no files, icons, themes or registry: a pasted snippet on a machine with nothing beside it.
class EmptyHost : public design_core::jsx::JsxHost {
public:
    std::optional<std::string> read(const std::string&) override { return std::nullopt; }
    bool exists(const std::string&) override { return false; }
    std::optional<std::string> icon(std::string_view, std::string_view) override { return std::nullopt; }
    std::optional<std::string> snippet_theme(std::string_view) override { return std::nullopt; }
    std::optional<std::string> registry_item(std::string_view) override { return std::nullopt; }
};

// RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
        unsigned char lead = byte(i);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool cut_by_the_clock(const design_core::Result<std::string, std::string>& result) {
    return !result && result.error().find("the time limit") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    EmptyHost host;
    auto first = design_core::jsx::jsx_to_html(source, std::nullopt, host);
    auto second = design_core::jsx::jsx_to_html(source, std::nullopt, host);
    if (first ? !valid_utf8(*first) : first.error().empty()) __builtin_trap();
    if (cut_by_the_clock(first) || cut_by_the_clock(second)) return 0;
    if (static_cast<bool>(first) != static_cast<bool>(second)) __builtin_trap();
    if (first ? *first != *second : first.error() != second.error()) __builtin_trap();
    return 0;
}
