#include "design-core/html/writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "design-core/compute/text_extras.h"
#include "design-core/compute/ua_style.h"
#include "design-core/css/value.h"
#include "design-core/document/parsed_node.h"
#include "design-core/html/script_free.h"
#include "design-core/html/shader_runtime.h"
#include "design-core/html/vector_markup.h"
#include "design-core/import/options.h"
#include "design-core/import/property_defaults.h"
#include "design-core/import/text_run.h"

namespace design_core::html {

namespace {

constexpr std::string_view BASE_SHEET =
    "*,::before,::after{box-sizing:border-box;margin:0;padding:0;border:0 solid}html{line-height:normal;"
    "-webkit-text-size-adjust:100%;-webkit-font-smoothing:antialiased;text-rendering:optimizeLegibility}"
    "body{margin:0}h1,h2,h3,h4,h5,h6{font-size:inherit;font-weight:inherit}b,strong{font-weight:700}"
    "i,em{font-style:italic}small{font-size:80%}code,kbd,samp,pre{font-family:ui-monospace,SFMono-Regular,"
    "Menlo,monospace;font-size:1em}pre{white-space:pre}a{color:inherit;text-decoration:inherit}"
    "button,input,select,textarea{font:inherit;color:inherit;letter-spacing:inherit;background-color:"
    "transparent}button{text-align:center}img,svg,video,canvas{display:block}ul,ol{list-style:none}"
    "hr{height:0;color:inherit;border-top-width:1px}table{border-collapse:collapse}";
static_assert(BASE_SHEET.size() == 752);

// Every artboard is a block formatting context and the containing block of what it positions; with
// several artboards their own inline position places each on the page.
constexpr std::string_view ARTBOARD_RULE = "body>[data-canvas-x]{display:flow-root;position:relative}";

constexpr std::string_view OBJECT_REPLACEMENT = "\xEF\xBF\xBC";

bool is_void(std::string_view tag) { return tag == "hr" || tag == "br" || tag == "wbr" || tag == "input"; }

// HTML Standard §13.1.2.3: a name holding white space, a quote, ">", "/", "=" or a control character
// would end the attribute or the tag early, so such an attribute is not written.
bool writable_name(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '>' || c == '/' || c == '=' || c == '<') return false;
    }
    return true;
}

void write_attr(std::string& out, std::string_view name, std::string_view value, bool bare_when_empty) {
    if (!writable_name(name)) return;
    out.push_back(' ');
    out.append(name);
    if (value.empty() && bare_when_empty) return;
    out.append("=\"").append(escape_attr(value)).push_back('"');
}

void append_escaped(std::string& out, std::string_view text, bool attribute) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view replacement;
        const char c = text[i];
        if (c == '&') {
            replacement = "&amp;";
        } else if (c == '<') {
            replacement = "&lt;";
        } else if (c == '>') {
            replacement = "&gt;";
        } else if (c == '"' && attribute) {
            replacement = "&quot;";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            replacement = "&nbsp;";
        } else {
            continue;
        }
        out.append(text.substr(from, i - from)).append(replacement);
        from = i + (c == '\xC2' ? 2 : 1);
        if (c == '\xC2') ++i;
    }
    out.append(text.substr(from));
}

// Whether the node's white space is kept as written: its own white-space, else its nearest ancestor's.
bool preserves(const Node& node, const Document& doc) {
    if (node.tag == "pre") return true;
    const Node* at = &node;
    while (at) {
        if (const WhiteSpace* ws = at->style.white_space()) {
            return *ws == WhiteSpace::Pre || *ws == WhiteSpace::PreWrap || *ws == WhiteSpace::PreLine ||
                   *ws == WhiteSpace::BreakSpaces;
        }
        at = at->parent ? doc.get(*at->parent) : nullptr;
    }
    return false;
}

void append_run(std::string& out, std::string_view run, bool preserve) {
    if (preserve) {
        append_escaped(out, run, false);
        return;
    }
    std::string escaped;
    append_escaped(escaped, run, false);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == ' ' && i + 1 < escaped.size() && escaped[i + 1] == ' ') {
            out.append(" &nbsp;");
            ++i;
        } else if (escaped[i] == '\n') {
            out.append("<br>");
        } else {
            out.push_back(escaped[i]);
        }
    }
}

void span_start(std::string& out, const Span& span) {
    out.push_back('<');
    out.append(span.tag);
    if (const Display* d = span.style.display(); d && *d != Display::Inline) out.append(" data-inline");
    for (const auto& [name, value] : span.attributes)
        if (!bears_script(span.tag, name, value)) write_attr(out, name, value, false);
    const std::string css = span.style.to_css();
    if (!css.empty()) write_attr(out, "style", css, false);
    out.push_back('>');
}

void span_end(std::string& out, const Span& span) { out.append("</").append(span.tag).push_back('>'); }

void rich_text_into(std::string& out, std::string_view text, const Node& node, bool preserve) {
    if (node.spans.empty()) {
        append_run(out, text, preserve);
        return;
    }
    // The usable spans, an enclosing span before those it holds.
    std::vector<const Span*> spans;
    for (const Span& s : node.spans) {
        if (s.start < s.end && s.end <= text.size()) spans.push_back(&s);
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span* a, const Span* b) {
        return a->start != b->start ? a->start < b->start : a->end > b->end;
    });
    // Boundaries.
    std::vector<std::size_t> bounds{0, text.size()};
    for (const Span* s : spans) {
        bounds.push_back(s->start);
        bounds.push_back(s->end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    // Segments, with the spans open over each; a span that ends inside an outer one closes the
    // spans above it, which open again after it.
    std::vector<const Span*> stack;
    std::size_t next = 0;
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
        const std::size_t t = bounds[b];
        auto lowest = std::find_if(stack.begin(), stack.end(), [&](const Span* s) { return s->end <= t; });
        if (lowest != stack.end()) {
            std::vector<const Span*> reopen;
            for (auto it = lowest; it != stack.end(); ++it) {
                if ((*it)->end > t) reopen.push_back(*it);
            }
            // From the top of the stack down to and including the lowest ended entry.
            for (auto it = stack.rbegin(); it != std::make_reverse_iterator(lowest); ++it) span_end(out, **it);
            stack.erase(lowest, stack.end());
            for (const Span* s : reopen) {
                span_start(out, *s);
                stack.push_back(s);
            }
        }
        while (next < spans.size() && spans[next]->start == t) {
            span_start(out, *spans[next]);
            stack.push_back(spans[next++]);
        }
        append_run(out, text.substr(t, bounds[b + 1] - t), preserve);
    }
    // The spans still open close, innermost first.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) span_end(out, **it);
}

const Display* display_of(const Style& style, std::string_view tag) {
    return style.display() ? style.display() : ua_style(tag).display();
}

bool inline_level(const Node& node) { return inline_level_display(node.style, node.tag); }

// An inline element that is a layer of its own, where reading would join it to the text around it:
// not an artboard, not an inline object, its parent no flex or grid container (whose children are all
// items), itself no replaced element (which never joins a run).
bool needs_layer_marker(const Document& doc, const Node& node, const Attributes& extra_attributes) {
    if (!node.parent || node.tag.empty() || node.content.image_src()) return false;
    if (std::get_if<Content::Svg>(&node.content.payload)) return false;
    if (import::is_replaced(node.tag)) return false;
    for (const auto& [name, value] : extra_attributes) {
        if (name == "data-inline") return false;
    }
    const Display* own = display_of(node.style, node.tag);
    if (!own || (*own != Display::Inline && *own != Display::Contents)) return false;
    const Node* parent = doc.get(*node.parent);
    const Display* around = parent ? display_of(parent->style, parent->tag) : nullptr;
    return !(around && (*around == Display::Flex || *around == Display::Grid || *around == Display::InlineFlex ||
                        *around == Display::InlineGrid));
}

bool contains_ci(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (ascii_iequals(text.substr(i, needle.size()), needle)) return true;
    }
    return false;
}

// The text of a raw-text element as the import reads it back byte for byte: a `textarea`'s escaped
// (its text is decoded), an `xmp`'s as it is (its text is not); one more leading line feed for the one
// that reading drops (HTML Standard §13.2.6.4.7).
void raw_text(std::string& out, const Node& node, const std::string& text) {
    if (text.starts_with('\n')) out.push_back('\n');
    if (node.tag == "textarea") {
        append_escaped(out, text, false);
    } else {
        out.append(text);
    }
}

std::optional<std::string_view> first_attr(const Node& node, std::string_view name) { return node.attr(name); }

// The import reads an element whose content is all text as a text element. A frame that holds only bare
// text runs says so, and keeps its layers when it is read back.
bool holds_only_text_layers(const Document& doc, const Node& node) {
    const std::vector<NodeId>* children = node.content.child_ids();
    if (!children || children->empty()) return false;
    return std::all_of(children->begin(), children->end(), [&](NodeId id) {
        const Node* child = doc.get(id);
        return child && child->tag.empty() && child->content.text_value();
    });
}

// css-overflow-4 §5.2: browsers clamp lines only in a legacy vertical -webkit-box. A clamped text without
// a display of its own is written in one; the import leaves that box out again.
bool needs_clamp_box(const Style& style) {
    if (style.display() || style.extra_value("display")) return false;
    return line_clamp_of(style).has_value();
}

Style clamp_box() {
    Style box;
    box.set("display", "-webkit-box");
    box.set("-webkit-box-orient", "vertical");
    return box;
}

}  // namespace

std::string escape_text(std::string_view text) {
    std::string out;
    append_escaped(out, text, false);
    return out;
}

std::string escape_attr(std::string_view text) {
    std::string out;
    append_escaped(out, text, true);
    return out;
}

std::string text_html(std::string_view run, const Node& node, const Document& doc) {
    std::string out;
    append_run(out, run, preserves(node, doc));
    return out;
}

std::string rich_text_html(std::string_view text, const Node& node, const Document& doc) {
    std::string out;
    rich_text_into(out, text, node, preserves(node, doc));
    return out;
}

std::vector<NodeId> inline_objects(const Document& doc, NodeId id) {
    std::vector<NodeId> out;
    const Node* node = doc.get(id);
    const std::string* text = node ? node->content.text_value() : nullptr;
    if (!text || !node->parent) return out;
    std::size_t k = 0;
    for (std::size_t at = text->find(OBJECT_REPLACEMENT); at != std::string::npos;
         at = text->find(OBJECT_REPLACEMENT, at + OBJECT_REPLACEMENT.size()))
        ++k;
    const Node* parent = doc.get(*node->parent);
    const std::vector<NodeId>* siblings = parent ? parent->content.child_ids() : nullptr;
    if (k == 0 || !siblings) return out;
    auto it = std::find(siblings->begin(), siblings->end(), id);
    if (it == siblings->end()) return out;
    for (++it; it != siblings->end() && out.size() < k; ++it) {
        const Node* sibling = doc.get(*it);
        if (!sibling || sibling->tag.empty() || !inline_level(*sibling)) break;
        out.push_back(*it);
    }
    return out;
}

bool inline_level_display(const Style& style, std::string_view tag) {
    const Display* d = display_of(style, tag);
    return d && (*d == Display::Inline || *d == Display::InlineBlock || *d == Display::InlineFlex ||
                 *d == Display::InlineGrid);
}

namespace {

// The rich text of a text node, tagged or bare, with each of its inline objects written in place of
// its placeholder, on one line.
void run_with_objects(const Document& doc, NodeId id, const Node& node, const std::string& text, HtmlFlags flags,
                      std::string& out) {
    std::string run;
    rich_text_into(run, text, node, preserves(node, doc));
    HtmlFlags inline_flags = flags;
    inline_flags.pretty = false;
    const Attributes marker{{"data-inline", ""}};
    std::size_t from = 0;
    for (NodeId object : inline_objects(doc, id)) {
        const std::size_t at = run.find(OBJECT_REPLACEMENT, from);
        if (at == std::string::npos) break;
        std::string html;
        write_node(doc, object, inline_flags, 0, nullptr, marker, html);
        run.replace(at, OBJECT_REPLACEMENT.size(), html);
        from = at + html.size();  // an object's own text may hold U+FFFC of its own
    }
    out.append(run);
}

}  // namespace

void write_node(const Document& doc, NodeId id, HtmlFlags flags, std::size_t depth, const Style* extra_style,
                const Attributes& extra_attributes, std::string& out) {
    // A missing node writes nothing, nor a hidden one when hidden layers are skipped.
    const Node* node = doc.get(id);
    if (!node || (node->hidden && flags.skip_hidden)) return;
    const std::string indent = flags.pretty ? std::string(2 * depth, ' ') : std::string();
    const std::string_view newline = flags.pretty ? "\n" : "";

    // A bare text run, its inline objects at their placeholders.
    if (node->tag.empty()) {
        const std::string* text = node->content.text_value();
        if (!text) return;
        out.append(indent);
        run_with_objects(doc, id, *node, *text, flags, out);
        out.append(newline);
        return;
    }

    // The start tag and its attributes.
    const std::string* text = node->content.text_value();
    const bool raw = text && (node->tag == "textarea" || node->tag == "xmp");
    // An xmp cannot hold its own end tag: such a text goes into an attribute that the import reads back.
    const bool text_attribute = raw && node->tag == "xmp" && contains_ci(*text, "</xmp");
    // Nor does a text of white space only read back from the content, which collapses: it goes into the
    // same attribute, and the content stays for a browser to show.
    const bool blank_text = text && !raw && !text->empty() && node->tag != "input" && node->tag != "select" &&
                            import::trim_white_space(*text).empty();
    out.append(indent).append("<").append(node->tag);
    if (flags.ids) write_attr(out, "data-id", id.to_string(), true);
    if (node->name) write_attr(out, "data-name", *node->name, false);
    if (node->hidden && !flags.skip_hidden) write_attr(out, "data-hidden", "", true);
    if (node->locked) write_attr(out, "data-locked", "", true);
    for (const auto& [name, value] : extra_attributes) write_attr(out, name, value, true);
    if (const std::string* src = node->content.image_src(); src && !bears_script(node->tag, "src", *src))
        write_attr(out, "src", *src, false);

    // The value an input shows.
    const bool input_text = node->tag == "input" && text;
    const std::optional<std::string_view> type = first_attr(*node, "type");
    const bool has_value_attr = first_attr(*node, "value").has_value();
    if (input_text && !has_value_attr) {
        const auto placeholder = first_attr(*node, "placeholder");
        const bool is_placeholder = placeholder && *placeholder == *text;
        const bool button = type && (*type == "reset" || *type == "submit" || *type == "button");
        const bool password = type && *type == "password";
        if (!is_placeholder && !password && !(button && text->empty())) write_attr(out, "value", *text, false);
    }
    const bool svg = node->tag == "svg";
    const bool select_options = node->tag == "select" && text;  // written as the options themselves
    const auto written_before = [&](std::string_view name) {
        return std::any_of(extra_attributes.begin(), extra_attributes.end(), [&](const auto& a) { return a.first == name; });
    };
    for (const auto& [name, value] : node->attributes) {
        // The caller's attribute stands for the node's own of the same name: a root's kept
        // data-canvas-x would otherwise follow the page writer's and come back beside it.
        if (written_before(name)) continue;
        if (select_options && name == import::OPTIONS_ATTRIBUTE) continue;
        // A design file made elsewhere may hold what the import leaves out: it is not written either.
        if (bears_script(node->tag, name, value)) continue;
        if (input_text && name == "value" && !(type && *type == "password")) {
            write_attr(out, name, *text, true);
            continue;
        }
        write_attr(out, name, value, !svg);
    }
    if (text_attribute || blank_text) write_attr(out, "data-text", *text, false);
    if (holds_only_text_layers(doc, *node)) write_attr(out, FRAME_ATTRIBUTE, "", true);
    if (needs_layer_marker(doc, *node, extra_attributes)) write_attr(out, LAYER_ATTRIBUTE, "", true);
    std::string css;
    const bool clamped = needs_clamp_box(node->style);
    if (extra_style || clamped) {
        Style merged = node->style;
        if (clamped) merged.merge(clamp_box());
        if (extra_style) merged.merge(*extra_style);
        css = merged.to_css();
    } else {
        css = node->style.to_css();
    }
    if (!css.empty()) write_attr(out, "style", css, false);
    out.push_back('>');

    // Void elements and images end here.
    if (is_void(node->tag) || node->content.image_src()) {
        out.append(newline);
        return;
    }
    // Content.
    if (const std::vector<NodeId>* children = node->content.child_ids()) {
        if (!children->empty()) {
            out.append(newline);
            std::unordered_set<NodeId> objects;
            for (NodeId child : *children) {
                for (NodeId object : inline_objects(doc, child)) objects.insert(object);
            }
            for (NodeId child : *children) {
                if (!objects.count(child)) write_node(doc, child, flags, depth + 1, nullptr, {}, out);
            }
            out.append(indent);
        }
    } else if (text) {
        if (text_attribute) {
            // the text is in data-text
        } else if (raw) {
            raw_text(out, *node, *text);
        } else if (node->tag == "select") {
            // A select shows the text of its chosen option, which reads back only from an option: its
            // options as the import kept them, else that one option.
            if (const auto options = node->attr(import::OPTIONS_ATTRIBUTE)) {
                out.append(import::options_markup(*options));
            } else {
                out.append("<option selected>");
                append_escaped(out, *text, false);
                out.append("</option>");
            }
        } else {
            // Reading drops one line feed right after <pre> (HTML Standard §13.2.6.4.7).
            if ((node->tag == "pre" || node->tag == "listing") && text->starts_with('\n')) out.push_back('\n');
            run_with_objects(doc, id, *node, *text, flags, out);
        }
    } else if (const auto* svg_content = std::get_if<Content::Svg>(&node->content.payload)) {
        out.append(script_free_markup(vector_markup(svg_content->markup)));
    }
    // The end tag.
    out.append("</").append(node->tag).append(">").append(newline);
}

std::string_view base_sheet() { return BASE_SHEET; }

std::string page_html(const Document& doc, std::string_view font_family, std::string_view title,
                      std::string_view body_open, std::string_view body) {
    std::string out;
    out.reserve(body.size() + 2048);
    out.append("<!doctype html>\n<html");
    // The root's font size, the basis of rem, when the design has one of its own.
    if (doc.root_font_size() != 16) out.append(" style=\"font-size: ").append(fmt_num(doc.root_font_size())).append("px\"");
    out.append(">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" "
               "content=\"width=device-width, initial-scale=1\">\n<title>");
    append_escaped(out, title, false);
    out.append("</title>\n<style data-base>").append(BASE_SHEET);
    out.append("[data-hidden]{display:none!important}").append(ARTBOARD_RULE).append("html{font-family:").append(font_family);
    const Color canvas = doc.canvas_color().value_or(Color{242.0f / 255, 242.0f / 255, 242.0f / 255, 1.0f});
    out.append("}body{background:").append(canvas.to_css()).append("}</style>\n");
    if (!doc.theme().tokens.empty()) out.append("<style>\n").append(doc.theme().to_css()).append("\n</style>\n");
    out.append("</head>\n").append(body_open).append(body);
    const ShaderRuntime& shaders = shader_runtime();
    out.append(shaders.fallbacks(body));
    out.append(shaders.runtime(shaders.used(body)));
    out.append("</body>\n</html>\n");
    return out;
}

std::string document_to_html(const Document& doc, const std::vector<NodeId>& roots, std::string_view font_family,
                             std::string_view title, bool ids) {
    // The roots asked for, or every root of every page, then marked with their pages.
    const bool all = roots.empty();
    const std::vector<NodeId> taken = all ? doc.all_roots() : roots;
    const bool pages = all && doc.pages().size() >= 2;
    // The top left corner of the roots.
    const auto position = [&](NodeId id) {
        auto it = doc.positions().find(id);
        return it == doc.positions().end() ? Point{0, 0} : it->second;
    };
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    for (NodeId id : taken) {
        min_x = std::fmin(min_x, position(id).x);
        min_y = std::fmin(min_y, position(id).y);
    }
    if (!std::isfinite(min_x)) min_x = 0;
    if (!std::isfinite(min_y)) min_y = 0;
    // Each root, placed on the page as on the canvas.
    std::string body;
    HtmlFlags flags{true, ids, false};
    for (NodeId id : taken) {
        const Node* node = doc.get(id);
        if (!node) continue;
        // An artboard's display and position defaults come from the page's artboard rule, so that a
        // root's own declarations win and reading the page back does not make them its own.
        Style extra;
        const Point at = position(id);
        if (taken.size() > 1) {
            extra.set("position", "absolute");
            extra.set("left", fmt_num(at.x - min_x) + "px");
            extra.set("top", fmt_num(at.y - min_y) + "px");
        }
        Attributes attributes{{"data-canvas-x", fmt_num(at.x)}, {"data-canvas-y", fmt_num(at.y)}};
        // The place on the page replaces the root's own position, left and top, which it keeps aside; so
        // does a single root positioned absolutely, which reading would take for such a place.
        const Position* own_position = node->style.position();
        if (taken.size() > 1 || (own_position && *own_position == Position::Absolute)) {
            Style own;
            for (std::string_view property : {"position", "top", "left"}) {
                if (std::optional<std::string> value = node->style.get(property)) own.set(property, *value);
            }
            if (!own.is_empty()) attributes.emplace_back(OWN_PLACE_ATTRIBUTE, own.to_css());
        }
        if (pages) {
            if (auto page = doc.page_of(id)) attributes.emplace_back("data-page", std::to_string(*page));
        }
        write_node(doc, id, flags, 1, &extra, attributes, body);
    }
    // The page around them, relative when it holds several roots.
    const std::string_view body_open = taken.size() == 1 ? "<body>\n" : "<body style=\"position: relative\">\n";
    return page_html(doc, font_family, title, body_open, body);
}

}  // namespace design_core::html
