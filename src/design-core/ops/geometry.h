#pragma once
// Edit operations that move and size nodes in canvas units, switch a laid-out node to absolute
// positioning, and find free canvas space for new top-level frames. Geometry they write is rounded to
// two decimals; the layout they read is the editor's last layout of the document.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/base/geometry.h"
#include "design-core/ops/error.h"
#include "design-core/ops/layout.h"
#include "design-core/style/style.h"

namespace design_core::ops {

// New top-level frames go this far to the right of everything laid out.
inline constexpr float FREE_SPACE_GAP = 80;
inline constexpr std::string_view DEFAULT_ARTBOARD_STYLE = "background-color: #FFFFFF; overflow: hidden";

// v × 100 rounded to the nearest integer (halves away from zero), divided by 100, in single precision.
float round2(float v);

// A length in px as CSS text: the number as `fmt_num` writes it, then "px".
std::string px_text(float v);

// Writes a px length into a longhand, replacing whatever the property held (its token link and any
// unparsed text included).
void put_px(Style& style, Longhand longhand, float px);
// Makes the node absolutely positioned, replacing whatever its position held.
void put_absolute(Style& style);
// An absolute or fixed position.
bool is_out_of_flow(const Style& style);
// A width that layout would not keep when the node leaves its place: unset, auto or percentage-based.
bool width_follows_container(const Style& style);

// Moves a node by (dx, dy): a canvas root by its root position, an absolutely or fixed positioned child
// by its insets. False for any other child and for an id that names no node.
bool translate(Document& doc, NodeId id, float dx, float dy);

OpResult<Unit> resize(Document& doc, NodeId id, std::optional<float> width, std::optional<float> height);

// Switches a laid-out child to absolute positioning at the place it was laid out.
OpResult<Unit> make_absolute(Document& doc, const LayoutResults& layout, NodeId id);

// The node itself or its nearest ancestor that is a canvas root or positioned; the id itself when it
// names no node.
NodeId containing_block(const Document& doc, const LayoutResults& layout, NodeId id);

// 80 units right of the laid-out roots' right edge, level with the topmost; (0, 0) without layout.
Point next_free_position(std::span<const NodeId> roots, const LayoutResults& layout);

// Moves the given canvas roots of the current page so that their leftmost lands 80 units right of
// the page's laid-out roots, keeping their arrangement.
void place_in_free_space(Document& doc, const LayoutResults& layout, std::span<const NodeId> ids);

// A new top-level frame at `at`: white, clipping, `width` wide, `height` high (or at least 100 high and
// growing), with `css` declarations over those defaults. Gives its id and the warnings of the css.
std::pair<NodeId, std::vector<std::string>> create_artboard(Document& doc, std::string name, float width,
                                                            std::optional<float> height, Point at,
                                                            std::string_view css);

}  // namespace design_core::ops
