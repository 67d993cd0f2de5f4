#pragma once
// The "Position" section: how the selected nodes are placed. A position mode (In flow, Relative,
// Absolute, Fixed, Sticky) sets `position` with the insets that go with it; X and Y say where the first
// node's border box stands in its parent's (a canvas root: on the canvas); the rotation, the stacking
// order and the two flips, written as `scale`; and, for positioned nodes, the four insets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::layout {

enum class Mode : std::uint8_t { InFlow, Relative, Absolute, Fixed, Sticky };

// The mode of a node's declared `position`: unset and `static` are In flow.
Mode mode_of(const design_core::Node& node);

// The mode every selected node the document holds shares, in selection order; none when they differ or
// none was found.
std::optional<Mode> common_mode(const design_core::Document& document,
                                const std::vector<design_core::NodeId>& ids);

// Switches the nodes to `mode` as one undo step, each with the insets that mode keeps or needs; a node
// `make_absolute` cannot place (a canvas root, no layout) is left as it was. No step when nothing
// changed.
void set_position_mode(Editor& editor, const std::vector<design_core::NodeId>& ids, Mode mode);

// Which axes the `scale` text flips: the pieces that parse as numbers, in order; one number flips both
// axes when negative, two flip each axis by its own sign.
struct Flips {
    bool horizontal = false;
    bool vertical = false;
    bool operator==(const Flips&) const = default;
};
Flips flips_of(const std::optional<std::string>& scale);

// The `scale` to write when one axis of `flips` is turned over: "-1 1", "1 -1", "-1 -1", or empty (no
// flip left, which removes `scale`).
std::string flipped_scale(Flips flips, bool horizontal);

enum class Coordinate : std::uint8_t { X, Y };

// X or Y of the first selected node: its border box from its parent's border box (a canvas root: its
// canvas position), two decimals; empty without a node or a layout.
std::string read_coordinate(const Editor& editor, Coordinate axis);

// Puts every selected canvas root at the typed place on the canvas on that axis, and every absolute or
// fixed child's border box at the typed distance from its parent's border box (`left` or `top`,
// measured from its containing block; `right` or `bottom` removed), as one step; other nodes stay. The
// refusal's message when the text is no number.
std::optional<std::string> commit_coordinate(Editor& editor, Coordinate axis, std::string_view text,
                                             const std::optional<std::string>& merge_key);

// Appends the section to the panel, its rows built once, and gives the core the `x` and `y` paths.
Section* render_position(Inspector& inspector);

}  // namespace olvik::inspector::layout
