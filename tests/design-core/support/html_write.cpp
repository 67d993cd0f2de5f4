/*
 * Writes text back as HTML: escape_html replaces the special characters, and rich_text_html walks
 * the sorted spans with a stack of open elements, escaping the text between tags as it goes.
 */
#include "html_write.h"

#include <algorithm>

namespace design_core::testing {

std::string escape_html(std::string_view s, bool attribute) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"' && attribute) out += "&quot;";
        else out += c;
    }
    return out;
}

std::string rich_text_html(const std::string& text, std::vector<Span> spans) {
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        // At equal starts the longer span comes first and so becomes the outer element: 0 to 5
        // opens before 0 to 2.
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    std::string out;
    // Points into `spans`, which must not change after the sort.
    std::vector<const Span*> open;
    std::size_t pos = 0;
    auto close_to = [&](std::size_t until) {
        while (!open.empty() && open.back()->end <= until) {
            out += escape_html(text.substr(pos, open.back()->end - pos), false);
            pos = open.back()->end;
            out += "</" + open.back()->tag + ">";
            open.pop_back();
        }
    };
    for (const Span& s : spans) {
        if (s.start < pos || s.end > text.size()) continue;
        close_to(s.start);
        out += escape_html(text.substr(pos, s.start - pos), false);
        pos = s.start;
        std::string css = s.style.to_css();
        out += "<" + s.tag + (css.empty() ? "" : " style=\"" + escape_html(css, true) + "\"") + ">";
        open.push_back(&s);
    }
    close_to(text.size());
    out += escape_html(text.substr(pos), false);
    return out;
}

}  // namespace design_core::testing
