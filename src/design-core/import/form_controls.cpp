// Form controls as drawn substitutes: the text a control shows in its current state, or a picture of a
// check box or radio button (HTML Standard §4.10).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "design-core/color/color.h"
#include "design-core/css/font.h"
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

// HTML §4.10.11: `rows` by the rules for parsing non-negative integers; 2 when absent, zero or not a
// number.
std::uint64_t rows_of(std::optional<std::string_view> attribute) {
    constexpr std::uint64_t fallback = 2;
    if (!attribute) return fallback;
    std::string_view text = attribute->substr(std::min(attribute->size(), attribute->find_first_not_of(" \t\n\f\r")));
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::uint64_t rows = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        rows = rows * 10 + static_cast<std::uint64_t>(c - '0');
        if (rows > 2147483647u) return fallback;
        ++digits;
    }
    return digits == 0 || rows == 0 ? fallback : rows;
}

// A sum of lengths in px, em and rem, printed as one length or a calc() of them.
struct LengthSum {
    float px = 0, em = 0, rem = 0;

    // Adds a plain length of one of the three units; false for any other value.
    bool add(std::string_view text) {
        auto dim = Dim::parse_css(text);
        if (!dim) return false;
        switch (dim->kind()) {
            case Dim::Kind::Px: px += dim->number(); return true;
            case Dim::Kind::Em: em += dim->number(); return true;
            case Dim::Kind::Rem: rem += dim->number(); return true;
            default: return false;
        }
    }
    std::string to_css() const {
        std::vector<std::string> terms;
        if (em != 0) terms.push_back(fmt_num(em) + "em");
        if (rem != 0) terms.push_back(fmt_num(rem) + "rem");
        if (px != 0 || terms.empty()) terms.push_back(fmt_num(px) + "px");
        if (terms.size() == 1) return terms.front();
        std::string out = "calc(" + terms.front();
        for (std::size_t i = 1; i < terms.size(); ++i) out += " + " + terms[i];
        return out + ")";
    }
};

const std::string* value_of(const Resolved& values, std::string_view property) {
    auto it = values.props.find(property);
    return it == values.props.end() ? nullptr : &it->second;
}

// `rows` lines of the control's line height. AD-HOC: a normal line height, which depends on the
// font's metrics, counts as 1.3em a line.
LengthSum rows_lines(std::uint64_t rows, const Resolved& values) {
    const auto n = static_cast<float>(rows);
    LengthSum out;
    const std::string* text = value_of(values, "line-height");
    auto parsed = LineHeight::parse_css(text ? std::string_view(*text) : std::string_view("normal"));
    if (parsed) {
        if (const auto* number = std::get_if<LineHeight::Number>(&parsed->value)) {
            out.em = n * number->multiple;
            return out;
        }
        if (const auto* length = std::get_if<LineHeight::Length>(&parsed->value)) {
            const Dim& l = length->length;
            switch (l.kind()) {
                case Dim::Kind::Px: out.px = n * l.number(); return out;
                case Dim::Kind::Em: out.em = n * l.number(); return out;
                case Dim::Kind::Pct: out.em = n * l.number() / 100; return out;
                case Dim::Kind::Rem: out.rem = n * l.number(); return out;
                default: break;
            }
        }
    }
    out.em = n * 1.3f;
    return out;
}

// The height of a textarea of `rows` lines: its content height, with its vertical paddings and borders
// when it sizes its border box. AD-HOC: a border-box control whose paddings or borders are no plain
// lengths gets its content height.
std::string rows_height(std::uint64_t rows, const Resolved& values) {
    LengthSum height = rows_lines(rows, values);
    const std::string* sizing = value_of(values, "box-sizing");
    if (!sizing || ascii_lower(trim_ws(*sizing)) != "border-box") return height.to_css();
    LengthSum outer = height;
    for (std::string_view side : {"top", "bottom"}) {
        const std::string side_name(side);
        if (const std::string* padding = value_of(values, "padding-" + side_name); padding && !outer.add(*padding))
            return height.to_css();
        const std::string* style = value_of(values, "border-" + side_name + "-style");
        if (!style || *style == "none" || *style == "hidden") continue;
        const std::string* width = value_of(values, "border-" + side_name + "-width");
        const std::string keyword = width ? ascii_lower(trim_ws(*width)) : std::string("medium");
        if (keyword == "thin") outer.px += 1;
        else if (keyword == "medium") outer.px += 3;
        else if (keyword == "thick") outer.px += 5;
        else if (!outer.add(*width)) return height.to_css();
    }
    return outer.to_css();
}

}  // namespace

std::optional<ParsedContent> Converter::form_control(NodeIndex element, const Resolved& values, Style& style) {
    const DNode& node = dom_[element];
    if (node.tag == "textarea") {
        set_default(values, style, "width", "13.5em");
        set_default(values, style, "height", rows_height(rows_of(attr_of(node, "rows")), values));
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
        // A browser lays a drop-down box's text out in the normal line height, whatever the page says.
        if (page_import()) style.set("line-height", "normal");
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
