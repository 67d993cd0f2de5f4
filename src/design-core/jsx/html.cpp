// JSX element values (the JSX specification's elements, attributes and children) and their HTML, rendered
// as a server renderer would: components called, fragments dropped, props written as attributes.

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "design-core/jsx/entities.h"
#include "design-core/jsx/class_list.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {


// Joins both halves of a namespaced name with a colon, so xlink:href gives "xlink:href"; any other
// name is its own text.
std::string jsx_name_text(const Node& name) {
    if (name.kind == Kind::JSXNamespacedName && name.a && name.b)
        return std::string(name.a->str) + ":" + std::string(name.b->str);
    return std::string(name.str);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// JSX text: a text with line breaks is split into lines, trimmed at the breaks, empty lines dropped and the
// rest joined with single spaces; a text without a break is kept exactly.
std::string jsx_text(std::string_view raw) {
    if (raw.find('\n') == std::string_view::npos && raw.find('\r') == std::string_view::npos) return std::string(raw);
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Runs one step past the end so that the last line, which no break closes, is pushed too.
    for (size_t i = 0; i <= raw.size(); ++i) {
        if (i == raw.size() || raw[i] == '\n' || raw[i] == '\r') {
            lines.push_back(raw.substr(start, i - start));
            // A carriage return followed by a line feed is one break, not two.
            if (i + 1 < raw.size() && raw[i] == '\r' && raw[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // Only the sides that touch a break are trimmed, so the first line keeps its leading
        // spaces and the last its trailing ones: "Hi ", break, "  there " becomes "Hi there ".
        if (i > 0)
            while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
        if (i + 1 < lines.size())
            while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
        if (line.empty()) continue;
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

// Tags whose attribute names follow the SVG rules in attr_name(); on a tag that is not listed,
// attribute names are lower-cased as in HTML.
constexpr std::array<std::string_view, 26> SVG_TAGS = {
    "svg", "g", "use", "path", "rect", "line", "defs", "stop", "mask", "text", "tspan", "circle", "symbol",
    "filter", "polygon", "ellipse", "pattern", "feBlend", "polyline", "clipPath", "feOffset", "feColorMatrix",
    "foreignObject", "linearGradient", "radialGradient", "feGaussianBlur",
};
// SVG attributes that keep their camel case in markup. Any other camel-case name on an SVG tag is
// turned to kebab case, as strokeWidth to stroke-width.
constexpr std::array<std::string_view, 23> SVG_CAMEL_ATTRIBUTES = {
    "viewBox", "preserveAspectRatio", "gradientUnits", "gradientTransform", "patternUnits",
    "patternContentUnits", "patternTransform", "clipPathUnits", "maskUnits", "maskContentUnits", "filterUnits",
    "stdDeviation", "pathLength", "textLength", "lengthAdjust", "markerWidth", "markerHeight", "refX", "refY",
    "startOffset", "spreadMethod", "numOctaves", "baseFrequency",
};
// Style properties whose numbers are written without "px". style_css() looks them up under the
// name used in the style object, before it is turned to kebab case, so entries here must be camel
// case.
constexpr std::array<std::string_view, 42> UNITLESS = {
    "animationIterationCount", "aspectRatio", "borderImageOutset", "borderImageSlice", "borderImageWidth",
    "boxFlex", "columnCount", "columns", "flex", "flexGrow", "flexPositive", "flexShrink", "flexNegative",
    "flexOrder", "fontWeight", "gridArea", "gridRow", "gridRowEnd", "gridRowSpan", "gridRowStart", "gridColumn",
    "gridColumnEnd", "gridColumnSpan", "gridColumnStart", "lineClamp", "lineHeight", "opacity", "order",
    "orphans", "scale", "tabSize", "widows", "zIndex", "zoom", "fillOpacity", "floodOpacity", "stopOpacity",
    "strokeDasharray", "strokeDashoffset", "strokeMiterlimit", "strokeOpacity", "strokeWidth",
};
// Elements without content: write_html() gives them neither children nor an end tag.
constexpr std::array<std::string_view, 13> VOID_TAGS = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr",
};

template <size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Needs an upper-case letter after "on", so onClick matches but "on" and "once" do not.
bool is_event_handler(std::string_view name) {
    return name.size() > 2 && name[0] == 'o' && name[1] == 'n' && starts_upper_case(name.substr(2));
}

// Double quotes are escaped only on request, because they matter inside the quoted attribute
// values of write_html() and not in text.
void escape_into(std::string& out, std::string_view text, bool quotes) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (quotes) out += "&quot;";
            else out += c;
            break;
        default: out += c;
        }
    }
}

Html text_node(std::string text) {
    Html h;
    h.kind = Html::Kind::Text;
    h.text = std::move(text);
    return h;
}

}  // namespace

// The replaced entry moves to the end: a=1, b=2 with a=3 appended gives b=2, a=3. Entry order
// later becomes attribute order. Name and value are taken by value, so they stay valid even if the
// caller copied them from an entry that is erased here.
void append_prop(std::vector<std::pair<std::string, V>>& entries, std::string name, V value) {
    std::erase_if(entries, [&](const auto& e) { return e.first == name; });
    entries.emplace_back(std::move(name), std::move(value));
}

bool is_svg_tag(std::string_view tag) { return among(SVG_TAGS, tag); }
bool is_void_tag(std::string_view tag) { return among(VOID_TAGS, tag); }

// Flattens with a stack of open lists instead of recursion, so deep nesting does not use up the
// native stack. The list [1, [2, null], 3] gives 1, 2, 3. The frames hold plain pointers into the
// lists, which therefore must not change during the walk.
std::vector<V> children_list(const V& children) {
    std::vector<V> out;
    if (children.is_nullish() || children.is(V::Tag::Bool)) return out;
    if (!children.is(V::Tag::Arr)) {
        out.push_back(children);
        return out;
    }
    struct Frame {
        const ArrData* list;
        size_t next;
    };
    std::vector<Frame> stack{{&children.as_arr(), 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.list->items.size()) {
            stack.pop_back();
            continue;
        }
        // The index advances before a nested list is pushed, so the outer list resumes after it.
        const V& item = top.list->items[top.next++];
        if (item.is_nullish() || item.is(V::Tag::Bool)) continue;
        if (item.is(V::Tag::Arr)) {
            const ArrData* inner = &item.as_arr();
            // Only a list that is still open on the walk is skipped, which breaks cycles. The same
            // list standing twice side by side is flattened both times.
            bool open = std::any_of(stack.begin(), stack.end(), [&](const Frame& f) { return f.list == inner; });
            // Pushing may move the frames and leave `top` dangling, so it is not used after this.
            if (!open) stack.push_back({inner, 0});
            continue;
        }
        out.push_back(item);
    }
    return out;
}

// Puts a dash before each upper-case character and lowers it: strokeWidth gives stroke-width, and
// WebkitMask gives -webkit-mask with a leading dash, as vendor prefixes need. It works on decoded
// characters, so upper-case letters beyond ASCII are handled too.
std::string kebab(std::string_view name) {
    std::string out;
    size_t pos = 0;
    while (pos < name.size()) {
        size_t start = pos;
        char32_t c = decode_character(name, pos);
        if (is_upper_case(c)) {
            out += '-';
            append_character(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
        } else {
            out.append(name.substr(start, pos - start));
        }
    }
    return out;
}

// Turns a prop name into its markup name. The fixed renames come first, then the names kept
// exactly, then the HTML or SVG rule: tabIndex gives tabindex on an HTML tag, while viewBox stays
// and strokeWidth gives stroke-width on an SVG tag.
std::string attr_name(std::string_view prop, bool svg) {
    if (prop == "htmlFor") return "for";
    if (prop == "xlinkHref") return "xlink:href";
    if (prop == "xmlnsXlink") return "xmlns:xlink";
    // Must come before the lower-casing, so that data-fooBar keeps its capital.
    if (prop.starts_with("aria-") || prop.starts_with("data-") || prop.find(':') != std::string_view::npos)
        return std::string(prop);
    if (!svg) {
        std::string out(prop);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return out;
    }
    if (among(SVG_CAMEL_ATTRIBUTES, prop)) return std::string(prop);
    return kebab(prop);
}

// Makes the text of a style attribute: fontSize 12 and opacity 0.5 give "font-size: 12px; opacity:
// 0.5". A string is passed through, and any other non-object gives an empty text, for which
// render_tag_into() writes no attribute.
std::string style_css(const V& style) {
    if (style.is(V::Tag::Str)) return style.as_str();
    if (!style.is(V::Tag::Obj)) return {};
    std::string out;
    for (const auto& [name, value] : style.as_obj().entries) {
        if (value.is_nullish() || value.is(V::Tag::Bool)) continue;
        // Custom properties keep their exact name, since CSS treats their case as significant, and
        // their numbers get no unit: --gap with 4 gives "--gap: 4".
        bool custom = name.starts_with("--");
        std::string property;
        if (custom) property = name;
        else if (name.size() > 2 && name.starts_with("ms") && starts_upper_case(std::string_view(name).substr(2)))
            property = "-ms" + kebab(std::string_view(name).substr(2));
        else property = kebab(name);
        std::string text;
        if (value.is(V::Tag::Num)) {
            double n = value.as_num();
            // Checked before the pixel rule, so zIndex 5 stays "5" while width 5 becomes "5px".
            if (among(UNITLESS, name)) text = to_string(value);
            else if (n == 0) text = "0";
            else text = num_to_string(n) + (custom ? "" : "px");
        } else {
            text = to_string(value);
        }
        if (!out.empty()) out += "; ";
        out += property + ": " + text;
    }
    return out;
}

std::string escape(std::string_view text) {
    std::string out;
    escape_into(out, text, false);
    return out;
}

// Writes the start tag when an element is met and its end tag when the frame of its children runs
// out. The outermost frame has no parent and so closes nothing.
void write_html(const std::vector<Html>& nodes, std::string& out) {
    // An explicit stack: the tree may be as deep as rendering allows.
    struct Frame {
        const std::vector<Html>* list;
        size_t next;
        const Html* parent;
    };
    std::vector<Frame> stack{{&nodes, 0, nullptr}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.list->size()) {
            if (top.parent) out += "</" + top.parent->tag + ">";
            stack.pop_back();
            continue;
        }
        const Html& node = (*top.list)[top.next++];
        if (node.kind == Html::Kind::Text) {
            escape_into(out, node.text, false);
            continue;
        }
        // Raw text comes from dangerouslySetInnerHTML and is copied without escaping, because it
        // is markup already.
        if (node.kind == Html::Kind::Raw) {
            out += node.text;
            continue;
        }
        out += '<';
        out += node.tag;
        for (const auto& [name, value] : node.attrs) {
            out += ' ';
            out += name;
            // An empty value is written as a bare name, as in "checked"; the four names listed
            // here keep an explicit ="" instead.
            if (value.empty() && name != "alt" && name != "class" && name != "value" && name != "style") continue;
            out += "=\"";
            escape_into(out, value, true);
            out += '"';
        }
        out += '>';
        // With no frame pushed, a void element gets no end tag, and children it may hold are not
        // written.
        if (is_void_tag(node.tag)) continue;
        stack.push_back({&node.children, 0, &node});
    }
}

// Builds a new object from a copy of the entries, so other holders of the given object see no
// change. A value that is not an object counts as having no props.
V Interp::with_prop(const V& value, std::string name, V prop) {
    std::vector<std::pair<std::string, V>> entries;
    if (value.is(V::Tag::Obj)) entries = value.as_obj().entries;
    append_prop(entries, std::move(name), std::move(prop));
    return obj(std::move(entries));
}

// Reduces props to the four that make sense on a plain wrapper element; their order is kept, and a
// non-object gives an empty object.
V Interp::only(const V& value) {
    std::vector<std::pair<std::string, V>> entries;
    if (value.is(V::Tag::Obj))
        for (const auto& e : value.as_obj().entries)
            if (e.first == "className" || e.first == "style" || e.first == "children" || e.first == "id")
                entries.push_back(e);
    return obj(std::move(entries));
}

// Collects the result in a vector of its own. The *_into functions append to the caller's vector
// instead, which lets fragments, lists and components add their nodes straight to the enclosing
// element without copying subtrees.
std::vector<Html> Interp::render(const V& value, uint32_t depth) {
    std::vector<Html> out;
    render_into(value, depth, out);
    return out;
}

std::vector<Html> Interp::render_element(const Element& e, uint32_t depth) {
    std::vector<Html> out;
    render_element_into(e, depth, out);
    return out;
}

// Asked before a value is rendered, while sizes are added afterwards. One large text can therefore
// carry the total past the bound, and it is the next value that is refused.
bool Interp::render_room() {
    if (spent()) return false;
    if (rendered_bytes <= max_rendered_bytes && rendered_nodes <= max_rendered_nodes) return true;
    // Past the output bound nothing more is rendered anywhere: the run is wound down.
    budget.spend(Bound::Output);
    return false;
}

void Interp::render_into(const V& value, uint32_t depth, std::vector<Html>& out) {
    // Depth 300 is still rendered; a value at 301 is dropped. Children, list items and component
    // results each go one deeper, so a component that returns itself ends here.
    if (depth > max_render_depth) {
        budget.met(Bound::RenderDepth);
        return;
    }
    if (!render_room() || stack_low()) return;
    // Every rendered value is a step: a list holding itself twice cannot render 2^300 times.
    if (!step()) return;
    switch (value.tag()) {
    case V::Tag::Num: {
        std::string text = num_to_string(value.as_num());
        rendered_bytes += text.size();
        ++rendered_nodes;
        out.push_back(text_node(std::move(text)));
        break;
    }
    case V::Tag::Str:
        rendered_bytes += value.as_str().size();
        ++rendered_nodes;
        out.push_back(text_node(value.as_str()));
        break;
    case V::Tag::Arr: {
        // Iterates over a copy: rendering an item can run a component, and one that changes this
        // list would otherwise invalidate the loop.
        std::vector<V> items = value.as_arr().items;
        for (const V& item : items) render_into(item, depth + 1, out);
        break;
    }
    case V::Tag::Element: {
        // Holds on to the element while it renders, since component code may overwrite the place
        // `value` refers to.
        V keep = value;
        render_element_into(keep.as_element(), depth, out);
        break;
    }
    // Undefined, null, booleans, functions and plain objects produce no output.
    default: break;
    }
}

// Resolves an element to nodes. A tag is rendered at the current depth, while a fragment's
// children, a function component's result and an element used as component go one level down.
void Interp::render_element_into(const Element& e, uint32_t depth, std::vector<Html>& out) {
    V props = e.props;
    switch (e.ty) {
    case ElType::Tag: render_tag_into(e.tag, props, depth, out); return;
    case ElType::Fragment: render_into(get(props, "children"), depth + 1, out); return;
    case ElType::Component: break;
    }
    V component = e.component;
    switch (component.tag()) {
    // A component that turned out to be a string is a tag name.
    case V::Tag::Str: render_tag_into(component.as_str(), props, depth, out); return;
    case V::Tag::Fun: {
        // The props object is the only argument, and whatever the function returns is rendered in
        // the component's place.
        V result = call_fun(component.as_fun(), {props});
        render_into(result, depth + 1, out);
        return;
    }
    case V::Tag::Element: render_into(component, depth + 1, out); return;
    case V::Tag::Native: render_native_into(component.as_native(), props, depth, out); return;
    // A component of another kind, such as a plain object, cannot be called, so its children are
    // shown in its place.
    default: render_into(get(props, "children"), depth + 1, out); return;
    }
}

std::vector<Html> Interp::render_tag(const std::string& tag, const V& props, uint32_t depth) {
    std::vector<Html> out;
    render_tag_into(tag, props, depth, out);
    return out;
}

// Goes through the props once to collect classes and attributes, then fills in the content, and
// appends the finished element to `out` last. The content comes from inner HTML, from a textarea's
// value or from the children.
void Interp::render_tag_into(const std::string& tag, const V& props, uint32_t depth, std::vector<Html>& out) {
    Html el;
    el.kind = Html::Kind::Element;
    el.tag = tag;
    bool svg = is_svg_tag(tag);
    std::string classes;
    bool have_class = false;
    bool inner_html = false;
    // Attributes are held back so that class can be written first, wherever it stood among the
    // props; the others keep prop order.
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<std::pair<std::string, V>> entries;
    if (props.is(V::Tag::Obj)) entries = props.as_obj().entries;
    bool option_selected = false;
    for (const auto& [name, value] : entries) {
        if (name == "key" || name == "ref" || name == "children" || name == "suppressHydrationWarning" ||
            name == "suppressContentEditableWarning")
            continue;
        if (name == "class" || name == "className") {
            // An empty class text is kept, as React keeps class="".
            if (value.is_nullish() || value.is(V::Tag::Bool)) continue;
            // Strings and lists go through clsx(), other values such as numbers through plain
            // conversion.
            std::string text = value.is(V::Tag::Str) || value.is(V::Tag::Arr) ? clsx(std::span<const V>(&value, 1))
                                                                               : to_string(value);
            // class and className are merged with one space between them; the test for empty text
            // avoids stray spaces.
            if (!classes.empty() && !text.empty()) classes += ' ';
            classes += text;
            have_class = true;
            continue;
        }
        // A select's and a textarea's value is no attribute: it selects options or becomes the content.
        if ((tag == "select" || tag == "textarea") && (name == "value" || name == "defaultValue")) continue;
        // Only remembered here, because a value on the enclosing select overrides it once all
        // props are seen.
        if (tag == "option" && name == "selected") {
            option_selected = truthy(value);
            continue;
        }
        if (name == "style") {
            std::string css = style_css(value);
            if (!css.empty()) attrs.emplace_back("style", std::move(css));
            continue;
        }
        // Select and textarea were skipped above, so this gives the initial value of other
        // controls such as input.
        if (name == "defaultValue") {
            attrs.emplace_back("value", to_string(value));
            continue;
        }
        if (name == "defaultChecked") {
            if (truthy(value)) attrs.emplace_back("checked", "");
            continue;
        }
        if (name == "dangerouslySetInnerHTML") {
            Html raw;
            raw.kind = Html::Kind::Raw;
            raw.text = to_string(get(value, "__html"));
            rendered_bytes += raw.text.size();
            // Replaces the content: with inner_html set, neither the children nor a textarea's
            // value is rendered.
            el.children = {std::move(raw)};
            inner_html = true;
            continue;
        }
        // Dropped by name whatever the value, so a string given as onClick is not written either.
        if (is_event_handler(name)) continue;
        switch (value.tag()) {
        case V::Tag::Bool:
            // For aria- and data- names false is a meaningful value and is written out:
            // aria-hidden false gives "false". For other names true gives a bare attribute, as in
            // "disabled", and false gives none.
            if (name.starts_with("aria-") || name.starts_with("data-"))
                attrs.emplace_back(attr_name(name, svg), value.as_bool() ? "true" : "false");
            else if (value.as_bool())
                attrs.emplace_back(attr_name(name, svg), "");
            break;
        case V::Tag::Num:
        case V::Tag::Str: {
            std::string text = to_string(value);
            // Asset addresses are mapped by public_asset(); those on an "a" tag are left as
            // written, since they are link targets.
            if ((name == "src" || name == "href" || name == "poster") && tag != "a") text = public_asset(text);
            attrs.emplace_back(attr_name(name, svg), std::move(text));
            break;
        }
        // Null, undefined, lists, objects and functions give no attribute.
        default: break;
        }
    }
    // Outside a select the option's own `selected` decides; inside one, option_matches() does.
    if (tag == "option" && (select_values.empty() ? option_selected : option_matches(props)))
        attrs.emplace_back("selected", "");
    if (have_class) el.attrs.emplace_back("class", std::move(classes));
    for (auto& a : attrs) {
        // The 4 stands for the space, the equals sign and the two quotes around each attribute.
        rendered_bytes += a.first.size() + a.second.size() + 4;
        el.attrs.push_back(std::move(a));
    }
    // Start and end tag together: "<div></div>" is 2 * 3 + 5 = 11 bytes. This is added before the
    // children are rendered, so that a tree being descended already counts towards the bound.
    rendered_bytes += 2 * tag.size() + 5;
    ++rendered_nodes;
    // React's value of a form control: `value`, else `defaultValue`.
    V control_value;
    if (tag == "select" || tag == "textarea") {
        control_value = get(props, "value");
        if (control_value.is_nullish()) control_value = get(props, "defaultValue");
    }
    // A textarea shows its value as text content. Without a value it falls through to the last
    // branch and renders its children.
    if (tag == "textarea" && !control_value.is_nullish() && !inner_html) {
        std::string text = to_string(control_value);
        rendered_bytes += text.size();
        ++rendered_nodes;
        el.children = {text_node(std::move(text))};
    } else if (tag == "select") {
        // Stays absent when the select has no value, which option_matches() tells apart from an
        // empty list, where no option is chosen.
        std::optional<std::vector<std::string>> chosen;
        if (!control_value.is_nullish()) {
            chosen.emplace();
            // A list selects several options. Each value becomes text, so the number 2 matches an
            // option whose value is "2".
            if (control_value.is(V::Tag::Arr))
                for (const V& v : std::vector<V>(control_value.as_arr().items)) chosen->push_back(to_string(v));
            else
                chosen->push_back(to_string(control_value));
        }
        // Must be pushed before the children render, because their options read the innermost
        // entry, and popped afterwards, so that options outside this select do not see it. No
        // return may be added in between.
        select_values.push_back(std::move(chosen));
        if (!inner_html) render_into(get(props, "children"), depth + 1, el.children);
        select_values.pop_back();
    } else if (!inner_html) {
        render_into(get(props, "children"), depth + 1, el.children);
    }
    out.push_back(std::move(el));
}

// Decides whether an option inside a select is selected. It reads the innermost entry of
// select_values, so the caller must first check that there is one.
bool Interp::option_matches(const V& props) {
    const auto& chosen = select_values.back();
    if (!chosen) return truthy(get(props, "selected"));
    // The option's value: its `value`, else its text children joined.
    V value = get(props, "value");
    std::string text;
    if (!value.is_nullish()) {
        text = to_string(value);
    } else {
        // Only direct string and number children count: 1 and " item" give "1 item". Text inside
        // nested elements is ignored.
        for (const V& child : children_list(get(props, "children")))
            if (child.is(V::Tag::Str) || child.is(V::Tag::Num)) text += to_string(child);
    }
    return std::find(chosen->begin(), chosen->end(), text) != chosen->end();
}

// Resolves a dotted name from the left: for A.B.C it looks up A in the scope, then takes member B,
// then C. An unknown first name gives undefined.
V Interp::jsx_member(const Node& name, const Scope& scope) {
    if (name.kind == Kind::JSXIdentifier) return scope.get(name.str).value_or(V());
    if (name.kind != Kind::JSXMemberExpression || !name.a || !name.b) return V();
    return get_member(jsx_member(*name.a, scope), name.b->str);
}

// Evaluates a JSX expression to an element value: first what kind of element it is, then its
// props, then its children. No component is called here; that happens when render_element_into()
// meets the value.
V Interp::jsx_element(const Node& n, const Scope& scope) {
    auto* e = new Element();
    // Wrapped at once so that the value owns the element; `e` only serves to fill it in below.
    V element = V::adopt(V::Tag::Element, e);
    const Node* name = n.a;
    // No name means the short fragment form, <>...</>.
    if (name == nullptr) {
        e->ty = ElType::Fragment;
    } else if (name->kind == Kind::JSXNamespacedName) {
        e->ty = ElType::Tag;
        e->tag = jsx_name_text(*name);
    } else if (name->kind == Kind::JSXMemberExpression) {
        V value = jsx_member(*name, scope);
        // An unresolved member becomes a native component that carries its last name, so Foo.Bar
        // is kept as "Bar" instead of failing.
        if (value.is(V::Tag::Undefined)) {
            e->ty = ElType::Component;
            e->component = native_value(NativeKind::NamedComponent, name->b ? std::string(name->b->str) : std::string());
        } else if (value.is(V::Tag::Str)) {
            e->ty = ElType::Tag;
            e->tag = value.as_str();
        } else {
            e->ty = ElType::Component;
            e->component = value;
        }
    } else if (name->str == "this") {
        e->ty = ElType::Fragment;
    } else if (!starts_upper_case(name->str) && name->str.find('.') == std::string_view::npos &&
               !(name->str.size() > 0 && (name->str[0] == '_' || name->str[0] == '$'))) {
        e->ty = ElType::Tag;
        e->tag = std::string(name->str);
    } else {
        std::optional<V> value = scope.get(name->str);
        // A variable holding a string names a tag, so Tag = "h2" makes <Tag> an h2. A missing
        // name, or a value of another type such as a number, becomes a named native component.
        if (value && (value->is(V::Tag::Obj) || value->is(V::Tag::Fun) || value->is(V::Tag::Native))) {
            e->ty = ElType::Component;
            e->component = *value;
        } else if (value && value->is(V::Tag::Str)) {
            e->ty = ElType::Tag;
            e->tag = value->as_str();
        } else {
            e->ty = ElType::Component;
            e->component = native_value(NativeKind::NamedComponent, std::string(name->str));
        }
    }
    // Filled in source order with later entries winning, spreads included: an id after a spread
    // overrides the spread's id, and one before it is overridden.
    std::vector<std::pair<std::string, V>> props;
    for (const Node* a : n.list) {
        if (a->kind == Kind::JSXSpreadAttribute) {
            V value = a->a ? eval(*a->a, scope) : V();
            if (value.is(V::Tag::Obj)) {
                // A copy, because the values are moved out below and the spread object must keep
                // its own.
                auto copy = value.as_obj().entries;
                for (auto& [k, v] : copy) append_prop(props, k, std::move(v));
            }
            continue;
        }
        if (a->kind != Kind::JSXAttribute || !a->a) continue;
        V value;
        const Node* v = a->b;
        // An attribute without a value is true; one with empty braces is undefined.
        if (v == nullptr) value = V::boolean(true);
        else if (v->kind == Kind::Literal) value = s(v->str);
        else if (v->kind == Kind::JSXExpressionContainer)
            value = v->a && v->a->kind != Kind::JSXEmptyExpression ? eval(*v->a, scope) : V();
        else value = eval(*v, scope);
        append_prop(props, jsx_name_text(*a->a), std::move(value));
    }
    // Children written between the tags replace a `children` attribute or one from a spread, so
    // they are appended last.
    if (!n.list2.empty()) append_prop(props, "children", jsx_children(n.list2, scope));
    e->props = obj(std::move(props));
    return element;
}

// Gathers the children in source order, evaluating expressions and nested elements as it goes.
V Interp::jsx_children(std::span<const Node* const> children, const Scope& scope) {
    std::vector<V> out;
    for (const Node* c : children) {
        switch (c->kind) {
        case Kind::JSXText: {
            std::string text = jsx_text(c->str);
            if (text.empty()) break;
            // Entities are decoded only after the white space is trimmed, so a space written as
            // &#32; at a line end survives.
            if (text.find('&') != std::string::npos) text = decode_jsx_entities(text);
            out.push_back(s(std::move(text)));
            break;
        }
        case Kind::JSXElement:
        case Kind::JSXFragment: out.push_back(eval(*c, scope)); break;
        case Kind::JSXExpressionContainer:
            // Empty braces or braces with only a comment add no child, whereas an expression
            // yielding null does add one.
            if (c->a && c->a->kind != Kind::JSXEmptyExpression) out.push_back(eval(*c->a, scope));
            break;
        case Kind::JSXSpreadChild:
            for (V& v : spread_items(c->a ? eval(*c->a, scope) : V())) out.push_back(std::move(v));
            break;
        default: break;
        }
    }
    // A single child is passed as itself, not as a list of one, so a component can receive a
    // function or an element directly as its children. No children at all give an empty list.
    if (out.size() == 1) return std::move(out[0]);
    return arr(std::move(out));
}

}  // namespace design_core::jsx
