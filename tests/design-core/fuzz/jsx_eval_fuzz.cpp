// libFuzzer target for the JSX evaluator: TSX text in, evaluated and rendered to a page under the
// evaluator's bounds, as a pasted snippet is (no project files; packages by their substitutes). An input
// that starts with "=" is one expression, rendered as the JSON of its value, so that the node table's rows
// seed it. Beyond the sanitizers: the same input twice gives the same page or the same error (unless a bound
// stopped it), and the page is valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "design-core/jsx/host.h"
#include "design-core/jsx/page.h"

namespace {

namespace jsx = design_core::jsx;

// A host with nothing to give: every read misses, the lucide icons are the embedded ones.
class NoFiles final : public jsx::JsxHost {
public:
    std::optional<std::string> read(const std::string&) override { return std::nullopt; }
    bool exists(const std::string&) override { return false; }
    std::optional<std::string> icon(std::string_view, std::string_view) override { return std::nullopt; }
    std::optional<std::string> snippet_theme(std::string_view) override { return std::nullopt; }
    std::optional<std::string> registry_item(std::string_view) override { return std::nullopt; }
};

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) return false;
        if (c >= 0xD800 && c <= 0xDFFF) return false;
        i += length;
    }
    return true;
}

// A broken promise: said, then abort (the driver keeps the input on SIGABRT).
[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "jsx evaluator fuzz: %s\n", what);
    std::abort();
}

std::string source_of(std::string_view input) {
    if (!input.starts_with('=')) return std::string(input);
    return "export default function App() {\n  const value = (" + std::string(input.substr(1)) +
           "\n  );\n  return <pre>{JSON.stringify([value])}</pre>;\n}\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source = source_of(std::string_view(reinterpret_cast<const char*>(data), size));
    NoFiles host;
    const auto first = jsx::jsx_to_html(source, std::nullopt, host);
    // A run cut short by a bound is not run again: the time and backtracking bounds are clocks, so a second
    // run may stop at another one, and a run that spends the step budget takes most of the harness's time.
    if (!first.ok() && first.error().starts_with("the conversion stopped at ")) return 0;
    const auto second = jsx::jsx_to_html(source, std::nullopt, host);
    if (first.ok() != second.ok()) broken("one input gave a page once and an error once");
    if (first.ok()) {
        if (*first != *second) broken("one input gave two pages");
        if (!valid_utf8(*first)) broken("the page is not valid UTF-8");
    } else {
        if (first.error() != second.error()) broken("one input gave two errors");
        if (first.error().empty()) broken("an error without a message");
    }
    return 0;
}
