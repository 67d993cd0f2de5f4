#pragma once
// The HTML that rendering makes of element values, and its text (HTML Standard §13.3).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/jsx/value.h"

namespace design_core::jsx {

struct Html {
    enum class Kind : uint8_t { Element, Text, Raw };
    Kind kind = Kind::Text;
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<Html> children;
    std::string text;  // Text and Raw
};

// Rendering stops past this much HTML, as it does at the depth limit.
inline constexpr size_t max_rendered_bytes = 64u << 20;
// ... and past this many nodes, which bounds the tree's memory where texts are short.
inline constexpr size_t max_rendered_nodes = 2'000'000;
inline constexpr uint32_t max_render_depth = 300;

// Removes every entry with the name, then appends (name, value).
void append_prop(std::vector<std::pair<std::string, V>>& entries, std::string name, V value);
// Children as a flat list: nothing for undefined, null and booleans, nested lists flattened (a list met
// again on its own walk contributes nothing), any other value itself.
std::vector<V> children_list(const V& children);
std::string attr_name(std::string_view prop, bool svg);
std::string kebab(std::string_view name);
std::string style_css(const V& style);
std::string escape(std::string_view text);
void write_html(const std::vector<Html>& nodes, std::string& out);
bool is_svg_tag(std::string_view tag);
bool is_void_tag(std::string_view tag);

}  // namespace design_core::jsx
