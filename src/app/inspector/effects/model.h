#pragma once
// A node's effects as the Effects section edits them: its shadows (`box-shadow`, or `text-shadow` for a
// text node), the functions of its `filter` and those of its backdrop filter, as one ordered list; the
// text conversions around it, and the declarations that turn an edited model back into style. Pure data,
// no widgets.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/css/shadow.h"
#include "design-core/document/document.h"

namespace olvik::inspector::effects {

// (name, arguments): the name lower-cased, the arguments trimmed, as written otherwise.
using Function = std::pair<std::string, std::string>;
using Functions = std::vector<Function>;

struct FilterFunction {
    std::string_view name;
    std::string_view label;
    std::string_view default_amount;
    std::string_view unit;
};

// The filter functions the editor knows, in the order of a filter row's kind popup.
inline constexpr std::array<FilterFunction, 9> FILTER_FUNCTIONS{{
    {"blur", "Layer blur", "4px", "px"},
    {"brightness", "Brightness", "110%", "%"},
    {"contrast", "Contrast", "110%", "%"},
    {"saturate", "Saturation", "120%", "%"},
    {"grayscale", "Grayscale", "100%", "%"},
    {"hue-rotate", "Hue rotate", "90deg", "\u00B0"},
    {"invert", "Invert", "100%", "%"},
    {"sepia", "Sepia", "100%", "%"},
    {"opacity", "Opacity", "50%", "%"},
}};

// The kind of one entry: a shadow, a known function of `filter` or of the backdrop, or any other function.
struct Kind {
    enum class Variant : std::uint8_t { DropShadow, InnerShadow, Filter, Backdrop, Other };
    Variant variant = Variant::DropShadow;
    std::string name;  // for Filter and Backdrop

    std::string label() const;
    bool operator==(const Kind& other) const {
        return variant == other.variant &&
               (variant != Variant::Filter && variant != Variant::Backdrop ? true : name == other.name);
    }
};

struct Model {
    std::vector<design_core::Shadow> shadows;
    Functions filters;
    Functions backdrop;
    bool is_text = false;

    // Shadows first, then the filters, then the backdrop: the rows of the section in order.
    std::vector<Kind> kinds() const;
    // The declarations that turn `old` into this model, each part only when it differs; an emptied list
    // writes the empty text (which removes the property); a backdrop change also removes the prefixed one.
    std::vector<std::pair<std::string, std::string>> declarations(const Model& old) const;

    bool operator==(const Model&) const = default;
};

// A node's effects; the empty model for a missing node.
Model effects_of(const design_core::Document& document, design_core::NodeId id);

std::vector<Function> split_functions(std::string_view text);
std::string join_functions(const Functions& functions);
// What the amount field shows for a function.
std::string amount_text(const Function& function);
// The argument written when the amount field of `name` is committed with `typed`.
std::string write_amount(std::string_view name, std::string_view typed);
// The Default column, "100%" for a name outside the table.
std::string_view default_amount(std::string_view name);
// The Unit column, empty for a name outside the table.
std::string_view unit_of(std::string_view name);
const FilterFunction* find_function(std::string_view name);

}  // namespace olvik::inspector::effects
