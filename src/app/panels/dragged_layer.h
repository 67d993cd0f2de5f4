#pragma once
// A dragged layer of the layers panel: its label at the time of the drag, its id, and the editor and
// process it came from, carried as the private MIME type `layer_mime`.

#include <cstdint>
#include <optional>
#include <string>

#include "app/panels/row_drag.h"
#include "design-core/document/node.h"

class QMimeData;

namespace olvik::layers {

using design_core::NodeId;
using panels::drag_preview;

inline constexpr const char* layer_mime = "application/x-olvik-layer";

struct DraggedLayer {
    std::string label;
    NodeId id;
    std::uint64_t editor = 0;
    std::int64_t process = 0;

    QMimeData* to_mime() const;
    static std::optional<DraggedLayer> from_mime(const QMimeData* data);
};

}  // namespace olvik::layers
