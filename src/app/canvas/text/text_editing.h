#pragma once
// The in-place edit of a text node on the canvas (text_editing.cpp): the edit itself (text/text_edit.h),
// the undo step it settles when it ends, and what the pointer, the caret moves and the 25 text actions do
// to it. The view starts and ends it and routes the "CanvasText" actions to it. UI thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "app/actions/vocabulary.h"
#include "app/canvas/gestures/move.h"
#include "app/canvas/text/text_edit.h"
#include "design-core/base/geometry.h"
#include "design-core/text/text_box.h"

namespace olvik::canvas {

class CanvasView;

// The edited node's laid-out text and the map from the edit's text to it.
struct TextGeometry {
    design_core::TextBox box;
    OffsetMap map;
};

enum class TextMove : std::uint8_t { Left, Right, Up, Down, WordLeft, WordRight, LineStart, LineEnd };

class TextEditing {
  public:
    explicit TextEditing(CanvasView& view) : view_(view) {}

    const std::optional<TextEdit>& edit() const { return edit_; }
    // The open edit for the platform's text input to change, or null.
    TextEdit* current() { return edit_ ? &*edit_ : nullptr; }
    // The edit as it stands replaced, its step left alone (the view then sets its key context).
    void set(std::optional<TextEdit> edit) { edit_ = std::move(edit); }

    // Opens the single selected text node for editing in place, its whole text selected; `created`: the
    // Text tool just made it (its creation's step is the edit's). One undo step for the whole edit.
    void start(bool created);
    // Closes the edit and settles its step: kept when the document changed, dropped when not; a text left
    // empty removes its node (a node made for the edit and left empty leaves no step at all).
    void end();
    // Writes the edit's text into its node.
    void sync();

    // None without a text edit, a layout box or laid-out text.
    std::optional<TextGeometry> geometry() const;
    // The text position under canvas point `at`, or none.
    std::optional<std::size_t> index_at(design_core::Point at) const;
    // A press at canvas point `at`: true when the text took it (within its border box and 4 window units
    // around it): a caret (extended with Shift) and a TextSelect gesture, the word for a double click,
    // everything for a triple click.
    bool mouse_down(int click_count, bool shift, design_core::Point at);
    // The selection runs from its fixed end to `index`.
    void select_to(std::size_t index);
    // The word around the caret becomes the selection.
    void select_word_at_caret();
    void move(TextMove kind, bool extend);
    // One of the 25 text actions; nothing without a text edit.
    void action(actions::ActionId action);

    // The line of a laid-out text that holds prepared offset `at`: an offset at a line's end belongs to it
    // when the next line starts another paragraph (a hard break ends it) or no line follows, else to the
    // next.
    static std::size_t line_of(const design_core::TextLayout& layout, std::size_t at);

  private:
    // Replaces `range` of the edited text by `with` and puts a caret at `caret`, then writes the text.
    void replace(ByteRange range, std::string_view with, std::size_t caret);
    void changed();

    CanvasView& view_;
    std::optional<TextEdit> edit_;
    // The history right after the edit's step was opened: the edit settles that step only while it is
    // still the newest.
    std::optional<HistoryMark> step_;
};

}  // namespace olvik::canvas
