#pragma once
// The "Appearance" section: opacity, the corner radius (one value, or one per corner once split) and
// the blend mode of the selected nodes.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::sections {

struct BlendMode {
    std::string_view value;
    std::string_view label;
};

// The sixteen modes of `mix-blend-mode`, in menu order.
extern const std::array<BlendMode, 16> BLEND_MODES;

// The mode the popup shows for a declared `mix-blend-mode`: its own when it is exactly one of the
// sixteen values, else `normal`.
std::string_view blend_shown(const std::optional<std::string>& declared);

// Appends the section to the panel; its rows are built once and rearranged when the radius is split.
Section* render_appearance(Inspector& inspector);

}  // namespace olvik::inspector::sections
