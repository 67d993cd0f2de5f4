/*
 * Builds the copy in one pass over the input, so the ampersands it writes are not escaped again.
 */
#include "images/html_escape.h"

namespace olvik::html {

std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            // U+00A0 is the two bytes C2 A0 in UTF-8; the extra step skips the second.
            out += "&nbsp;";
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace olvik::html
