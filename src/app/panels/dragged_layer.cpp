/*
 * Carries a dragged layer as a generic dragged row under the layers' own MIME type, the number of
 * the node id serving as the row's key.
 */
#include "app/panels/dragged_layer.h"

namespace olvik::layers {

QMimeData* DraggedLayer::to_mime() const {
    return panels::DraggedRow{label, id.value, editor, process}.to_mime(layer_mime);
}

std::optional<DraggedLayer> DraggedLayer::from_mime(const QMimeData* data) {
    const std::optional<panels::DraggedRow> row = panels::DraggedRow::from_mime(data, layer_mime);
    if (!row) return std::nullopt;
    return DraggedLayer{row->label, NodeId{row->key}, row->editor, row->process};
}

}  // namespace olvik::layers
