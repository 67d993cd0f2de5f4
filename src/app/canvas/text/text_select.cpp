/*
 * Extends the text selection to the position under the pointer on each move; off the text, it
 * stays unchanged.
 */
#include "app/canvas/text/text_select.h"

#include "app/canvas/canvas_view.h"
#include "app/canvas/text/text_editing.h"

namespace olvik::canvas {

void TextSelect::move(const GestureContext& cx, Point, Point at) {
    if (const std::optional<std::size_t> index = cx.view.text_editing().index_at(at))
        cx.view.text_editing().select_to(*index);
    cx.changed();
}

}  // namespace olvik::canvas
