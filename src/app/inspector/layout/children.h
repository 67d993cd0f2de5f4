#pragma once
// The "Children" block of the Layout section: how a container lays out its children. The flow (a
// block stack, a flex column, a flex row or a grid), wrapping for flex rows, the 3 by 3 alignment grid
// with the distribution and the gap of a flex container, and the tracks, gaps and fill order of a grid.
// Every choice reads the first selected node (its computed style, so user-agent defaults count; its own
// `flex-wrap` and `grid-auto-flow`) and writes the same pairs to every selected node in one step.

#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

#include "app/inspector/fields.h"
#include "design-core/compute/computed.h"

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::layout {

enum class Flow : std::uint8_t { Stack, Vertical, Horizontal, Grid };

Flow flow_of(const design_core::Computed& computed);
// The pairs that give a container the flow; Stack and Grid leave `flex-direction` as it is.
Pairs flow_writes(Flow flow);
// The cell index (0 start, 1 centre, 2 end) of a computed alignment keyword.
int alignment_position(design_core::Align align);
// Is the computed `justify-content` one of the three space keywords?
bool spaced(const design_core::Computed& computed);
// The current option of the fill order popup, from the node's own `grid-auto-flow` text.
std::string fill_order(const std::optional<std::string>& declared);

// What a click on cell (x, y) writes to a flex container of that computed style.
Pairs cell_writes(const design_core::Computed& computed, int x, int y);

// Appends the block's rows to the Layout section; each row shows only while it applies to the first
// selected node (a container with a computed style).
void render_children(Inspector& inspector, Section& section);

// The 3 by 3 grid of cells "align-{x}-{y}", each a small widget that marks where the children go.
QWidget* alignment_grid(Inspector& inspector);

}  // namespace olvik::inspector::layout
