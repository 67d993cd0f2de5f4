/*
 * Converts node ids to and from text, looks up attributes and works out the name a node is shown
 * under. An explicit name wins; otherwise the node's kind decides, with text nodes labelled from
 * their content and frames from their tag. The label helpers keep no state, so a derived name
 * follows later edits to text or tag.
 */
#include "design-core/document/node.h"

#include <array>
#include <charconv>

#include "design-core/css/value.h"

namespace design_core {

namespace {

constexpr std::size_t LABEL_CHARS = 40;

// The first `count` Unicode scalar values of `text`.
std::string_view first_chars(std::string_view text, std::size_t count) {
    // Counting in decoded characters, not bytes, keeps the cut from splitting a multi-byte
    // sequence.
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) decode_utf8(text, pos);
    return text.substr(0, pos);
}

// Only the first line counts: text that opens with a line break gives "Text" even if words follow.
std::string text_label(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.size() < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_ws(line);
    if (line.empty()) return "Text";
    return std::string(first_chars(line, LABEL_CHARS));
}

std::string frame_label(const std::string& tag) {
    if (tag == "div") return "Frame";
    if (tag == "button") return "Button";
    static constexpr std::array<std::string_view, 7> landmarks = {"nav",    "main",    "aside", "header",
                                                                  "footer", "section", "article"};
    for (std::string_view landmark : landmarks) {
        if (tag == landmark) {
            std::string label(landmark);
            label[0] = static_cast<char>(label[0] - 'a' + 'A');
            return label;
        }
    }
    return tag;
}

}  // namespace

// Accepts "n12", "12" and "n+12" alike; a bare "n" or any non-digit after the prefix gives
// nothing.
std::optional<NodeId> NodeId::parse(std::string_view text) {
    text = trim_ws(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == 'n') text.remove_prefix(1);
    if (text.empty() || text == "+" || text == "-") return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the value cannot wrap: after 1844674407370955161 a digit 5
        // still fits, a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return NodeId{value};
}

std::string NodeId::to_string() const {
    // The largest value has 20 digits, 21 characters with the prefix, so the conversion cannot run
    // out of room.
    std::array<char, 24> buffer;
    buffer[0] = 'n';
    auto [end, ec] = std::to_chars(buffer.data() + 1, buffer.data() + buffer.size(), value);
    (void)ec;
    return std::string(buffer.data(), end);
}

const char* kind_name(NodeKind kind) {
    switch (kind) {
        case NodeKind::Frame: return "Frame";
        case NodeKind::Text: return "Text";
        case NodeKind::Image: return "Image";
        case NodeKind::Svg: return "Svg";
    }
    return "Frame";
}

// The first match wins. The view points into the node's own string, so it must not outlive that
// attribute.
std::optional<std::string_view> Node::attr(std::string_view attribute) const {
    for (const auto& [key, value] : attributes) {
        if (key == attribute) return std::string_view(value);
    }
    return std::nullopt;
}

std::string Node::display_name() const {
    if (name) return *name;
    switch (kind()) {
        case NodeKind::Text: return text_label(*content.text_value());
        case NodeKind::Image: return "Image";
        case NodeKind::Svg: return "Vector";
        case NodeKind::Frame: return frame_label(tag);
    }
    return tag;
}

}  // namespace design_core
