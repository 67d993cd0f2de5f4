// libFuzzer target for HTML text from outside, read the two ways the program reads it: the first byte
// chooses. Even: as a design's stored form and pasted HTML are read (fixed options, the declared theme).
// Odd: as an imported page file is (a whole page: user-agent sheet, page frame and page defaults).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "design-core/html/parse.h"
#include "design-core/import/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view html(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        (void)design_core::html::parse_html_with_theme(html);
    } else {
        design_core::import::ImportOptions options;
        options.page_import = true;
        options.fit_content = data[0] & 2;
        options.keep_authored_inline = data[0] & 4;
        (void)design_core::import::import(html, options);
    }
    return 0;
}
