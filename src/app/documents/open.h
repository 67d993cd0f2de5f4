#pragma once
// The tests opening makes before it places a design: whether an open design already has the file, and
// whether a tab is untouched enough to receive it.

#include <cstdint>
#include <string_view>

namespace olvik::documents {

// Whether a design saved at `open_path` is the file at `asked`: equal as paths, or else both made
// canonical (absolute, links resolved) now and equal. A path that cannot be made canonical matches only
// as a path.
bool same_document_file(std::string_view open_path, std::string_view asked);

// What the untouched-tab test reads of a tab's editor.
struct TabState {
    bool has_path = false;
    bool has_name = false;
    bool has_layers = false;
    std::uint64_t revision = 0;
    std::uint64_t saved_revision = 0;
};

// No file, no stored name, no layers and no unsaved change: an empty design that a file may fill.
bool untouched(const TabState& tab);

}  // namespace olvik::documents
