#include "design-core/import/html_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "design-core/css/value.h"
#include "design-core/html/entities.h"

namespace design_core::import {

namespace {

// Tab, line feed, form feed, carriage return and space (HTML Standard §2.3.3 "ASCII whitespace").
bool is_html_ws(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim_html_ws(std::string_view s) {
    while (!s.empty() && is_html_ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_html_ws(s.back())) s.remove_suffix(1);
    return s;
}

std::string decoded(std::string_view text) {
    return text.find('&') == std::string_view::npos ? std::string(text) : html::decode_entities(text);
}

std::optional<std::string> optional_text(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Whether `word` is one of the pieces of `text` between runs of Unicode white space.
bool has_word(std::string_view text, std::string_view word) {
    std::size_t start = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t next = pos;
        bool at_end = pos == text.size();
        if (at_end || is_css_ws(decode_utf8(text, next))) {
            if (text.substr(start, pos - start) == word) return true;
            if (at_end) return false;
            start = next;
        }
        pos = next;
    }
}

// Elements that never have content (HTML Standard §13.1.2 "void elements", the ones imports meet).
constexpr std::array<std::string_view, 12> VOID_ELEMENTS = {"area", "base", "br",   "col",   "embed", "hr",
                                                            "img",  "input", "meta", "source", "track", "wbr"};

// Start tags that close an open `p` (sorted).
constexpr std::array<std::string_view, 32> CLOSES_P = {
    "address", "article", "aside", "blockquote", "details", "dialog", "div",     "dl",
    "fieldset", "figcaption", "figure", "footer", "form",   "h1",     "h2",      "h3",
    "h4",      "h5",      "h6",    "header",     "hgroup",  "hr",     "main",    "menu",
    "nav",     "ol",      "p",     "pre",        "search",  "section", "table",  "ul"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view name) {
    return std::find(set.begin(), set.end(), name) != set.end();
}

// Whether the start tag `incoming` ends the open element `open` (a reduced form of the implied end tags
// of HTML Standard §13.2.6.4.7).
bool implies_end(std::string_view open, std::string_view incoming) {
    auto any = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), incoming) != names.end();
    };
    if (open == "p") return std::binary_search(CLOSES_P.begin(), CLOSES_P.end(), incoming);
    if (open == "li") return incoming == "li";
    if (open == "dt" || open == "dd") return any({"dt", "dd"});
    if (open == "tr") return any({"tr", "tbody", "thead", "tfoot"});
    if (open == "td" || open == "th") return any({"td", "th", "tr", "tbody", "thead", "tfoot"});
    if (open == "thead" || open == "tbody") return any({"tbody", "tfoot"});
    if (open == "option") return any({"option", "optgroup"});
    return false;
}

// Attribute names seen so far in one tag: a scan while the list is short, a set beyond that, so that a
// tag with very many attributes stays linear.
class SeenNames {
public:
    bool insert(std::string_view name, const std::vector<Attr>& attrs) {
        if (set_.empty()) {
            for (const Attr& a : attrs) {
                if (a.first == name) return false;
            }
            if (attrs.size() < 16) return true;
            for (const Attr& a : attrs) set_.insert(a.first.view());
        }
        return set_.insert(name).second;
    }

private:
    std::unordered_set<std::string_view> set_;
};

}  // namespace

std::optional<std::string_view> HtmlParser::Tag::attr(std::string_view n) const {
    for (const Attr& a : attrs) {
        if (a.first == n) return a.second.view();
    }
    return std::nullopt;
}

HtmlParser HtmlParser::parse(std::string_view html) {
    HtmlParser parser(html);
    // At most two nodes per "<" (an element and the text after it) and the document node: growing the
    // list of nodes by doubling would copy every node several times over, and what is reserved beyond the
    // nodes added is never touched. Their strings and lists take about the input's bytes and a few words a
    // node.
    const std::size_t tags = static_cast<std::size_t>(std::count(html.begin(), html.end(), '<'));
    parser.dom.reserve(2 * tags + 2, html.size() + 12 * tags);
    parser.run();
    parser.input_ = {};
    parser.open_count_.clear();
    parser.scratch_ = Scratch();
    parser.end_name_ = std::string();
    parser.decoded_ = std::string();
    return parser;
}

void HtmlParser::run() {
    const std::size_t n = input_.size();
    // A step adds at most two nodes; nodes take at least one byte each, so only an input of gigabytes
    // could fill the tree, and the rest of it is then left unread.
    while (pos_ < n && dom.size() + 2 <= MAX_DOM_NODES) {
        char c = input_[pos_];
        char next = pos_ + 1 < n ? input_[pos_ + 1] : '\0';
        if (c == '<' && next == '!' && pos_ + 3 < n && input_[pos_ + 2] == '-' && input_[pos_ + 3] == '-') {
            // The search starts at the opener itself, so "<!-->" and "<!--->" are whole comments.
            std::size_t close = input_.find("-->", pos_);
            pos_ = close == std::string_view::npos ? n : close + 3;
        } else if (c == '<' && (next == '!' || next == '?')) {
            std::size_t close = input_.find('>', pos_ + 2);
            pos_ = close == std::string_view::npos ? n : close + 1;
        } else if (c == '<' && next == '/') {
            end_tag();
        } else if (c == '<' && is_ascii_letter(next)) {
            start_tag();
        } else {
            text_run();
        }
    }
}

void HtmlParser::text_run() {
    std::size_t end = input_.find('<', pos_ + 1);
    if (end == std::string_view::npos) end = input_.size();
    std::string_view text = input_.substr(pos_, end - pos_);
    pos_ = end;
    if (text.find('&') == std::string_view::npos) {
        dom.append_text(insertion_parent(), text);
    } else {
        dom.append_text(insertion_parent(), decode(text));
    }
}

const HtmlParser::Tag& HtmlParser::read_tag() {
    const std::size_t n = input_.size();
    auto skip_ws = [&] {
        while (pos_ < n && is_html_ws(input_[pos_])) ++pos_;
    };
    Tag& tag = scratch_.tag;
    tag.attrs.clear();
    tag.self_closing = false;
    Arena& strings = scratch_.strings;
    strings.clear();
    std::size_t start = ++pos_;
    while (pos_ < n && !is_html_ws(input_[pos_]) && input_[pos_] != '/' && input_[pos_] != '>') ++pos_;
    tag.name.assign(input_.substr(start, pos_ - start));
    for (char& c : tag.name) c = fold(c);
    const bool keep_case = std::string_view(tag.name) == "svg";
    SeenNames seen;
    while (pos_ < n && input_[pos_] != '>') {
        char c = input_[pos_];
        if (is_html_ws(c)) {
            ++pos_;
            continue;
        }
        if (c == '/') {
            tag.self_closing = true;
            ++pos_;
            continue;
        }
        start = pos_;
        while (pos_ < n && !is_html_ws(input_[pos_]) && input_[pos_] != '/' && input_[pos_] != '=' &&
               input_[pos_] != '>')
            ++pos_;
        std::string_view raw_name = input_.substr(start, pos_ - start);
        std::string_view value;
        skip_ws();
        if (pos_ < n && input_[pos_] == '=') {
            ++pos_;
            skip_ws();
            if (pos_ < n && (input_[pos_] == '"' || input_[pos_] == '\'')) {
                std::size_t close = input_.find(input_[pos_], pos_ + 1);
                if (close == std::string_view::npos) close = n;
                value = input_.substr(pos_ + 1, close - pos_ - 1);
                pos_ = std::min(close + 1, n);
            } else {
                start = pos_;
                while (pos_ < n && !is_html_ws(input_[pos_]) && input_[pos_] != '>') ++pos_;
                value = input_.substr(start, pos_ - start);
            }
        }
        if (raw_name.empty()) continue;
        Str name = raw_name;
        if (!keep_case && std::any_of(raw_name.begin(), raw_name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            char* lower = strings.allocate(raw_name.size());
            std::transform(raw_name.begin(), raw_name.end(), lower, fold);
            name = std::string_view(lower, raw_name.size());
        }
        if (!seen.insert(name, tag.attrs)) continue;
        tag.attrs.emplace_back(name, value.find('&') == std::string_view::npos
                                         ? Str(value)
                                         : strings.store(decode(value)));
    }
    if (pos_ < n) ++pos_;
    return tag;
}

void HtmlParser::start_tag() {
    const Tag& tag = read_tag();
    // Compared as a view: a length test first, not a call to compare the characters.
    const std::string_view name = tag.name;
    if (name == "link") return link(tag);
    if (name == "style") return style(tag);
    if (name == "svg") return svg(tag);
    if (!tag.self_closing) {
        if (name == "script") {
            std::optional<std::string_view> src = tag.attr("src");
            if (src) script_srcs.emplace_back(*src);
            std::string_view content = raw_text(name);
            if (!src) scripts.emplace_back(content);
            return;
        }
        if (name == "iframe") {
            raw_text(name);
            add(tag);
            return;
        }
        if (name == "noscript" || name == "template") {
            raw_text(name);
            return;
        }
        if (name == "title") {
            title = decoded(trim_ws(raw_text(name)));
            return;
        }
        if (name == "textarea" || name == "xmp") {
            std::string content(raw_text(name));
            if (name == "textarea") content = decoded(content);
            if (!content.empty() && content.front() == '\n') content.erase(0, 1);
            NodeIndex element = add(tag);
            dom.append_text(element, content);
            return;
        }
    }
    close_implied(name);
    bool opens = !tag.self_closing && !contains(VOID_ELEMENTS, name);
    NodeIndex element = add(tag);
    if (opens) open(element);
    // HTML Standard §13.2.6.4.7: a line feed right after a `pre` or `listing` start tag is dropped (a
    // carriage return, alone or before the line feed, is one line break too).
    if (opens && (name == "pre" || name == "listing")) {
        const std::string_view rest = input_.substr(pos_);
        pos_ += rest.starts_with("\r\n") ? 2 : rest.starts_with('\r') || rest.starts_with('\n') ? 1 : 0;
    }
}

void HtmlParser::link(const Tag& tag) {
    std::optional<std::string_view> href = tag.attr("href");
    if (!href || !has_word(ascii_lower(tag.attr("rel").value_or("")), "stylesheet")) return;
    sources.push_back({SheetSource::Link{optional_text(tag.attr("media")), std::string(*href)}});
}

void HtmlParser::style(const Tag& tag) {
    std::string_view content = raw_text("style");
    std::string type = ascii_lower(trim_html_ws(tag.attr("type").value_or("")));
    if (type == "text/tailwindcss") {
        tailwind_styles.emplace_back(content);
        return;
    }
    // The stored form's own base style block is not read back as a sheet, nor are the shader fills'
    // stand-in colours (they are no style of the fills).
    if (tag.attr("data-base") || tag.attr("data-shader-fallbacks")) return;
    if (!type.empty() && type != "text/css") return;
    sources.push_back({SheetSource::Style{optional_text(tag.attr("media")), std::string(content)}});
}

void HtmlParser::svg(const Tag& tag) {
    close_implied(tag.name);
    DNode node;
    Str markup;  // what `node.markup` refers to until the node is appended
    node.markup = markup;
    if (!tag.self_closing) {
        const std::size_t end = svg_end(pos_);
        markup = trim_ws(input_.substr(pos_, end - pos_));
        const std::size_t gt = end < input_.size() ? input_.find('>', end) : std::string_view::npos;
        pos_ = gt == std::string_view::npos ? input_.size() : gt + 1;
    }
    node.tag = tag.name;
    dom.append(insertion_parent(), node, tag.attrs.data(), tag.attrs.size());
}

// The position of the "</svg" that closes the svg whose content starts at `from`, or the input's end.
// Tags are read whole, so that a "<svg" inside an attribute value opens nothing; comments and CDATA
// sections are skipped; a self-closed "<svg/>" is closed where it stands.
std::size_t HtmlParser::svg_end(std::size_t from) const {
    const std::size_t n = input_.size();
    const auto at = [&](std::size_t p, std::string_view literal) { return input_.substr(p, literal.size()) == literal; };
    const auto name_ends = [&](std::size_t p) { return p >= n || is_html_ws(input_[p]) || input_[p] == '/' || input_[p] == '>'; };
    std::size_t depth = 1;
    std::size_t p = from;
    while (true) {
        const std::size_t lt = input_.find('<', p);
        if (lt == std::string_view::npos) return n;
        if (at(lt, "<!--")) {
            const std::size_t close = input_.find("-->", lt + 4);
            if (close == std::string_view::npos) return n;
            p = close + 3;
            continue;
        }
        if (at(lt, "<![CDATA[")) {
            const std::size_t close = input_.find("]]>", lt + 9);
            if (close == std::string_view::npos) return n;
            p = close + 3;
            continue;
        }
        const bool closing = lt + 1 < n && input_[lt + 1] == '/';
        const std::size_t name = lt + (closing ? 2 : 1);
        if (name >= n || !is_ascii_letter(input_[name])) {
            p = lt + 1;
            continue;
        }
        const bool is_svg = name + 3 <= n && fold(input_[name]) == 's' && fold(input_[name + 1]) == 'v' &&
                            fold(input_[name + 2]) == 'g' && name_ends(name + 3);
        if (closing && is_svg && --depth == 0) return lt;
        // The rest of the tag, quoted values read whole.
        std::size_t q = name;
        char quote = 0;
        bool self_closed = false;
        for (; q < n; ++q) {
            const char c = input_[q];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                if (q > 0 && input_[q - 1] == '=') quote = c;
                else if (q > 0 && is_html_ws(input_[q - 1])) {
                    std::size_t back = q - 1;
                    while (back > name && is_html_ws(input_[back])) --back;
                    if (input_[back] == '=') quote = c;
                }
            } else if (c == '>') {
                self_closed = input_[q - 1] == '/';
                break;
            }
        }
        if (q >= n) return n;
        if (!closing && is_svg && !self_closed) ++depth;
        p = q + 1;
    }
}

std::string_view HtmlParser::decode(std::string_view text) {
    decoded_.clear();
    html::append_decoded(decoded_, text);
    return decoded_;
}

std::string_view HtmlParser::raw_text(std::string_view name) {
    std::string needle = "</";
    needle += name;
    std::optional<std::size_t> end = find_ci(needle, pos_);
    std::size_t stop = end.value_or(input_.size());
    std::string_view content = input_.substr(pos_, stop - pos_);
    std::size_t gt = end ? input_.find('>', *end) : std::string_view::npos;
    pos_ = gt == std::string_view::npos ? input_.size() : gt + 1;
    return content;
}

void HtmlParser::end_tag() {
    std::size_t start = pos_ + 2;
    std::size_t close = input_.find('>', start);
    std::size_t stop = close == std::string_view::npos ? input_.size() : close;
    std::string& name = end_name_;
    name.assign(trim_html_ws(input_.substr(start, stop - start)));
    for (char& c : name) c = fold(c);
    pos_ = close == std::string_view::npos ? input_.size() : close + 1;
    auto open = open_count_.find(std::string_view(name));
    if (open != open_count_.end() && open->second > 0) {
        while (dom[stack.back()].tag != name) pop();
        pop();
    } else if (name == "br") {
        DNode br;
        br.tag = "br";
        dom.append(insertion_parent(), br);
    }
}

void HtmlParser::close_implied(std::string_view new_tag) {
    while (stack.size() > 1 && implies_end(dom[stack.back()].tag, new_tag)) pop();
}

// AD-HOC: as Chromium's parser does, with MAX_DOM_DEPTH elements open a new node goes beside the current
// element instead of inside it, so that no content is lost and the tree stays within the document's depth.
NodeIndex HtmlParser::insertion_parent() const {
    NodeIndex current = stack.back();
    if (stack.size() - 1 < MAX_DOM_DEPTH) return current;
    return *dom[current].parent;
}

NodeIndex HtmlParser::add(const Tag& tag) {
    DNode node;
    node.tag = tag.name;
    return dom.append(insertion_parent(), node, tag.attrs.data(), tag.attrs.size());
}

void HtmlParser::open(NodeIndex element) {
    stack.push_back(element);
    auto [it, inserted] = open_count_.try_emplace(dom[element].tag.view(), 0);
    ++it->second;
}

void HtmlParser::pop() {
    auto it = open_count_.find(dom[stack.back()].tag.view());
    --it->second;
    stack.pop_back();
}

std::optional<std::size_t> HtmlParser::find_ci(std::string_view needle, std::size_t from) const {
    if (needle.empty()) return from <= input_.size() ? std::optional(from) : std::nullopt;
    const char first = fold(needle.front());
    const bool letter = first >= 'a' && first <= 'z';
    std::size_t pos = from;
    while (pos + needle.size() <= input_.size()) {
        if (!letter) {
            const void* hit = std::memchr(input_.data() + pos, first, input_.size() - pos);
            if (!hit) return std::nullopt;
            pos = static_cast<std::size_t>(static_cast<const char*>(hit) - input_.data());
            if (pos + needle.size() > input_.size()) return std::nullopt;
        }
        bool match = true;
        for (std::size_t i = 0; i < needle.size() && match; ++i) match = fold(input_[pos + i]) == fold(needle[i]);
        if (match) return pos;
        ++pos;
    }
    return std::nullopt;
}

}  // namespace design_core::import
