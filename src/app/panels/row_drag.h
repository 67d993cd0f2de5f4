#pragma once
// What a dragged row of a side panel carries, and the picture that follows the pointer. A row is dragged
// as a private MIME type that names the process and the editor it came from and the row's own key, with
// its label beside it: a panel takes only its own editor's rows, so a row dragged onto another
// document's panel moves nothing there.

#include <cstdint>
#include <optional>
#include <string>

#include <QPixmap>
#include <QString>

#include "app/editor/editor.h"

class QMimeData;

namespace olvik::panels {

struct DraggedRow {
    std::string label;
    std::uint64_t key = 0;
    std::uint64_t editor = 0;
    std::int64_t process = 0;

    // A row of `editor` in this process.
    static DraggedRow of(const EditorHandle& editor, std::uint64_t key, std::string label);
    // Encoded as `mime`: "{process} {editor} {key}", the label under "{mime};label".
    QMimeData* to_mime(const char* mime) const;
    // None unless `data` holds `mime` as three decimal numbers.
    static std::optional<DraggedRow> from_mime(const QMimeData* data, const char* mime);
};

// Whether a row dragged from `editor` in `process` is one of `handle`'s rows in this process.
bool from_editor(std::uint64_t editor, std::int64_t process, const EditorHandle& handle);

// The picture that follows the pointer during a drag: the label on the popover surface, a 1 px border and
// the medium shadow, `kit::MEDIUM_SHADOW_MARGIN` px of room around it.
QPixmap drag_preview(const QString& label, qreal dpr);

}  // namespace olvik::panels
