/*
 * Removes script-bearing parts from two kinds of input: an attribute list already parsed, and svg
 * markup still in text form. Both ask the same question of each attribute, `bears_script`, which
 * decides by the attribute's name, the element and, for URLs, the scheme that `url_scheme`
 * extracts. The markup version is a small tag scanner that copies its input through and leaves out
 * single attributes or whole script elements, without building a tree. Both report what they
 * removed through `note`, into a list the caller may omit.
 */
#include "design-core/html/script_free.h"

#include <algorithm>
#include <array>

#include "design-core/html/entities.h"

namespace design_core::html {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The attributes whose value a browser loads, follows or submits to as a URL.
constexpr std::array<std::string_view, 7> kUrlAttributes = {"href", "src", "action", "formaction", "xlink:href",
                                                           "data", "poster"};

// The elements that show another document, and the attribute that names it.
bool embeds(std::string_view tag, std::string_view name) {
    if (tag == "iframe" || tag == "frame" || tag == "embed") return name == "src";
    if (tag == "object") return name == "data";
    return false;
}

// Takes off a namespace prefix, so "svg:script" is judged as "script".
std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Each text is recorded once, so a repeated handler on the same kind of element gives one entry; a
// null list records nothing.
void note(std::vector<std::string>* dropped, std::string text) {
    if (dropped != nullptr && std::find(dropped->begin(), dropped->end(), text) == dropped->end())
        dropped->push_back(std::move(text));
}

// `text` with the character references decoded that can spell a scheme where the general decoder knows
// them not (the colon, tab and line feed by name), read as a browser would read them.
std::string spelt_out(std::string_view text) {
    // The general decoder goes first; the loop then replaces the names it leaves as written, so
    // "javascript&colon;x" becomes "javascript:x".
    std::string out = decode_entities(text);
    for (const auto& [name, character] : {std::pair<std::string_view, char>{"&colon;", ':'}, {"&Tab;", '\t'},
                                          {"&NewLine;", '\n'}}) {
        for (std::size_t at = out.find(name); at != std::string::npos; at = out.find(name, at + 1))
            out.replace(at, name.size(), 1, character);
    }
    return out;
}

}  // namespace

// For "JavaScript:go()" with a space in front and a tab after "Java", the space is trimmed, the
// tab removed, the scan stops at the colon at index 10, and "javascript" comes back.
std::string url_scheme(std::string_view raw) {
    // This string owns the characters that the view below reads; text without "&" needs no
    // decoding.
    const std::string text = raw.find('&') == std::string_view::npos ? std::string(raw) : spelt_out(raw);
    const std::string_view url = text;
    std::size_t first = 0, last = url.size();
    while (first < last && static_cast<unsigned char>(url[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(url[last - 1]) <= 0x20) --last;
    std::string kept;
    for (std::size_t i = first; i < last; ++i)
        if (url[i] != '\t' && url[i] != '\n' && url[i] != '\r') kept.push_back(url[i]);
    if (kept.empty() || !alpha(kept[0])) return {};
    std::size_t i = 1;
    while (i < kept.size() && (alpha(kept[i]) || digit(kept[i]) || kept[i] == '+' || kept[i] == '-' || kept[i] == '.')) ++i;
    // A relative URL such as "page.html" reaches the end without a colon and so has no scheme.
    if (i == kept.size() || kept[i] != ':') return {};
    return lowered(std::string_view(kept).substr(0, i));
}

bool bears_script(std::string_view tag, std::string_view name, std::string_view value) {
    const std::string attribute = lowered(name);
    // These names decide alone, whatever the element or the value.
    if (attribute.starts_with("on") || attribute == "srcdoc") return true;
    const std::string element = lowered(local_name(tag));
    if (embeds(element, attribute)) {
        const std::string scheme = url_scheme(value);
        // Only the two web schemes pass here. A relative or empty source has no scheme and
        // therefore counts as script-bearing, unlike in the URL attributes below, where only two
        // schemes are refused.
        return scheme != "http" && scheme != "https";
    }
    if (std::find(kUrlAttributes.begin(), kUrlAttributes.end(), attribute) == kUrlAttributes.end()) return false;
    const std::string scheme = url_scheme(value);
    return scheme == "javascript" || scheme == "vbscript";
}

void drop_script_attributes(std::string_view tag, Attributes& attributes, std::vector<std::string>* dropped) {
    std::erase_if(attributes, [&](const std::pair<std::string, std::string>& attribute) {
        if (!bears_script(tag, attribute.first, attribute.second)) return false;
        // The note is made before the pair is erased, while its name can still be read.
        note(dropped, "`" + attribute.first + "` on <" + std::string(tag) + ">");
        return true;
    });
}

// One pass from left to right, with `i` as the first byte not yet dealt with. Text between tags is
// copied directly, while a start tag is gathered in `start` and added to `out` only once its
// attributes have been judged.
std::string script_free_markup(std::string_view markup, std::vector<std::string>* dropped) {
    const std::size_t n = markup.size();
    std::string out;
    out.reserve(n);
    // Copies from `from` through the end mark and returns the position after it. When the mark is
    // missing, the rest is copied and the returned `n` ends the outer loop.
    const auto copy_through = [&](std::size_t from, std::string_view end) {
        const std::size_t at = markup.find(end, from);
        const std::size_t stop = at == std::string_view::npos ? n : at + end.size();
        out.append(markup.substr(from, stop - from));
        return stop;
    };
    std::size_t i = 0;
    while (i < n) {
        const std::size_t lt = markup.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(markup.substr(i));
            break;
        }
        out.append(markup.substr(i, lt - i));
        const std::string_view rest = markup.substr(lt);
        // Comments and CDATA sections have to be tested before the general "!" case below, which
        // would stop at the first ">" even inside them.
        if (rest.starts_with("<!--")) {
            i = copy_through(lt, "-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            i = copy_through(lt, "]]>");
            continue;
        }
        if (rest.size() < 2 || !alpha(rest[1])) {
            // An end tag, a declaration, a processing instruction or a lone "<".
            if (rest.size() >= 2 && (rest[1] == '/' || rest[1] == '!' || rest[1] == '?')) {
                i = copy_through(lt, ">");
            } else {
                out.push_back('<');
                i = lt + 1;
            }
            continue;
        }
        // A start tag: its name, then its attributes, each kept or left out as a whole.
        std::size_t j = lt + 1;
        while (j < n && !space(markup[j]) && markup[j] != '/' && markup[j] != '>') ++j;
        // The lower-case name serves comparison and notes; `start` keeps the spelling as written.
        const std::string tag = lowered(markup.substr(lt + 1, j - lt - 1));
        std::string start(markup.substr(lt, j - lt));
        bool self_closing = false;
        for (;;) {
            // `blank` marks where the separators before an attribute begin. They are kept or
            // dropped together with it, so taking "onclick=x" out of "a onclick=x href=y" leaves
            // "a href=y" with a single space.
            const std::size_t blank = j;
            while (j < n && (space(markup[j]) || (markup[j] == '/' && j + 1 < n && markup[j + 1] != '>'))) ++j;
            if (j >= n) {
                start.append(markup.substr(blank));
                break;
            }
            if (markup[j] == '>') {
                start.append(markup.substr(blank, j + 1 - blank));
                ++j;
                break;
            }
            if (markup[j] == '/') {
                start.append(markup.substr(blank, j + 2 - blank));
                self_closing = true;
                j += 2;
                break;
            }
            if (markup[j] == '=') {
                // A stray "=" where a name should start: kept as it stands.
                start.append(markup.substr(blank, j + 1 - blank));
                ++j;
                continue;
            }
            const std::size_t name_start = j;
            while (j < n && !space(markup[j]) && markup[j] != '=' && markup[j] != '>' && markup[j] != '/') ++j;
            const std::string_view name = markup.substr(name_start, j - name_start);
            // `k` looks past white space for an "=" while `j` stays at the end of the name. After
            // a name without a value, that white space thus remains the separator of the next
            // attribute.
            std::size_t k = j;
            while (k < n && space(markup[k])) ++k;
            std::string_view raw_value;
            if (k < n && markup[k] == '=') {
                ++k;
                while (k < n && space(markup[k])) ++k;
                if (k < n && (markup[k] == '"' || markup[k] == '\'')) {
                    // An unclosed quote makes the rest of the markup the value, which is then kept
                    // or dropped as a whole.
                    const std::size_t close = markup.find(markup[k], k + 1);
                    const std::size_t end = close == std::string_view::npos ? n : close;
                    raw_value = markup.substr(k + 1, end - k - 1);
                    k = end == n ? n : end + 1;
                } else {
                    const std::size_t value_start = k;
                    while (k < n && !space(markup[k]) && markup[k] != '>') ++k;
                    raw_value = markup.substr(value_start, k - value_start);
                }
                j = k;
            }
            // The decoded value serves the judgement only; a kept attribute is copied from the
            // markup with its references as written.
            if (bears_script(tag, name, decode_entities(raw_value))) {
                note(dropped, "`" + std::string(name) + "` on <" + tag + ">");
            } else {
                start.append(markup.substr(blank, j - blank));
            }
        }
        // Nothing of this tag has reached `out` yet, so going on without appending `start` removes
        // it.
        if (local_name(tag) == "script") {
            note(dropped, "<script> in <svg>");
            i = j;
            if (!self_closing) {
                // Its content up to its end tag, whatever the case of the end tag's name.
                const std::string lowered_rest = lowered(markup.substr(j));
                std::size_t close = std::string::npos;
                for (std::size_t at = lowered_rest.find("</"); at != std::string::npos; at = lowered_rest.find("</", at + 2)) {
                    std::size_t name_at = at + 2;
                    std::size_t name_end = name_at;
                    while (name_end < lowered_rest.size() && !space(lowered_rest[name_end]) && lowered_rest[name_end] != '>')
                        ++name_end;
                    // The prefix is ignored here too, and the first matching end tag closes the
                    // element; nesting is not counted.
                    if (local_name(std::string_view(lowered_rest).substr(name_at, name_end - name_at)) == "script") {
                        close = lowered_rest.find('>', name_end);
                        break;
                    }
                }
                // `close` counts from `j`, and lowering changes no lengths, so `j + close + 1` is
                // the byte after the ">". Without a complete end tag, the rest of the markup goes
                // with the element.
                i = close == std::string::npos ? n : j + close + 1;
            }
            continue;
        }
        out.append(start);
        i = j;
    }
    return out;
}

}  // namespace design_core::html
