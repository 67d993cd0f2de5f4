#pragma once
// Character references in JSX text and attribute strings, decoded as the JSX compilers decode them: the 253
// named references of HTML 4 (the compilers' table, not the HTML parser's) and decimal or hexadecimal
// numeric references, each ended by ";". Anything else stays as written.

#include <string>
#include <string_view>

namespace design_core::jsx {

std::string decode_jsx_entities(std::string_view text);

}  // namespace design_core::jsx
