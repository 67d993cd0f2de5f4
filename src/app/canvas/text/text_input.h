#pragma once
// The platform's text input on the canvas: typed characters and input-method compositions (dead keys,
// compose sequences, input methods for Chinese, Japanese, Korean and the like) reach the open text edit
// here. The operations speak in UTF-16 code units, as the platform counts text, converted through the
// text edit's own conversions; each does nothing (or answers nothing) without an open text edit.
//
// Qt keeps a composition outside the text and reports it with every event; the canvas keeps it inside
// the text, laid out and written to the node like the rest, so that what the person sees is what the
// document holds. `input_method_event` and `input_method_query` translate between the two: Qt's queries
// are answered as Qt counts, with the composition taken out.

#include <QRectF>
#include <QString>
#include <QVariant>
#include <Qt>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/canvas/text/text_edit.h"
#include "design-core/base/geometry.h"

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace olvik::canvas {

class CanvasView;

// [start, end) in UTF-16 code units of the edited text.
using Utf16Range = ByteRange;

struct Utf16Selection {
    Utf16Range range;
    bool reversed = false;  // the caret is at the range's start

    bool operator==(const Utf16Selection&) const = default;
};

// A piece of the edited text and the range it was actually taken from.
struct Utf16Text {
    std::string text;
    Utf16Range range;

    bool operator==(const Utf16Text&) const = default;
};

// What the canvas asks of the input method: the toolkit's defaults for a text that takes line breaks.
struct TextInputConfiguration {
    Qt::InputMethodHints hints = Qt::ImhMultiLine;

    bool operator==(const TextInputConfiguration&) const = default;
};

class TextInput {
  public:
    explicit TextInput(CanvasView& view) : view_(view) {}

    // ---- The text input handler's operations ----
    std::optional<Utf16Selection> selected_text_range() const;
    // The composition's range, none while nothing is being composed.
    std::optional<Utf16Range> marked_text_range() const;
    // A range that ends inside a character is widened to the whole character.
    std::optional<Utf16Text> text_for_range(Utf16Range range) const;
    // Commits `text` over `range`, or without one over the composition, else the selection; the
    // composition closes and the caret follows the text.
    void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text);
    // Shows `text` as the composition over the same target, the caret after it or at `selected` (counted
    // within `text`); an empty text closes the composition.
    void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                        std::optional<Utf16Range> selected);
    // Closes the composition, keeping its text.
    void unmark_text();
    // Where the candidate window goes: a one unit wide rectangle, one line high, at the start of `range`,
    // in the coordinates of `element` (the canvas's own bounds in the coordinates wanted).
    std::optional<QRectF> bounds_for_range(Utf16Range range, QRectF element) const;
    // The UTF-16 offset under `at`, a point in the canvas's own coordinates; none off the text.
    std::optional<std::size_t> character_index_for_point(QPointF at) const;
    bool accepts_text_input() const { return true; }
    // The item's text over the composition (closing it) or the selection, the caret after it; an item
    // without text changes nothing. The text edit's Paste comes here.
    void paste(const QMimeData* item);
    // The platform cannot move the selection: ignored.
    void set_selected_text_range(Utf16Range) {}
    // The whole text is editable: none.
    std::optional<Utf16Range> text_input_editable_range() const { return std::nullopt; }
    TextInputConfiguration text_input_configuration() const { return {}; }

    // ---- Qt's input onto them ----
    // A key that no binding took: printable text without Ctrl or Meta is typed. True when typed.
    bool key_press(const QKeyEvent& event);
    void input_method_event(const QInputMethodEvent& event);
    QVariant input_method_query(Qt::InputMethodQuery query) const;
    // The composition stays as typed and the input method forgets its own: before an edit ends, a press
    // moves the caret, or an action replaces the composition.
    void finish_composition();
    // After a frame: the input method is told when the caret, its place on the screen or the text moved.
    void after_frame();
    // How often the input method was told so.
    std::size_t updates_sent() const { return updates_sent_; }

  private:
    TextEdit* edit() const;
    // The text as Qt sees it: the composition taken out, the cursor where it stood.
    struct Plain {
        QString text;
        qsizetype cursor = 0;
        qsizetype anchor = 0;
        bool operator==(const Plain&) const = default;
    };
    Plain plain() const;
    // The replacement of a commit, from Qt's offsets in the plain text.
    void commit(const QInputMethodEvent& event);

    CanvasView& view_;
    // What Qt was last told: the plain text and the caret's rectangle.
    std::optional<std::pair<Plain, QRectF>> told_;
    std::size_t updates_sent_ = 0;
};

}  // namespace olvik::canvas
