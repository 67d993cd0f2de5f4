#pragma once
// Every edit of background layers made in the Fill section ends here. The section shows the first
// selected node's layers; an edit rebuilds that list (the rows' values read in, the action's change
// applied) and writes it as `background-image` to every selected node whose layers equal the first
// node's. A change made with `all_nodes` (adding a layer) also reaches the other nodes, applied to their
// own lists. All of it is one editor step.
//
// CSS pairs the lists of `background-size`, `background-position` and `background-repeat` with the
// layers by index, so a layer inserted or removed at an index also inserts that property's initial value
// there, or drops its entry, where the property holds more than one value; a single value applies to
// every layer and stays.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "app/editor/editor.h"
#include "app/inspector/fields.h"
#include "design-core/css/background.h"

namespace olvik::inspector {
class Inspector;
}

namespace olvik::inspector::fills {

using Layers = std::vector<design_core::BgImage>;

// A change of a layer list. `apply` may be called more than once (on the shown list, then on each
// differing node's own). `moves` says where it inserts or removes a layer, for the per-layer lists.
struct Change {
    enum class Move : std::uint8_t { None, Insert, Remove };
    std::function<void(Layers&)> apply;
    Move move = Move::None;
    std::size_t index = 0;

    static Change none() { return Change{}; }
};

// The first selected node's layers; empty for no selection, a missing node or no `background-image`.
Layers fill_layers(const Editor& editor);

// The per-node pairs of one write (see above): `old` is what the section showed, `now` the list for
// the first node and the nodes equal to it (already changed).
EachPairs fill_writes(const Editor& editor, const Layers& old, const Layers& now, bool all_nodes, const Change& change);

// The per-layer list of one of the three properties after a layer was inserted (`insert`) or removed at
// `index`: the value itself when it holds one entry or none (nothing to change), else the list with the
// initial value inserted there or that entry dropped.
std::string moved_layer_list(std::string_view property, std::string_view value, bool insert, std::size_t index);

// Sends `fill_writes` to the editor through the inspector's `apply_each` (with its merge key).
void write_fills(Inspector& inspector, const Layers& old, const Layers& now, bool all_nodes, const Change& change);

}  // namespace olvik::inspector::fills
