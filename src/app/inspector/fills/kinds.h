#pragma once
// What the Fill section makes of a background layer: its kind (the layer's variant), its angle, the one
// conversion from a layer to a layer of another kind, and the fixed values new layers and new stops
// start from. Pure data over the CSS layer types; no widgets.

#include <cstdint>
#include <optional>
#include <vector>

#include "design-core/css/background.h"

namespace olvik::inspector::fills {

// The kind of a layer, in the order of the layer variants. A "none" layer inside a list counts as an
// image layer: it has no stops and no angle, and the kind popup cannot turn it into a gradient.
enum class Kind : std::uint8_t { Linear, Radial, Conic, Image };

Kind kind_of(const design_core::BgImage& layer);
bool is_gradient(const design_core::BgImage& layer);

// The stops of a gradient; null for an image layer.
std::vector<design_core::ColorStop>* stops_of(design_core::BgImage& layer);
const std::vector<design_core::ColorStop>* stops_of(const design_core::BgImage& layer);

// Degrees: a linear gradient's direction (a `to` direction as the angle its sides stand for, 180 when it
// names none), a conic gradient's start; none for radial gradients and images.
std::optional<float> layer_angle(const design_core::BgImage& layer);

// A new layer of `kind` built from `layer`: the stops survive, every other setting of the kind starts
// afresh (a linear gradient at the source's angle, else 180; a centred ellipse; a conic from 0 around
// the centre). To `Image` the layer comes back unchanged.
design_core::BgImage convert(const design_core::BgImage& layer, Kind kind);

// A linear gradient at 180 degrees from opaque black at 0% to opaque white at 100%.
design_core::BgImage default_layer();

// The stop that adding a stop appends: at 100%, in the colour of the layer's last stop (opaque white
// when it has none).
design_core::ColorStop appended_stop(const design_core::BgImage& layer);

}  // namespace olvik::inspector::fills
