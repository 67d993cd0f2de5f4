/*
 * Turns HTML text into `ParsedNode`s in two passes over an intermediate tree. Tokenizer reads the
 * input from left to right, builds `DomNode`s and reports broken markup as an error text.
 * Converter then walks that tree recursively and decides where texts, rich-text spans, inline
 * objects and child nodes begin; it has no error path of its own. Between the two, html and body
 * wrappers give way to their children. Both the choice of an element's content and the grouping of
 * siblings into runs consult spannable, so a change there shifts both.
 */
#include "html_fragment.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "design-core/compute/ua_style.h"

namespace design_core::testing {

namespace {

// A parsed element or text: a text has an empty tag.
struct DomNode {
    std::string tag;
    std::string text;   // for a text, decoded; for svg, the raw inner markup
    Attributes attrs;   // decoded values
    // In document order; an svg has none, since its inside stays unparsed in `text`.
    std::vector<DomNode> children;
};

// These never go on the stack of open elements, so they need no end tag, and writing one, such as
// "</br>", fails the read as unmatched.
bool is_void(std::string_view tag) {
    return tag == "hr" || tag == "br" || tag == "wbr" || tag == "input" || tag == "img" || tag == "meta" ||
           tag == "link";
}

bool is_skipped(std::string_view tag) {
    return tag == "style" || tag == "script" || tag == "title" || tag == "head" || tag == "template";
}

// ASCII white space only: a no-break space, the bytes C2 A0 once decoded, counts as text and is
// not trimmed as indentation.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void append_utf8(std::string& out, std::uint32_t cp) {
    // Zero, surrogates and values past U+10FFFF become U+FFFD, so that a numeric reference cannot
    // put a NUL or invalid UTF-8 into the text.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // For example U+20AC: 0x20AC >> 12 is 2 and gives E2, the middle six bits are 2 and give
        // 82, the low six are 0x2C and give AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A single pass whose output is not read again, so "&amp;lt;" becomes "&lt;" and not "<". Whatever
// is not a known reference stays as written: the "&" is copied and the characters after it follow
// as ordinary text.
std::string decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        std::size_t semi = s.find(';', i);
        // At most nine characters may stand between "&" and ";", enough for "&#1114111;", the
        // highest code point. The limit keeps a plain "&" from pairing with a semicolon far on in
        // the text.
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        std::string_view name = s.substr(i + 1, semi - i - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos" || name == "#39") out += '\'';
        else if (name == "nbsp") out += "\u00A0";
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            // The whole rest must be digits of the base: "&#12x;" stops early and "&#x;" has no
            // digits, so both stay literal.
            if (ec != std::errc() || end != digits.data() + digits.size()) {
                out.push_back('&');
                continue;
            }
            append_utf8(out, cp);
        } else {
            out.push_back('&');
            continue;
        }
        // Goes to the semicolon; the loop's increment then steps past it.
        i = semi;
    }
    return out;
}

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through untouched.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

class Tokenizer {
  public:
    explicit Tokenizer(std::string_view html) : html_(html) {}

    Result<std::vector<DomNode>, std::string> run() {
        // The stack owns the elements still open, innermost last. An element is moved into its
        // parent's children only at its end tag, so a parent holds finished children alone.
        std::vector<DomNode> stack(1);  // the fragment's own root holds the top-level nodes
        while (pos_ < html_.size()) {
            if (html_[pos_] != '<') {
                std::size_t next = std::min(html_.find('<', pos_), html_.size());
                stack.back().children.push_back(DomNode{{}, decode(html_.substr(pos_, next - pos_)), {}, {}});
                pos_ = next;
            } else if (html_.compare(pos_, 4, "<!--") == 0) {
                // Comments are tested before other "<!" forms, because a ">" inside a comment must
                // not end it. A comment also splits the text around it into two text nodes, which
                // the converter joins again.
                std::size_t end = html_.find("-->", pos_ + 4);
                if (end == std::string_view::npos) return err(std::string("unclosed comment"));
                pos_ = end + 3;
            } else if (html_.compare(pos_, 2, "<!") == 0 || html_.compare(pos_, 2, "<?") == 0) {
                std::size_t end = html_.find('>', pos_);
                if (end == std::string_view::npos) return err(std::string("unclosed declaration"));
                pos_ = end + 1;
            } else if (html_.compare(pos_, 2, "</") == 0) {
                std::size_t end = html_.find('>', pos_);
                if (end == std::string_view::npos) return err(std::string("unclosed end tag"));
                std::string tag = lower(trim(html_.substr(pos_ + 2, end - pos_ - 2)));
                pos_ = end + 1;
                // An end tag must close the innermost open element: "<b><i></b>" fails here and is
                // not repaired. A size below 2 means that only the root is left, whose empty tag
                // "</>" would otherwise match.
                if (stack.size() < 2 || stack.back().tag != tag) return err("unexpected </" + tag + ">");
                DomNode done = std::move(stack.back());
                stack.pop_back();
                stack.back().children.push_back(std::move(done));
            } else {
                DomNode el;
                bool self_closing = false;
                if (auto e = start_tag(el, self_closing); !e.empty()) return err(std::move(e));
                if (el.tag.empty()) {
                    // A "<" that starts no tag becomes a text of its own, so "a < b" gives the
                    // three texts "a ", "<" and " b". start_tag has already moved past it, which
                    // keeps the loop advancing.
                    stack.back().children.push_back(DomNode{{}, "<", {}, {}});
                    continue;
                }
                if (el.tag == "svg" || is_skipped(el.tag)) {
                    std::string close = "</" + el.tag;
                    std::size_t end = find_close(el.tag);
                    if (end == std::string_view::npos) return err("unclosed <" + el.tag + ">");
                    if (el.tag == "svg") {
                        // start_tag left `pos_` just after the ">" of the start tag and `end` is
                        // the "<" of the end tag, so this is the inner markup without either tag,
                        // its references undecoded.
                        el.text = std::string(html_.substr(pos_, end - pos_));
                        stack.back().children.push_back(std::move(el));
                    }
                    pos_ = html_.find('>', end) + 1;
                } else if (is_void(el.tag) || self_closing) {
                    stack.back().children.push_back(std::move(el));
                } else {
                    // The root takes one place on the stack, so exactly MAX_FRAGMENT_DEPTH
                    // elements can be open at once. This also bounds the recursion of spannable,
                    // Converter and unwrap over the finished tree.
                    if (stack.size() > MAX_FRAGMENT_DEPTH) return err(std::string("elements nest too deep"));
                    stack.push_back(std::move(el));
                }
            }
        }
        if (stack.size() > 1) return err("unclosed <" + stack.back().tag + ">");
        return std::move(stack.front().children);
    }

  private:
    static std::string_view trim(std::string_view s) {
        while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
        while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
        return s;
    }

    // The start of the matching end tag of a raw element (nested elements of its name counted).
    std::size_t find_close(const std::string& tag) {
        // The element itself is already open, hence 1. For the rest "<svg></svg></svg>" the depth
        // goes 2, 1, 0, and the second end tag is the one returned.
        std::size_t depth = 1;
        std::size_t at = pos_;
        while (true) {
            std::size_t lt = html_.find('<', at);
            if (lt == std::string_view::npos) return lt;
            std::string_view rest = html_.substr(lt);
            if (rest.size() > tag.size() + 1 && rest[1] == '/' && lower(rest.substr(2, tag.size())) == tag) {
                if (--depth == 0) return lt;
            } else if (rest.size() > tag.size() && lower(rest.substr(1, tag.size())) == tag) {
                ++depth;
            }
            at = lt + 1;
        }
    }

    // Reads "<name attrs>" at `pos_`; an empty tag when "<" starts no tag. Returns an error text.
    std::string start_tag(DomNode& el, bool& self_closing) {
        std::size_t i = pos_ + 1;
        std::size_t name_start = i;
        while (i < html_.size() && !is_space(html_[i]) && html_[i] != '>' && html_[i] != '/') ++i;
        el.tag = lower(html_.substr(name_start, i - name_start));
        // The cast matters: isalpha is undefined for a negative char, which a UTF-8 byte can be.
        if (el.tag.empty() || !std::isalpha(static_cast<unsigned char>(el.tag[0]))) {
            el.tag.clear();
            pos_ += 1;
            return {};
        }
        while (true) {
            while (i < html_.size() && is_space(html_[i])) ++i;
            // Input that ends anywhere inside a tag comes back to this test, including after an
            // unquoted value or a bare name, so the branches below need no check of their own.
            if (i >= html_.size()) return "unclosed <" + el.tag + ">";
            if (html_[i] == '>') {
                pos_ = i + 1;
                return {};
            }
            if (html_[i] == '/') {
                self_closing = true;
                ++i;
                continue;
            }
            std::size_t n = i;
            while (i < html_.size() && !is_space(html_[i]) && html_[i] != '=' && html_[i] != '>' && html_[i] != '/') {
                ++i;
            }
            std::string name = lower(html_.substr(n, i - n));
            // An attribute without "=" is kept with an empty value. That is enough for `selected`
            // and `data-inline`, which are looked up by presence alone.
            std::string value;
            while (i < html_.size() && is_space(html_[i])) ++i;
            if (i < html_.size() && html_[i] == '=') {
                ++i;
                while (i < html_.size() && is_space(html_[i])) ++i;
                if (i < html_.size() && (html_[i] == '"' || html_[i] == '\'')) {
                    char q = html_[i];
                    std::size_t end = html_.find(q, i + 1);
                    if (end == std::string_view::npos) return "unclosed attribute value in <" + el.tag + ">";
                    value = decode(html_.substr(i + 1, end - i - 1));
                    i = end + 1;
                } else {
                    // A "/" belongs to an unquoted value, so src=/a/b.png is not cut at its
                    // slashes.
                    std::size_t v = i;
                    while (i < html_.size() && !is_space(html_[i]) && html_[i] != '>') ++i;
                    value = decode(html_.substr(v, i - v));
                }
            }
            el.attrs.emplace_back(std::move(name), std::move(value));
        }
    }

    // A view of the caller's text, which must outlive the tokenizer; the `DomNode`s own copies and
    // do not depend on it.
    std::string_view html_;
    // The next character to read. start_tag moves it past the tag, or past a lone "<", while
    // find_close starts from it and leaves it in place.
    std::size_t pos_ = 0;
};

// Null means absent, which differs from present but empty. The pointer leads into `n` and holds
// only while its attributes stay unchanged.
const std::string* attr(const DomNode& n, std::string_view name) {
    for (const auto& [k, v] : n.attrs) {
        if (k == name) return &v;
    }
    return nullptr;
}

bool has_text(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return !is_space(c); });
}

// An element that a text can hold as a rich-text span: inline or inline-block, not an inline object,
// and holding only text, line breaks and such spans.
bool spannable(const DomNode& n) {
    if (n.tag.empty() || n.tag == "br") return true;
    if (attr(n, "data-inline") || n.tag == "img" || n.tag == "svg" || n.tag == "input" || n.tag == "select") return false;
    Style style = Style::parse(attr(n, "style") ? *attr(n, "style") : std::string());
    // A display in the element's own style comes before the default of its tag: a span with
    // display:block ends a run of text, and a div with display:inline can join one. With neither
    // known, the element is not spannable.
    const Display* d = style.display() ? style.display() : ua_style(n.tag).display();
    if (!d || (*d != Display::Inline && *d != Display::InlineBlock)) return false;
    // One unsuitable descendant at any depth rules out the whole element.
    return std::all_of(n.children.begin(), n.children.end(), spannable);
}

class Converter {
  public:
    ParsedNode element(const DomNode& n) {
        ParsedNode out;
        out.tag = n.tag;
        for (const auto& [k, v] : n.attrs) {
            if (k == "style") out.style = Style::parse(v);
            else if (k == "data-name") out.name = v;
            else if (k == "data-inline") continue;
            else if (k == "src" && n.tag == "img") continue;
            else out.attributes.emplace_back(k, v);
        }
        if (n.tag == "img") {
            const std::string* src = attr(n, "src");
            out.content.payload = ParsedContent::Image{src ? *src : std::string()};
            return out;
        }
        if (n.tag == "svg") {
            out.content.payload = ParsedContent::Vector{n.text};
            return out;
        }
        if (n.tag == "select") {
            // A drop-down box shows the text of its chosen option: the first with `selected`, else the first.
            const DomNode* chosen = nullptr;
            for (const DomNode& c : n.children) {
                if (c.tag != "option") continue;
                // The first option is taken provisionally and a selected one replaces it. With A,
                // B selected and C selected, A is taken, B replaces it and the loop ends before C.
                // Only direct `option` children count.
                if (chosen == nullptr || attr(c, "selected")) chosen = &c;
                if (attr(c, "selected")) break;
            }
            std::string text;
            if (chosen != nullptr)
                for (const DomNode& c : chosen->children)
                    if (c.tag.empty()) text += c.text;
            const auto first = text.find_first_not_of(" \t\n\r\f"), last = text.find_last_not_of(" \t\n\r\f");
            out.content.payload =
                ParsedContent::Text{first == std::string::npos ? std::string() : text.substr(first, last - first + 1)};
            return out;
        }
        bool elements = std::any_of(n.children.begin(), n.children.end(),
                                    [](const DomNode& c) { return !c.tag.empty() && c.tag != "br"; });
        bool direct_text = std::any_of(n.children.begin(), n.children.end(),
                                       [](const DomNode& c) { return c.tag.empty() && has_text(c.text); });
        // White space with a line feed between tags is taken for indentation, a sign that the
        // children are separate nodes and not one sentence.
        bool pretty = std::any_of(n.children.begin(), n.children.end(), [](const DomNode& c) {
            return c.tag.empty() && c.text.find('\n') != std::string::npos && !has_text(c.text);
        });
        // Without element children, any text or `br` will do. Otherwise all children must be
        // spannable, and there must be words directly inside or no indentation. "<p><b>a</b>
        // <i>b</i></p>" is a text; with a line feed in place of the space it has children instead,
        // here one bare text node with two spans.
        bool text_bearing = !elements ? !n.children.empty()
                                      : std::all_of(n.children.begin(), n.children.end(), spannable) &&
                                            (direct_text || !pretty);
        if (text_bearing) {
            ParsedContent::Text text;
            std::vector<ParsedNode> objects;
            // `objects` stays empty here: each child is spannable, and spannable refuses inline
            // objects at any depth. The text keeps its outer white space, unlike in text_run.
            gather(n.children, text.text, out.spans, objects);
            // An element that yields no characters falls through and gets a list of children
            // instead of an empty text.
            if (!text.text.empty()) {
                out.content.payload = std::move(text);
                return out;
            }
        }
        out.content.payload = ParsedContent::Children{children(n.children)};
        return out;
    }

    // Collects neighbouring texts, spannable elements and inline objects in `run` until another
    // element interrupts. The run is flushed before that element is added, and once more at the
    // end, so the output keeps document order.
    std::vector<ParsedNode> children(const std::vector<DomNode>& items) {
        std::vector<ParsedNode> out;
        std::vector<DomNode> run;
        auto flush = [&] {
            // A run needs words or a spannable element other than `br` to become a text node.
            // Failing that, its white space and breaks are dropped and its inline objects come out
            // as ordinary elements.
            bool words = std::any_of(run.begin(), run.end(), [](const DomNode& c) {
                return c.tag.empty() ? has_text(c.text) : spannable(c) && c.tag != "br";
            });
            if (words) {
                text_run(run, out);
            } else {
                for (const DomNode& c : run) {
                    if (!c.tag.empty() && c.tag != "br") out.push_back(element(c));
                }
            }
            run.clear();
        };
        for (const DomNode& c : items) {
            if (c.tag.empty() || attr(c, "data-inline") || spannable(c)) {
                run.push_back(c);
            } else {
                flush();
                out.push_back(element(c));
            }
        }
        flush();
        return out;
    }

  private:
    // A bare text node followed by its inline objects; the indentation around the run is dropped.
    void text_run(const std::vector<DomNode>& run, std::vector<ParsedNode>& out) {
        ParsedNode text_node;
        std::string text;
        std::vector<ParsedNode> objects;
        gather(run, text, text_node.spans, objects);
        // For "\n  Hi <b>you</b>\n" the gathered text has 10 bytes, `lead` is 3 and `end` is 9.
        // The span 6 to 9 moves to 3 to 6 in "Hi you".
        std::size_t lead = 0;
        while (lead < text.size() && is_space(text[lead])) ++lead;
        std::size_t end = text.size();
        while (end > lead && is_space(text[end - 1])) --end;
        for (Span& s : text_node.spans) {
            s.start = std::clamp(s.start, lead, end) - lead;
            s.end = std::clamp(s.end, lead, end) - lead;
        }
        // A span that lay wholly in the trimmed white space has been clamped to nothing and goes.
        std::erase_if(text_node.spans, [](const Span& s) { return s.start >= s.end; });
        text_node.content.payload = ParsedContent::Text{text.substr(lead, end - lead)};
        out.push_back(std::move(text_node));
        for (ParsedNode& o : objects) out.push_back(std::move(o));
    }

    // Appends to `text` in document order while recording spans as byte offsets into it, an outer
    // span before those inside it. Inline objects leave U+FFFC in the text, and their converted
    // nodes go to `objects` in the same order.
    void gather(const std::vector<DomNode>& items, std::string& text, std::vector<Span>& spans,
                std::vector<ParsedNode>& objects) {
        for (const DomNode& c : items) {
            if (c.tag.empty()) {
                text += c.text;
            } else if (c.tag == "br") {
                text += '\n';
            } else if (attr(c, "data-inline") || !spannable(c)) {
                text += "\uFFFC";
                objects.push_back(element(c));
            } else {
                // An index and not a reference, because the recursive call can grow `spans` and
                // move its elements.
                std::size_t index = spans.size();
                Span span;
                span.tag = c.tag;
                for (const auto& [k, v] : c.attrs) {
                    if (k == "style") span.style = Style::parse(v);
                    else span.attributes.emplace_back(k, v);
                }
                span.start = text.size();
                spans.push_back(std::move(span));
                gather(c.children, text, spans, objects);
                spans[index].end = text.size();
                // A span without text is removed. Any spans nested in it were empty too and are
                // already gone, so it is the last one and no other index shifts.
                if (spans[index].start >= spans[index].end) spans.erase(spans.begin() + static_cast<long>(index));
            }
        }
    }
};

// Wrappers a fragment may come in: their children stand in their place.
void unwrap(std::vector<DomNode>& nodes) {
    std::vector<DomNode> out;
    for (DomNode& n : nodes) {
        if (n.tag == "html" || n.tag == "body") {
            unwrap(n.children);
            for (DomNode& c : n.children) out.push_back(std::move(c));
        } else {
            out.push_back(std::move(n));
        }
    }
    nodes = std::move(out);
}

}  // namespace

Result<std::vector<ParsedNode>, std::string> read_html_fragment(std::string_view html) {
    auto dom = Tokenizer(html).run();
    if (!dom) return err(std::move(dom).error());
    std::vector<DomNode> nodes = std::move(dom).value();
    // Done before the conversion, so that text on either side of a wrapper's edge can fall into
    // the same run.
    unwrap(nodes);
    return Converter().children(nodes);
}

}  // namespace design_core::testing
