#pragma once
// The rarer text properties of a node: OpenType features and the font-variant family, word
// spacing, text indent, decoration details, text shadows, direction, line clamping and columns. They are
// read from the node's extra declarations into one `TextExtras` record, stored shared in
// `TextStyle.extras` and shared with the parent whenever the node changes none of them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/shared.h"
#include "design-core/css/math.h"
#include "design-core/css/shadow.h"

namespace design_core {

class Style;

// One OpenType feature setting: a tag of 4 bytes ("liga") and its value (0 off, 1 on, n an alternate).
struct FontFeature {
    std::string tag;
    std::uint32_t value = 1;

    bool operator==(const FontFeature&) const = default;
};

using FontFeatures = std::vector<FontFeature>;

enum class DecorationStyle : std::uint8_t { Solid, Double, Dotted, Dashed, Wavy };

// column-count (or columns) with the gap between the columns.
struct TextColumns {
    std::uint32_t count = 2;  // at least 2
    float gap = 0;            // px

    bool operator==(const TextColumns&) const = default;
};

struct TextExtras {
    std::vector<Shadow> text_shadows;
    std::optional<float> decoration_thickness;  // px
    std::optional<float> underline_offset;      // px
    std::optional<std::uint32_t> line_clamp;    // at least 1; reaches the element's own text only
    // In the order they were set; a null list is the empty list. Shared between records (also between
    // a parent's and a child's copied records) until a feature declaration changes it.
    Shared<FontFeatures> features;
    std::optional<TextColumns> columns;  // reaches the element's own text only
    float word_spacing = 0;              // px
    float text_indent = 0;               // px
    bool rtl = false;
    bool ellipsis = false;  // reaches the element's own text only
    DecorationStyle decoration_style = DecorationStyle::Solid;

    // The features as a list (empty for a null list).
    std::span<const FontFeature> feature_list() const {
        if (!features) return {};
        return {features->data(), features->size()};
    }

    // Field by field; floats by numeric equality; feature lists by identity or content.
    friend bool operator==(const TextExtras& a, const TextExtras& b);

    // The default record, one shared instance for the whole program.
    static const Shared<TextExtras>& shared_default();
};

// The names of the extra declarations whose presence makes a node build its own record.
bool is_text_extra_property(std::string_view name);

// Removes every entry whose tag equals `tag` and appends (tag, value); the others keep their order.
// A tag that is not 4 bytes long is no feature tag: the list stays as it is.
void set_feature(FontFeatures& features, std::string_view tag, std::uint32_t value);

// The node's record, built from the parent's `parent` (the default record when null) and
// the node's extra declarations, or `parent` itself when the node changes nothing. `font` is the node's
// LengthContext (its own font size).
Shared<TextExtras> text_extras(const Style& style, bool is_element, const Shared<TextExtras>& parent,
                               const LengthContext& font);

// An unsigned 32-bit decimal number with an optional leading "+"; nothing for a lone sign, any other
// character or a value past 2^32 - 1.
std::optional<std::uint32_t> parse_u32(std::string_view text);

// The number of lines the style's own `-webkit-line-clamp` (else `line-clamp`) clamps its text to, as
// layout reads it; nothing for none or a value below 1.
std::optional<std::uint32_t> line_clamp_of(const Style& style);

}  // namespace design_core
