/*
 * Works out the natural size of one SVG node from its width, height and viewBox, and builds an
 * attribute list with theme tokens replaced. The size falls back in steps: both lengths, one
 * length with the viewBox's ratio, the viewBox alone, then a fixed default. A length or viewBox
 * that does not parse counts as absent, so bad text leads to the next step and not to an error.
 */
#include "images/svg_size.h"

#include <charconv>

namespace olvik::images {

namespace {

// The whole text must be a number: "50%" stops at the percent sign and gives nothing, so a
// relative length is not taken for pixels.
std::optional<float> number(std::string_view text) {
    float value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

std::string_view trim(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

const std::string* first_attribute(const design_core::Attributes& attributes, std::string_view name) {
    for (const auto& [key, value] : attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::optional<float> length(const std::string* value) {
    if (value == nullptr) return std::nullopt;
    std::string_view text = *value;
    while (text.ends_with("px")) text.remove_suffix(2);
    return number(trim(text));
}

}  // namespace

std::optional<NaturalSize> svg_natural_size(const design_core::Document& document, design_core::NodeId id) {
    const design_core::Node* node = document.get(id);
    if (node == nullptr) return std::nullopt;
    if (node->tag == "input") return NaturalSize{13, 13};
    std::optional<NaturalSize> view_box;
    if (const std::string* text = first_attribute(node->attributes, "viewBox")) {
        std::vector<float> numbers;
        std::string_view rest = *text;
        // Cuts at each single space or comma, so "0, 0 24 12" has an empty piece after the comma;
        // `number` refuses it, it is skipped, and four numbers remain.
        while (!rest.empty()) {
            const std::size_t stop = rest.find_first_of(" ,");
            if (auto value = number(rest.substr(0, stop))) numbers.push_back(*value);
            if (stop == std::string_view::npos) break;
            rest.remove_prefix(stop + 1);
        }
        if (numbers.size() == 4) view_box = NaturalSize{numbers[2], numbers[3]};
    }
    const auto width = length(first_attribute(node->attributes, "width"));
    const auto height = length(first_attribute(node->attributes, "height"));
    if (width && height) return NaturalSize{*width, *height};
    // Width 200 with viewBox "0 0 24 12" gives height 200 * 12 / 24 = 100; the test above zero
    // keeps the division defined.
    if (width && view_box && view_box->width > 0)
        return NaturalSize{*width, *width * view_box->height / view_box->width};
    if (height && view_box && view_box->height > 0) {
        return NaturalSize{*height * view_box->width / view_box->height, *height};
    }
    if (!width && !height && view_box) return *view_box;
    return NaturalSize{300, 150};
}

// Values without a token are views into `attributes`, which must therefore outlive this object.
ResolvedAttributes::ResolvedAttributes(const design_core::Attributes& attributes,
                                       const design_core::Theme& theme) {
    // This count must use the same test as the loop below: a lower one would let `resolved_` grow
    // and move its strings.
    std::size_t with_tokens = 0;
    for (const auto& attribute : attributes)
        with_tokens += attribute.second.find("var(") != std::string::npos;
    resolved_.reserve(with_tokens);  // no reallocation: the views below stay valid
    for (const auto& [name, value] : attributes) {
        if (value.find("var(") == std::string::npos) {
            list_.push_back({name, value});
        } else {
            resolved_.push_back(theme.resolve_known(value));
            list_.push_back({name, resolved_.back()});
        }
    }
}

}  // namespace olvik::images
