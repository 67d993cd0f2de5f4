#include <utility>

#include "design-core/css/quote.h"
#include "design-core/css/value.h"
#include "design-core/import/adjust.h"
#include "design-core/import/convert.h"
#include "design-core/import/emit.h"
#include "design-core/import/property_defaults.h"

namespace design_core::import {

namespace {

// The length of a Unicode White_Space character at `at` (U+00A0 included), 0 for any other.
std::size_t white_space_at(std::string_view text, std::size_t at) {
    if (text.substr(at).starts_with("\xC2\xA0")) return 2;
    return collapsible_space_at(text, at);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_value(char c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A quoted string from its opening mark at `pos`, its characters appended; `pos` ends after it.
void read_string(std::string_view value, std::size_t& pos, std::string& out) {
    const char mark = value[pos++];
    while (pos < value.size()) {
        const char c = value[pos];
        if (c == mark) {
            ++pos;
            return;
        }
        if (c != '\\') {
            out.push_back(c);
            ++pos;
            continue;
        }
        ++pos;
        if (pos >= value.size()) return;
        if (!is_hex(value[pos])) {
            // Any other escaped character stands for itself, all its bytes.
            std::size_t n = 1;
            while (pos + n < value.size() && (static_cast<unsigned char>(value[pos + n]) & 0xC0) == 0x80) ++n;
            out.append(value.substr(pos, n));
            pos += n;
            continue;
        }
        // css-syntax-3 §4.3.7: up to six hex digits, then one white space that ends the escape.
        std::uint32_t code = 0;
        for (int digits = 0; digits < 6 && pos < value.size() && is_hex(value[pos]); ++digits, ++pos)
            code = code * 16 + static_cast<std::uint32_t>(hex_value(value[pos]));
        if (value.substr(pos).starts_with("\r\n")) {
            pos += 2;
        } else if (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t' || value[pos] == '\n' ||
                                          value[pos] == '\r' || value[pos] == '\f')) {
            ++pos;
        }
        // AD-HOC: a surrogate or a value past U+10FFFF adds nothing (CSS would give U+FFFD); zero gives
        // U+FFFD as in CSS, so that no NUL enters a text.
        if (code == 0) {
            append_utf8(out, 0xFFFD);
        } else if (code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            append_utf8(out, static_cast<char32_t>(code));
        }
    }
}

}  // namespace

// css-content-3 §2: the strings, attr() values and quotes of a `content` value, in order; counters, urls
// and other functions and keywords add nothing.
std::string content_text(std::string_view value, const DNode& element) {
    std::string out;
    std::size_t pos = 0;
    while (pos < value.size()) {
        if (std::size_t n = white_space_at(value, pos)) {
            pos += n;
            continue;
        }
        const std::string_view rest = value.substr(pos);
        if (rest[0] == '"' || rest[0] == '\'') {
            read_string(value, pos, out);
        } else if (rest.starts_with("attr(")) {
            std::size_t close = value.find(')', pos);
            std::size_t end = close == std::string_view::npos ? value.size() : close;
            std::string_view name = trim_ws(value.substr(pos + 5, end - pos - 5));
            for (const auto& [n, v] : element.attrs) {
                if (n == name) {
                    out.append(v.view());
                    break;
                }
            }
            pos = close == std::string_view::npos ? value.size() : close + 1;
        } else if (rest.starts_with("open-quote")) {
            out.append("\xE2\x80\x9C");
            pos += 10;
        } else if (rest.starts_with("close-quote")) {
            out.append("\xE2\x80\x9D");
            pos += 11;
        } else {
            std::size_t name_end = pos;
            while (name_end < value.size() && is_name_char(value[name_end])) ++name_end;
            if (name_end > pos && name_end < value.size() && value[name_end] == '(') {
                // A function: skipped with its arguments, nested parentheses counted.
                int depth = 0;
                pos = name_end;
                while (pos < value.size()) {
                    const char c = value[pos++];
                    if (c == '(') ++depth;
                    if (c == ')' && --depth == 0) break;
                }
            } else {
                // Any other word, up to the next white space.
                while (pos < value.size() && white_space_at(value, pos) == 0) ++pos;
            }
        }
    }
    return out;
}

Pseudo Converter::pseudo(NodeIndex element, PseudoElement which, const Resolved& own) {
    // (An element that no rule gives such a pseudo-element has empty values: it is not resolved.)
    if (!may_have(element, which)) return Pseudo{};
    const std::shared_ptr<const Resolved> values = resolve(element, which, own.inherit);
    auto content = values->props.find("content");
    if (values->props.empty() || content == values->props.end()) return Pseudo{};
    // A content of "none", "normal" or a CSS-wide keyword makes no box.
    const std::string_view written = trim_ws(content->second);
    for (std::string_view none : {"none", "unset", "normal", "initial", "inherit"}) {
        if (written == none) return Pseudo{};
    }
    // The generated text, shown unless its display is none, with its own style.
    std::string text = content_text(written, dom_[element]);
    const std::string shown = display_of("span", values->props, page_import());
    if (shown == "none") return Pseudo{};
    Style style = emit_linked("span", *values, page_import());
    // An inline in flow joins the text run, an atomic inline stands in it as an inline object; anything
    // else becomes a node of its own.
    std::string position;
    if (auto p = values->props.find("position"); p != values->props.end()) position = ascii_lower(trim_ws(p->second));
    const auto keyword = [&](std::string_view property) {
        const auto it = values->props.find(std::string(property));
        return it == values->props.end() ? std::string() : ascii_lower(trim_ws(it->second));
    };
    const std::string floated = keyword("float");
    const bool in_flow = position != "fixed" && position != "absolute" && floated != "left" && floated != "right";
    if (shown == "inline" && !text.empty() && in_flow)
        return Pseudo{Pseudo::Inline{std::move(text), std::move(style)}};
    // css-display-3 §2.4: an inline-level box of atomic display in flow is an atomic inline, placed on the
    // line as a real inline-block element is, text alone inside it too.
    const bool atomic = (shown == "inline-block" || shown == "inline-flex" || shown == "inline-grid") && in_flow &&
                        (page_import() || keep_authored_inline_);
    ParsedNode node = text.empty() ? ParsedNode::frame("span") : ParsedNode::text("span", std::move(text));
    node.style = std::move(style);
    node.name = which == PseudoElement::Before ? "::before" : "::after";
    if (atomic) {
        // Outside an inline element the object is the element's child and inherits from it; inside one
        // it is not the inline's child in the design, so it takes the inherited values it resolved with.
        if (display(element, own) == "inline") inherit_onto(node.style, *values);
        return Pseudo{Pseudo::Object{std::move(node)}};
    }
    return Pseudo{Pseudo::Node{std::move(node)}};
}

void Converter::pseudo_inline(NodeIndex element, PseudoElement which, const Resolved& own, bool preserve,
                              TextRun& run) {
    Pseudo outcome = pseudo(element, which, own);
    if (auto* object = std::get_if<Pseudo::Object>(&outcome.outcome)) {
        run.push_object(std::move(object->node));
        return;
    }
    auto* text = std::get_if<Pseudo::Inline>(&outcome.outcome);
    if (!text) return;
    const std::size_t start = run.text.size();
    run.push_text(text->text, preserve);
    run.spans.push_back(Span{"span", {}, std::move(text->style), start, run.text.size()});
}

}  // namespace design_core::import
