#include "design-core/html/vector_markup.h"

#include <vector>

#include "design-core/css/value.h"

namespace design_core::html {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The position just past the ">" that ends the tag whose name starts at `name`, quoted values read
// whole (a quote opens a value only after "=", white space allowed between); npos when the text ends
// first. `self_closed` tells whether a "/" stands right before that ">".
std::size_t tag_end(std::string_view text, std::size_t name, bool& self_closed) {
    char quote = 0;
    for (std::size_t q = name; q < text.size(); ++q) {
        const char c = text[q];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            std::size_t back = q - 1;
            while (back > name && is_ws(text[back])) --back;
            if (text[back] == '=') quote = c;
        } else if (c == '>') {
            self_closed = text[q - 1] == '/';
            return q + 1;
        }
    }
    return std::string_view::npos;
}

std::string name_at(std::string_view text, std::size_t name) {
    std::size_t end = name;
    while (end < text.size() && !is_ws(text[end]) && text[end] != '/' && text[end] != '>') ++end;
    return std::string(text.substr(name, end - name));
}

}  // namespace

std::string vector_markup(std::string_view markup) {
    const std::string_view text = trim_ws(markup);
    std::string out;
    out.reserve(text.size() + 16);
    std::vector<std::string> open;
    const auto close = [&](std::size_t down_to) {
        while (open.size() > down_to) {
            out.append("</").append(open.back()).push_back('>');
            open.pop_back();
        }
    };
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t lt = text.find('<', p);
        if (lt == std::string_view::npos) {
            out.append(text.substr(p));
            break;
        }
        out.append(text.substr(p, lt - p));
        const std::string_view rest = text.substr(lt);
        // Comments and CDATA sections, closed when the text ends inside them.
        for (const auto& [opener, closer] : {std::pair{std::string_view("<!--"), std::string_view("-->")},
                                             std::pair{std::string_view("<![CDATA["), std::string_view("]]>")}}) {
            if (!rest.starts_with(opener)) continue;
            const std::size_t end = text.find(closer, lt + opener.size());
            if (end == std::string_view::npos) {
                out.append(text.substr(lt)).append(closer);
                p = text.size();
            } else {
                out.append(text.substr(lt, end + closer.size() - lt));
                p = end + closer.size();
            }
            break;
        }
        if (p > lt) continue;
        const bool closing = rest.size() > 1 && rest[1] == '/';
        const std::size_t name = lt + (closing ? 2 : 1);
        if (name >= text.size() || !is_letter(text[name])) {
            // A "<" that starts no tag is text, and reads back as text.
            out.push_back('<');
            p = lt + 1;
            continue;
        }
        bool self_closed = false;
        const std::size_t end = tag_end(text, name, self_closed);
        if (end == std::string_view::npos) break;  // an unfinished tag, as browsers drop one
        const std::string tag = name_at(text, name);
        if (closing) {
            // Closes the innermost open element of that name, and what is open inside it; a stray end tag
            // goes.
            for (std::size_t i = open.size(); i-- > 0;) {
                if (ascii_iequals(open[i], tag)) {
                    close(i + 1);
                    out.append("</").append(open.back()).push_back('>');
                    open.pop_back();
                    break;
                }
            }
        } else {
            out.append(text.substr(lt, end - lt));
            if (!self_closed) open.push_back(tag);
        }
        p = end;
    }
    close(0);
    return out;
}

}  // namespace design_core::html
