#pragma once
// One row of the Fill section per background layer. A gradient's row: its kind popup ("fill-type-{i}"),
// the angle (not for a radial gradient) and the remove button ("remove-layer-{i}"); one line per colour
// stop with its picker, "Stop {n}", its position in % and, while the gradient has more than two stops,
// "remove-stop-{i}-{j}"; then "add-stop-{i}". An image layer's row: the image's file name (elided) and the
// remove button, then the size popup ("bg-size-{i}"), which sets `background-size` on every selected node.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/inspector/fills/rows.h"

class QWidget;

namespace olvik::inspector::fills {

// The file name of an image reference: after its last "/", before the first "?" of that part.
std::string image_name(std::string_view url);
// The size popup's value for a `background-size` text: "cover", "contain", "100% 100%", else "auto".
std::string size_choice(const std::optional<std::string>& background_size);

// The row of layer `index`, placing the widgets of `row`.
QWidget* render_fill_layer(Fills& fills, std::size_t index, FillRow& row, const design_core::BgImage& layer);

}  // namespace olvik::inspector::fills
