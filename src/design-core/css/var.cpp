#include "design-core/css/var.h"

#include "design-core/css/value.h"

namespace design_core {

std::optional<std::size_t> matching_paren(std::string_view text, std::size_t open) {
    // "(" and ")" are single bytes that never occur inside a multi-byte UTF-8 sequence, so a byte walk
    // sees exactly the characters a character walk would.
    long depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')') {
            if (depth == 1) return i;
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<VarCall> VarCall::parse(std::string_view text, std::size_t start) {
    if (start > text.size() || text.size() - start < 4) return std::nullopt;
    auto close = matching_paren(text, start + 3);
    if (!close) return std::nullopt;
    std::string_view inner = text.substr(start + 4, *close - (start + 4));

    VarCall call;
    call.end = *close + 1;
    long depth = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            call.name = trim_ws(inner.substr(0, i));
            call.fallback = trim_ws(inner.substr(i + 1));
            return call;
        }
    }
    call.name = trim_ws(inner);
    return call;
}

}  // namespace design_core
