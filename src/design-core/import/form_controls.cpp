// Form controls as drawn substitutes: the text a control shows in its current state, or a picture of a
// check box or radio button (HTML Standard §4.10).

#include <optional>
#include <string>

#include "design-core/color/color.h"
#include "design-core/css/value.h"
#include "design-core/import/convert.h"

namespace design_core::import {

namespace {

constexpr std::string_view DEFAULT_ACCENT = "#0075FF";

std::optional<std::string_view> attr_of(const DNode& node, std::string_view name) {
    for (const auto& [n, v] : node.attrs) {
        if (n == name) return v.view();
    }
    return std::nullopt;
}

bool has_value(const Resolved& values, std::string_view property) {
    return values.props.find(property) != values.props.end();
}

// Set only where neither the page nor the style gave the property a value.
void set_default(const Resolved& values, Style& style, std::string_view property, std::string_view value) {
    if (!has_value(values, property) && !style.get(property)) style.set(property, value);
}

// Whole pages size text controls by their content box, as the browsers' sheets do.
void content_box_rule(bool page_import, const Resolved& values, Style& style) {
    if (!page_import) return;
    auto it = values.props.find("box-sizing");
    if (it == values.props.end() || ascii_lower(trim_ws(it->second)) == "content-box") style.set("box-sizing", "content-box");
}

// The accent colour as a colour's own text, so that nothing but a colour reaches the markup.
std::string accent_of(const Resolved& values) {
    auto it = values.props.find("accent-color");
    if (it == values.props.end()) return std::string(DEFAULT_ACCENT);
    auto color = Color::parse_css(it->second);
    return color ? color->to_css() : std::string(DEFAULT_ACCENT);
}

std::string picture(bool radio, bool checked, const std::string& accent) {
    if (radio && checked) {
        return "<circle cx=\"6.5\" cy=\"6.5\" r=\"6.5\" fill=\"" + accent +
               "\"/><circle cx=\"6.5\" cy=\"6.5\" r=\"5\" fill=\"#FFFFFF\"/><circle cx=\"6.5\" cy=\"6.5\" r=\"3.5\" fill=\"" +
               accent + "\"/>";
    }
    if (radio) return "<circle cx=\"6.5\" cy=\"6.5\" r=\"6\" fill=\"#FFFFFF\" stroke=\"#767676\"/>";
    if (checked) {
        return "<rect width=\"13\" height=\"13\" rx=\"3\" fill=\"" + accent +
               "\"/><path d=\"M3.4 6.9 L5.6 9 L9.7 4.3\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1.7\" "
               "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
    }
    return "<rect x=\"0.5\" y=\"0.5\" width=\"12\" height=\"12\" rx=\"2.5\" fill=\"#FFFFFF\" stroke=\"#767676\"/>";
}

// One U+2022 BULLET per character of the value.
std::string dots(std::string_view value) {
    std::string out;
    for (unsigned char c : value) {
        if ((c & 0xC0) != 0x80) out.append("\xE2\x80\xA2");
    }
    return out;
}

ParsedContent text_content(std::string text) { return ParsedContent{ParsedContent::Text{std::move(text)}}; }

}  // namespace

std::optional<ParsedContent> Converter::form_control(NodeIndex element, const Resolved& values, Style& style) {
    const DNode& node = dom_[element];
    if (node.tag == "textarea") {
        set_default(values, style, "width", "13.5em");
        set_default(values, style, "height", "2.6em");
        content_box_rule(page_import(), values, style);
        return text_content(text_of(dom_, element));
    }
    if (node.tag == "select") {
        // The first option with `selected`, else the first option.
        std::optional<NodeIndex> chosen;
        for (NodeIndex at : descendants(dom_, element)) {
            if (dom_[at].tag != "option") continue;
            if (!chosen) chosen = at;
            if (attr_of(dom_[at], "selected")) {
                chosen = at;
                break;
            }
        }
        style.set("white-space", "pre");
        if (!has_value(values, "padding-right")) style.set("padding-right", "20px");
        return text_content(chosen ? std::string(trim_white_space(text_of(dom_, *chosen))) : std::string());
    }
    const std::string type = ascii_lower(attr_of(node, "type").value_or("text"));
    if (type == "checkbox" || type == "radio") {
        set_default(values, style, "width", "13px");
        set_default(values, style, "height", "13px");
        const bool checked = attr_of(node, "checked").has_value();
        return ParsedContent{ParsedContent::Vector{picture(type == "radio", checked, accent_of(values))}};
    }
    if (type == "submit" || type == "button" || type == "reset") {
        if (auto value = attr_of(node, "value")) return text_content(std::string(*value));
        return text_content(type == "submit" ? "Submit" : type == "reset" ? "Reset" : "");
    }
    if (type == "range" || type == "color" || type == "image" || type == "file") return std::nullopt;

    set_default(values, style, "width", "10.425em");
    content_box_rule(page_import(), values, style);
    style.set("white-space", "pre");
    style.set("overflow", "hidden");
    if (auto value = attr_of(node, "value"); value && !value->empty())
        return text_content(type == "password" ? dots(*value) : std::string(*value));
    if (auto placeholder = attr_of(node, "placeholder"); placeholder && !placeholder->empty()) {
        const std::shared_ptr<const Resolved> shown = resolve(element, PseudoElement::Placeholder, values.inherit);
        auto color = shown->props.find("color");
        style.set("color", color == shown->props.end() ? std::string_view("#757575") : std::string_view(color->second));
        return text_content(std::string(*placeholder));
    }
    return text_content("");
}

}  // namespace design_core::import
