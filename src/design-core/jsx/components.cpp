/*
 * Renders built-in library components (links, images, slots, motion tags, icons, shader fills,
 * Radix parts) as HTML nodes appended to `out`. `render_native_into` chooses by the native's kind.
 * Tags are mostly made by copying the props, dropping or rewriting some and passing them to
 * `render_tag_into`, while an icon's svg node is built here directly. The output is a still
 * picture: motion is shown at its target, and the contents of overlays such as dialogs are left
 * out. A provider's value sits on `context_stack` just while its children render.
 */
#include "design-core/jsx/components.h"

#include <algorithm>
#include <initializer_list>

#include "design-core/jsx/class_list.h"
#include "design-core/jsx/html.h"
#include "design-core/jsx/icons.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/text.h"
#include "shaders/params.h"

namespace design_core::jsx {

namespace {

using Entries = std::vector<std::pair<std::string, V>>;

// A copy, so callers can drop and append without touching the element's props; anything but an
// object gives no entries.
Entries entries_of(const V& props) { return props.is(V::Tag::Obj) ? props.as_obj().entries : Entries{}; }

void drop(Entries& entries, std::initializer_list<std::string_view> names) {
    std::erase_if(entries, [&](const auto& e) { return one_of(e.first, names); });
}

// The capital after "on" is required, so onClick is a handler and a name like "once" is not.
bool is_event_handler(std::string_view name) {
    return name.size() > 2 && name.starts_with("on") && name[2] >= 'A' && name[2] <= 'Z';
}

bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The attributes of an SVG source's opening tag, in order.
std::vector<std::pair<std::string, std::string>> svg_attributes(std::string_view tag) {
    // `tag` is the text between "<svg" and the closing ">". An attribute without "=" gets an empty
    // value.
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\n' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '/')) ++i;
        size_t start = i;
        while (i < tag.size() && tag[i] != '=' && tag[i] != ' ' && tag[i] != '\n' && tag[i] != '\t' && tag[i] != '/') ++i;
        std::string name(tag.substr(start, i - start));
        std::string value;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            char quote = i < tag.size() ? tag[i] : 0;
            if (quote == '"' || quote == '\'') {
                size_t end = tag.find(quote, i + 1);
                // An unclosed quote takes the rest of the tag; `i` then lands past the end, which
                // stops the outer loop.
                if (end == std::string_view::npos) end = tag.size();
                value = std::string(tag.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                size_t end = i;
                while (end < tag.size() && tag[end] != ' ' && tag[end] != '\n' && tag[end] != '\t') ++end;
                value = std::string(tag.substr(i, end - i));
                i = end;
            }
        }
        // The name is empty after trailing blanks or slashes, or before a stray "=", and then
        // nothing is added.
        if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

// Replaces by removing and appending, so the last writer wins and a rewritten attribute moves to
// the end.
void set_attr(std::vector<std::pair<std::string, std::string>>& attrs, std::string name, std::string value) {
    std::erase_if(attrs, [&](const auto& a) { return a.first == name; });
    attrs.emplace_back(std::move(name), std::move(value));
}

}  // namespace

// Strips the library affixes and turns the component name into a dashed file name: "HomeIcon",
// "IconHome" and "LucideHome" all give "home". The length tests keep a bare "Icon" from becoming
// empty, and the capital test keeps a word such as "Iconic" whole.
std::string icon_file_name(std::string_view name) {
    if (name.starts_with("Lucide") && name.size() > 6) name.remove_prefix(6);
    if (name.starts_with("Icon") && name.size() > 4 && upper(name[4])) name.remove_prefix(4);
    if (name.ends_with("Icon") && name.size() > 4) name.remove_suffix(4);
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        char before = i ? name[i - 1] : 0;
        // A dash goes before a capital that follows a small letter or digit, and before a digit
        // that follows a letter: "Grid2X2" gives "grid-2-x-2". Adjacent digits stay together.
        if (i && ((upper(c) && (lower(before) || digit(before))) || (digit(c) && (lower(before) || upper(before)))))
            out += '-';
        out += upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

void Interp::render_native_into(const Native& nat, const V& props, uint32_t depth, std::vector<Html>& out) {
    V children = get(props, "children");
    switch (nat.kind) {
    case NativeKind::Class: unsupported("class " + nat.name); return;
    case NativeKind::Provider:
        // The push and pop must enclose the children's rendering exactly, or siblings after the
        // provider would see its value.
        context_stack.emplace_back(nat.number, get(props, "value"));
        render_into(children, depth + 1, out);
        context_stack.pop_back();
        return;
    case NativeKind::Builtin:
        // A consumer's render function receives the value its context has here.
        if (nat.name == "consumer") render_into(call(children, {context_value(nat.number)}, nullptr), depth + 1, out);
        else render_into(children, depth + 1, out);
        return;
    case NativeKind::Link: {
        // The target may come as `href` or, in router links, as `to`; of an object form only
        // `pathname` is used, so a query in it is not written.
        V href = get(props, "href");
        if (href.is(V::Tag::Undefined)) href = get(props, "to");
        if (href.is(V::Tag::Obj)) href = get(href, "pathname");
        Entries entries = entries_of(with_prop(props, "href", href));
        drop(entries, {"to", "prefetch", "replace", "scroll", "shallow", "passHref", "legacyBehavior"});
        render_tag_into("a", obj(std::move(entries)), depth, out);
        return;
    }
    case NativeKind::Image: {
        Entries entries = entries_of(props);
        bool fill = truthy(get(props, "fill"));
        drop(entries, {"fill", "priority", "quality", "placeholder", "blurDataURL", "loader", "unoptimized", "sizes"});
        if (fill) {
            // An image that fills has no size of its own, so a style pins it to the edges of its
            // positioned ancestor.
            V cover = obj({{"position", s("absolute")}, {"inset", V::num(0)}, {"width", s("100%")}, {"height", s("100%")}});
            append_prop(entries, "style", merge_objects(cover, get(props, "style")));
        }
        render_tag_into("img", obj(std::move(entries)), depth, out);
        return;
    }
    case NativeKind::Slot: render_slot_into(props, depth, out); return;
    case NativeKind::MotionTag: {
        Entries entries = entries_of(props);
        // There is no time here, so `animate` is written as the resting style and the props that
        // describe movement or gestures are dropped.
        V animate = get(props, "animate");
        drop(entries, {"initial", "animate", "exit", "transition", "variants", "whileHover", "whileTap", "whileInView",
                       "whileFocus", "viewport", "layout", "layoutId", "drag", "custom"});
        if (animate.is(V::Tag::Obj)) {
            Entries style;
            std::string transform;
            for (const auto& [name, raw] : Entries(animate.as_obj().entries)) {
                V value = raw;
                // A keyframe list counts as its last frame, so x: [0, 20] gives translateX(20px).
                // The empty test guards `back()`, which is undefined on an empty list.
                if (raw.is(V::Tag::Arr)) value = raw.as_arr().items.empty() ? V() : raw.as_arr().items.back();
                // Transform functions join in the order of the keys in `animate`, which CSS
                // applies in sequence: {x: 10, scale: 2} gives "translateX(10px) scale(2)".
                auto part = [&](std::string text) { transform += (transform.empty() ? "" : " ") + text; };
                if (name == "x" || name == "y") {
                    // A bare number is in pixels; a text such as "50%" keeps its own unit.
                    std::string amount = value.is(V::Tag::Num) ? num_to_string(value.as_num()) + "px" : to_string(value);
                    part(std::string(name == "x" ? "translateX(" : "translateY(") + amount + ")");
                } else if (name == "rotate") {
                    part("rotate(" + to_string(value) + "deg)");
                } else if (name == "scale") {
                    part("scale(" + to_string(value) + ")");
                } else if (name != "transition" && name != "transitionEnd") {
                    style.emplace_back(name, value);
                }
            }
            if (!transform.empty()) style.emplace_back("transform", s(transform));
            append_prop(entries, "style", merge_objects(get(props, "style"), obj(std::move(style))));
        }
        render_tag_into(nat.name, obj(std::move(entries)), depth, out);
        return;
    }
    case NativeKind::Icon: render_icon_into(nat, props, out); return;
    case NativeKind::ShaderComponent: render_shader_into(nat.name, props, depth, out); return;
    case NativeKind::NamedComponent:
        if (nat.name.starts_with("radix:")) {
            render_radix_into(std::string_view(nat.name).substr(6), props, depth, out);
        } else if (!nat.name.empty() && !get(props, "className").is(V::Tag::Undefined)) {
            // A class name needs a box to sit on, so the component becomes a div; without one it
            // adds no node and just its children render.
            render_tag_into("div", only(props), depth, out);
        } else {
            render_into(children, depth + 1, out);
        }
        return;
    default: render_into(children, depth + 1, out); return;
    }
}

// Gives the slot's props to its single child element instead of making a node of its own.
void Interp::render_slot_into(const V& props, uint32_t depth, std::vector<Html>& out) {
    std::vector<V> items = children_list(get(props, "children"));
    // Only one element can receive the props; text, several children or none render as they are,
    // and the slot's props go unused.
    if (items.size() != 1 || !items[0].is(V::Tag::Element)) {
        for (const V& item : items) render_into(item, depth + 1, out);
        return;
    }
    V child = items[0];
    const Element& e = child.as_element();
    Entries own = entries_of(props);
    // asChild is the trigger's own switch, never an attribute of the element it wraps.
    drop(own, {"children", "asChild"});
    // Both class names are read before the merge and set again after it, joined with the slot's
    // first, because each side may bring classes and neither set may be lost.
    V class_parts[] = {get(props, "className"), get(e.props, "className")};
    V merged = merge_objects(obj(std::move(own)), e.props);
    merged = with_prop(merged, "className", s(clsx(class_parts)));
    // A new element is filled rather than `e` changed, since `e` belongs to the props that were
    // passed in and may be rendered again.
    auto* copy = new Element();
    V element = V::adopt(V::Tag::Element, copy);
    copy->ty = e.ty;
    copy->tag = e.tag;
    copy->component = e.component;
    copy->props = merged;
    render_element_into(*copy, depth, out);
}

// Builds the svg node in layers, where each `set_attr` replaces what came before: the source's
// attributes, then size and library defaults, then the class, then the caller's props.
void Interp::render_icon_into(const Native& nat, const V& props, std::vector<Html>& out) {
    std::string file = icon_file_name(nat.name);
    V size_prop = get(props, "size");
    std::string size = size_prop.is(V::Tag::Undefined) ? "24" : to_string(size_prop);
    Html svg;
    svg.kind = Html::Kind::Element;
    svg.tag = "svg";
    // lucide's icons are embedded; other sets come from the host.
    std::optional<std::string> source;
    if (nat.library == "lucide") {
        if (auto drawing = lucide_drawing(file))
            source = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" + std::string(*drawing) + "</svg>";
    }
    // The host is also asked for a lucide icon that has no embedded drawing.
    if (!source) source = host.icon(nat.library, file);
    // Each search runs only if the one before it succeeded, so a missing source or broken markup
    // leaves `close` at npos and ends in the empty svg below, which still takes up its size.
    size_t open = source ? source->find("<svg") : std::string::npos;
    size_t open_end = open == std::string::npos ? open : source->find('>', open);
    size_t close = open_end == std::string::npos ? open_end : source->rfind("</svg>");
    if (close != std::string::npos && close > open_end) {
        bool self_closing = (*source)[open_end - 1] == '/';
        // The 4 skips "<svg". Width, height and class of the source are left out because they are
        // set from the props further down.
        for (auto& [name, value] : svg_attributes(std::string_view(*source).substr(open + 4, open_end - open - 4)))
            if (name != "width" && name != "height" && name != "class") svg.attrs.emplace_back(name, value);
        if (std::none_of(svg.attrs.begin(), svg.attrs.end(), [](const auto& a) { return a.first == "viewBox"; }))
            svg.attrs.emplace_back("viewBox", "0 0 24 24");
        set_attr(svg.attrs, "xmlns", "http://www.w3.org/2000/svg");
        if (!self_closing) {
            Html raw;
            raw.kind = Html::Kind::Raw;
            raw.text = source->substr(open_end + 1, close - open_end - 1);
            // The inner markup is copied unparsed as one raw node, so its length is added to the
            // byte count here.
            rendered_bytes += raw.text.size();
            svg.children.push_back(std::move(raw));
        }
    } else {
        svg.attrs = {{"viewBox", "0 0 24 24"}, {"xmlns", "http://www.w3.org/2000/svg"}};
    }
    // `size` sets both sides, but a `width` or `height` prop of the caller replaces its side in
    // the loop over the props.
    set_attr(svg.attrs, "width", size);
    set_attr(svg.attrs, "height", size);
    if (nat.library == "lucide") {
        V color = get(props, "color");
        V stroke = get(props, "strokeWidth");
        // lucide icons are drawn as outlines, so the colour goes to the stroke and the fill stays
        // off.
        set_attr(svg.attrs, "fill", "none");
        set_attr(svg.attrs, "stroke", color.is(V::Tag::Undefined) ? "currentColor" : to_string(color));
        set_attr(svg.attrs, "stroke-width", stroke.is(V::Tag::Undefined) ? "2" : to_string(stroke));
        set_attr(svg.attrs, "stroke-linecap", "round");
        set_attr(svg.attrs, "stroke-linejoin", "round");
    }
    // lucide-react names the icon and each of its aliases ("lucide lucide-house lucide-home" for <Home/>).
    std::optional<std::string_view> named = nat.library == "lucide" ? lucide_classes(file) : std::nullopt;
    // Without a known alias list the class is built from library and file, so library "tabler" and
    // file "home" give "tabler tabler-home".
    V class_parts[] = {s(nat.library + " " + (named ? std::string(*named) : nat.library + "-" + file)),
                       get(props, "className")};
    set_attr(svg.attrs, "class", clsx(class_parts));
    for (const auto& [name, value] : entries_of(props)) {
        // These are already used above or have no meaning in markup, and handlers cannot run in
        // still output.
        if (one_of(name, {"size", "children", "color", "className", "strokeWidth", "key", "ref"}) || is_event_handler(name))
            continue;
        if (name == "style") {
            std::string css = style_css(value);
            if (!css.empty()) set_attr(svg.attrs, "style", css);
            continue;
        }
        if (value.is_nullish() || value.is(V::Tag::Fun) || value.is(V::Tag::Native)) continue;
        set_attr(svg.attrs, attr_name(name, true), to_string(value));
    }
    // lucide-react hides an icon from assistive technology unless it is given an accessible name or role.
    if (nat.library == "lucide") {
        // An "aria-hidden" prop of its own wins, even an undefined one (which writes nothing).
        bool accessible = false, own = false;
        for (const auto& [name, value] : entries_of(props)) {
            if ((name.starts_with("aria-") || name == "role" || name == "title") && !value.is_nullish()) accessible = true;
            if (name == "aria-hidden") own = true;
        }
        if (!accessible && !own) set_attr(svg.attrs, "aria-hidden", "true");
    }
    // The node does not pass through `render_tag_into`, so it is counted here.
    ++rendered_nodes;
    out.push_back(std::move(svg));
}

// A shader component as the div the import reads a shader fill from: "data-shader" with the shader's id, then
// each parameter as a "data-" attribute in the shader library's value forms.
void Interp::render_shader_into(const std::string& id, const V& props, uint32_t depth, std::vector<Html>& out) {
    Entries entries{{"data-shader", s(id)}};
    Entries style;
    // Sizes become CSS, a number 300 as "300px" and a text unchanged. This runs before the loop,
    // so that a `style` prop is merged with them whatever the order of the props.
    for (const char* side : {"width", "height"}) {
        V v = get(props, side);
        if (v.is(V::Tag::Num)) style.emplace_back(side, s(num_to_string(v.as_num()) + "px"));
        else if (v.is(V::Tag::Str)) style.emplace_back(side, v);
    }
    for (const auto& [name, value] : entries_of(props)) {
        if (one_of(name, {"width", "height", "minPixelRatio", "maxPixelCount", "mipmaps", "key", "ref"}) ||
            is_event_handler(name))
            continue;
        if (one_of(name, {"id", "className", "children"})) {
            append_prop(entries, name, value);
            continue;
        }
        if (name == "style") {
            style = entries_of(merge_objects(obj(std::move(style)), value));
            continue;
        }
        std::string text;
        switch (value.tag()) {
        case V::Tag::Arr:
        // Lists and objects are written as JSON, so that a parameter with several values fits in
        // one attribute.
        case V::Tag::Obj: text = to_json(value); break;
        case V::Tag::Num: text = num_to_string(value.as_num()); break;
        case V::Tag::Bool: text = value.as_bool() ? "true" : "false"; break;
        case V::Tag::Str: text = name == "image" ? public_asset(value.as_str()) : value.as_str(); break;
        // This continues the loop over the props, not just the switch: null, undefined and
        // functions write no attribute.
        default: continue;
        }
        append_prop(entries, "data-" + shaders::kebab(name), s(text));
    }
    if (!style.empty()) append_prop(entries, "style", obj(std::move(style)));
    // The index of the node about to be added; the size test after rendering covers the case that
    // nothing was appended.
    size_t at = out.size();
    render_tag_into("div", obj(std::move(entries)), depth, out);
    // "data-shader" leads, ahead of the class that tag rendering writes first.
    if (out.size() > at) {
        auto& attrs = out[at].attrs;
        auto shader = std::find_if(attrs.begin(), attrs.end(), [](const auto& a) { return a.first == "data-shader"; });
        // Moves the one attribute to the front and keeps the order of the rest: class,
        // data-shader, id becomes data-shader, class, id.
        if (shader != attrs.end()) std::rotate(attrs.begin(), shader, shader + 1);
    }
}

// Draws a Radix part as a plain tag. The name is "Family.Part", as in "Dialog.Trigger"; without a
// dot, as in "Label", the part is "Root".
void Interp::render_radix_into(std::string_view name, const V& props, uint32_t depth, std::vector<Html>& out) {
    size_t dot = name.find('.');
    std::string_view family = name.substr(0, dot);
    std::string_view part = dot == std::string_view::npos ? std::string_view("Root") : name.substr(dot + 1);
    bool overlay_family = one_of(family, {"Toast", "AlertDialog", "ContextMenu", "DropdownMenu", "NavigationMenu",
                                          "Dialog", "Select", "Popover", "Tooltip", "Menubar", "HoverCard"});
    // Parts that are not shown at rest give no node and neither do their children: contents of
    // closed overlays and collapsed sections, the checkbox mark, custom scrollbars, and the avatar
    // image, in whose place the fallback is drawn.
    if ((overlay_family && one_of(part, {"Portal", "Content", "Overlay", "Viewport"})) ||
        (family == "Avatar" && part == "Image") || (one_of(family, {"Accordion", "Collapsible"}) && part == "Content") ||
        (family == "Checkbox" && part == "Indicator") ||
        (family == "ScrollArea" && one_of(part, {"Scrollbar", "Thumb", "Corner"})))
        return;
    // With `asChild` the child itself is the trigger, so the props go to it and no button is
    // wrapped around it.
    if (part == "Trigger" && truthy(get(props, "asChild"))) {
        render_slot_into(props, depth, out);
        return;
    }
    // An allowlist, because component options such as `onOpenChange` would otherwise end up as
    // attributes.
    Entries passed;
    for (const auto& e : entries_of(props))
        if (one_of(e.first, {"id", "role", "style", "htmlFor", "children", "className"}) || e.first.starts_with("data-") ||
            e.first.starts_with("aria-"))
            passed.push_back(e);
    // Adds an attribute only if the caller has not passed it, so an explicit `role` or
    // `data-state` stays.
    auto extra = [&](std::string attr, V value) {
        if (std::none_of(passed.begin(), passed.end(), [&](const auto& e) { return e.first == attr; }))
            passed.emplace_back(std::move(attr), std::move(value));
    };
    std::string tag = "div";
    if (part == "Trigger") {
        tag = "button";
        extra("data-state", s("closed"));
    } else if (part == "Root" && one_of(family, {"Switch", "Toggle", "Checkbox"})) {
        tag = "button";
        // Read from `props`, as the allowlist has kept these names out of `passed`. Either the
        // controlled or the default form turns the state on.
        bool on = truthy(get(props, "checked")) || truthy(get(props, "defaultChecked")) || truthy(get(props, "pressed")) ||
                  truthy(get(props, "defaultPressed"));
        extra("role", s(family == "Switch" ? "switch" : "checkbox"));
        extra("data-state", s(on ? "checked" : "unchecked"));
    } else if (family == "Switch" && part == "Thumb") {
        tag = "span";
        extra("data-state", s("unchecked"));
    } else if (family == "Avatar" && part == "Fallback") {
        tag = "span";
    } else if (family == "Label") {
        tag = "label";
    } else if (family == "Separator") {
        V orientation = get(props, "orientation");
        extra("data-orientation", orientation.is(V::Tag::Undefined) ? s("horizontal") : orientation);
    } else if (family == "Tabs" && part == "Root") {
        extra("data-orientation", s("horizontal"));
    }
    render_tag_into(tag, obj(std::move(passed)), depth, out);
}

}  // namespace design_core::jsx
