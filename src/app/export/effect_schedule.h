#pragma once
// Effect requests turned into renders. Painting only records requests; `render_effects` takes them after a
// frame and runs them one after the other; `prepare_with_quality` renders what a subtree needs at a scale,
// innermost first, so that an ancestor's render finds its descendants' images. Exports prepare exactly.

#include <functional>
#include <optional>

#include "app/export/effect_render.h"

namespace olvik::effects {

// Renders and stores the effect images that `target` (a node and its descendants; none: the current page)
// needs at `scale`. `exact`: full scale, and images that were not exact or failed are made again.
async::Task<async::Done> prepare_with_quality(EffectContext context, std::optional<design_core::NodeId> target,
                                              float scale, bool exact);
// The export's preparation: exact.
async::Task<async::Done> prepare(EffectContext context, std::optional<design_core::NodeId> target, float scale);

// The canvas's effect task for the store's pending requests, unless one is running; `repaint` runs after each
// request and at the end. Nothing is started when nothing is pending.
std::optional<async::Task<async::Done>> render_effects(EffectContext context, std::function<void()> repaint);

}  // namespace olvik::effects
