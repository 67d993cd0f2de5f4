// In-place text editing on the canvas: a text node opened by Enter or a double-click (or made by the Text
// tool) is edited in a working copy whose every change is written to the node at once, while the whole
// edit stays one undo step, settled when it ends. Caret and selection are found on the laid-out text
// through the offset map between the raw text and the prepared one; the 25 text actions of the
// "CanvasText" key context move the caret, edit, and copy and paste plain text.

#include "app/canvas/text/text_editing.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>

#include <algorithm>
#include <string>
#include <utility>

#include "app/canvas/canvas_view.h"
#include "app/canvas/text/text_input.h"
#include "design-core/ops/style.h"
#include "design-core/text/prepare.h"

namespace olvik::canvas {

namespace {

// A press this close around the text's box, in window units, still belongs to the text.
constexpr float kTextSlack = 4;

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

}  // namespace

std::size_t TextEditing::line_of(const design_core::TextLayout& layout, std::size_t at) {
    const auto& lines = layout.lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (at >= lines[i].start && at < lines[i].end) return i;
        if (at == lines[i].end && (i + 1 == lines.size() || lines[i + 1].paragraph != lines[i].paragraph))
            return i;
    }
    return lines.size() - 1;
}

void TextEditing::changed() {
    view_.request_frame();
}

// ---- Start, sync and end ----

void TextEditing::start(bool created) {
    Editor& e = *view_.editor();
    if (e.selection.size() != 1) return;
    // An edit still open is settled first: each edit is its own step.
    if (edit_) end();
    if (e.selection.size() != 1) return;
    const NodeId node = e.selection.front();
    const design_core::Node* found = e.document.get(node);
    const std::string* text = found ? found->content.text_value() : nullptr;
    if (!text) return;
    TextEdit edit;
    edit.node = node;
    edit.text = *text;
    edit.start = 0;
    edit.end = edit.text.size();
    if (created) {
        // The node's creation took the step this edit belongs to.
        edit.created_at = e.document.version();
    } else {
        Editor::Update update(e);
        e.document.checkpoint();
    }
    step_ = HistoryMark::of(e.document);
    view_.set_text_edit(std::move(edit));
}

void TextEditing::sync() {
    if (!edit_) return;
    Editor& e = *view_.editor();
    const NodeId node = edit_->node;
    const std::string text = edit_->text;
    {
        Editor::Update update(e);
        (void)design_core::ops::set_text(e.document, node, text);
        e.changed();
    }
    changed();
}

void TextEditing::end() {
    // A composition still open stays as typed.
    view_.text_input().finish_composition();
    std::optional<TextEdit> taken = std::exchange(edit_, std::nullopt);
    const std::optional<HistoryMark> step = std::exchange(step_, std::nullopt);
    view_.set_key_context();
    if (!taken) return;
    Editor& e = *view_.editor();
    design_core::Document& doc = e.document;
    // The edit's step is settled only while it is the newest; a step taken since (an agent's edit) stays.
    const bool owns_step = step && step->holds(doc);
    auto drop_if_unchanged = [&] {
        if (owns_step && !doc.history_suspended() && doc.unchanged_since_checkpoint(true))
            doc.discard_checkpoint();
    };
    {
        Editor::Update update(e);
        if (blank(taken->text) && doc.contains(taken->node)) {
            if (!taken->created_at) {
                // An existing text emptied: the layer goes, in the edit's step.
                doc.remove(taken->node);
            } else if (owns_step && *taken->created_at == doc.version()) {
                // Made for this edit and left as it was made: no trace at all.
                doc.revert_checkpoint();
            } else {
                doc.remove(taken->node);
                drop_if_unchanged();
            }
            std::erase(e.selection, taken->node);
            e.emit_event(EditorEvent::SelectionChanged);
        } else {
            drop_if_unchanged();
        }
        e.changed();
    }
    changed();
}

// ---- Geometry ----

std::optional<TextGeometry> TextEditing::geometry() const {
    if (!edit_) return std::nullopt;
    const Editor& e = *view_.editor();
    const design_core::LayoutBox* box = e.layout ? e.layout->get(edit_->node) : nullptr;
    if (!box || !box->text) return std::nullopt;
    const design_core::TextBox& text = *box->text;
    design_core::PreparedText prepared =
        design_core::prepare_text_with_map(edit_->text, text.style->white_space, text.style->text_transform);
    return TextGeometry{text, OffsetMap(edit_->text, std::move(prepared.map))};
}

std::optional<std::size_t> TextEditing::index_at(Point at) const {
    const std::optional<TextGeometry> laid_out = geometry();
    if (!laid_out) return std::nullopt;
    return laid_out->map.to_raw(laid_out->box.index_at(at.x, at.y));
}

// ---- Pointer ----

bool TextEditing::mouse_down(int click_count, bool shift, Point at) {
    if (!edit_) return false;
    // A press moves the caret, or ends the edit: either way a composition stays as typed.
    view_.text_input().finish_composition();
    const Editor& e = *view_.editor();
    const design_core::LayoutBox* box = e.layout ? e.layout->get(edit_->node) : nullptr;
    if (!box) return false;
    const float slack = kTextSlack / e.camera.zoom;
    const Rect& r = box->rect;
    if (at.x < r.x - slack || at.x > r.x + r.w + slack || at.y < r.y - slack || at.y > r.y + r.h + slack) {
        return false;
    }
    const std::optional<std::size_t> index = index_at(at);
    if (!index) return false;
    TextEdit& edit = *edit_;
    if (click_count == 2) {
        const ByteRange word = edit.word_at(*index);
        edit.start = word.first;
        edit.end = word.second;
    } else if (click_count >= 3) {
        edit.start = 0;
        edit.end = edit.text.size();
    } else {
        edit.move_to(*index, shift);
        view_.gesture_ = TextSelect{};
    }
    changed();
    return true;
}

void TextEditing::select_to(std::size_t index) {
    if (!edit_) return;
    edit_->move_to(index, true);
    changed();
}

void TextEditing::select_word_at_caret() {
    if (!edit_) return;
    const ByteRange word = edit_->word_at(edit_->caret());
    edit_->start = word.first;
    edit_->end = word.second;
    changed();
}

// ---- Caret moves ----

void TextEditing::move(TextMove kind, bool extend) {
    if (!edit_) return;
    TextEdit& edit = *edit_;
    const std::size_t caret = edit.caret();
    // A selection collapses to the side the move goes to, and goes no further.
    if (!edit.empty_selection() && !extend && (kind == TextMove::Left || kind == TextMove::Right)) {
        const std::size_t to = kind == TextMove::Left ? edit.start : edit.end;
        edit.move_to(to, false);
        changed();
        return;
    }
    std::size_t to = caret;
    switch (kind) {
        case TextMove::Left:
            to = edit.previous(caret);
            break;
        case TextMove::Right:
            to = edit.next(caret);
            break;
        case TextMove::WordLeft:
            to = edit.word_left(caret);
            break;
        case TextMove::WordRight:
            to = edit.word_right(caret);
            break;
        case TextMove::LineStart:
            to = edit.line_start(caret);
            break;
        case TextMove::LineEnd:
            to = edit.line_end(caret);
            break;
        case TextMove::Up:
        case TextMove::Down: {
            const std::optional<TextGeometry> geometry = this->geometry();
            if (!geometry) break;
            const bool up = kind == TextMove::Up;
            const design_core::TextLayout& layout = *geometry->box.layout;
            // A text without lines (a fresh, empty one): up to the start, down to the end.
            if (layout.lines.empty()) {
                to = up ? 0 : edit.text.size();
                break;
            }
            const std::size_t at = geometry->map.to_prepared(caret);
            const std::size_t line = line_of(layout, at);
            if (!edit.goal_x) edit.goal_x = geometry->box.line_x_of(line, at).x;
            if (up && line == 0) {
                to = 0;
            } else if (!up && line + 1 == layout.lines.size()) {
                to = edit.text.size();
            } else {
                // The middle of the neighbouring line, at the column aimed for.
                const float top = geometry->box.y + layout.lines[line].top;
                const float y = top + (up ? -0.5f : 1.5f) * layout.line_height;
                to = geometry->map.to_raw(geometry->box.index_at(*edit.goal_x, y));
            }
            break;
        }
    }
    edit.move_to(to, extend);
    changed();
}

// ---- Edits ----

void TextEditing::replace(ByteRange range, std::string_view with, std::size_t caret) {
    TextEdit& edit = *edit_;
    const std::size_t from = edit.clamp(std::min(range.first, range.second));
    const std::size_t to = edit.clamp(std::max(range.first, range.second));
    edit.text.replace(from, to - from, with);
    edit.marked.reset();
    edit.goal_x.reset();
    edit.start = edit.end = edit.clamp(caret);
    edit.reversed = false;
    sync();
}

void TextEditing::action(actions::ActionId action) {
    if (!edit_) return;
    using actions::ActionId;
    TextEdit& edit = *edit_;
    const ByteRange selection{edit.start, edit.end};
    // What typing-like edits replace: the composition while one is open, else the selection.
    const ByteRange target = edit.marked.value_or(selection);
    // The input method forgets a composition that an action replaced.
    const bool composing = edit.marked.has_value();
    auto forget_composition = [this, composing] {
        if (composing && !(edit_ && edit_->marked)) QGuiApplication::inputMethod()->reset();
    };
    auto selected_text = [&] {
        return QString::fromStdString(edit.text.substr(edit.start, edit.end - edit.start));
    };
    switch (action) {
        case ActionId::TextLeft:
            return move(TextMove::Left, false);
        case ActionId::TextRight:
            return move(TextMove::Right, false);
        case ActionId::TextUp:
            return move(TextMove::Up, false);
        case ActionId::TextDown:
            return move(TextMove::Down, false);
        case ActionId::TextWordLeft:
            return move(TextMove::WordLeft, false);
        case ActionId::TextWordRight:
            return move(TextMove::WordRight, false);
        case ActionId::TextLineStart:
            return move(TextMove::LineStart, false);
        case ActionId::TextLineEnd:
            return move(TextMove::LineEnd, false);
        case ActionId::TextSelectLeft:
            return move(TextMove::Left, true);
        case ActionId::TextSelectRight:
            return move(TextMove::Right, true);
        case ActionId::TextSelectUp:
            return move(TextMove::Up, true);
        case ActionId::TextSelectDown:
            return move(TextMove::Down, true);
        case ActionId::TextSelectWordLeft:
            return move(TextMove::WordLeft, true);
        case ActionId::TextSelectWordRight:
            return move(TextMove::WordRight, true);
        case ActionId::TextSelectLineStart:
            return move(TextMove::LineStart, true);
        case ActionId::TextSelectLineEnd:
            return move(TextMove::LineEnd, true);
        case ActionId::TextBackspace: {
            const ByteRange range =
                edit.empty_selection() ? ByteRange{edit.previous(edit.caret()), edit.caret()} : selection;
            return replace(range, "", range.first);
        }
        case ActionId::TextDelete: {
            const ByteRange range =
                edit.empty_selection() ? ByteRange{edit.caret(), edit.next(edit.caret())} : selection;
            return replace(range, "", range.first);
        }
        case ActionId::TextDeleteWordLeft: {
            const ByteRange range =
                edit.empty_selection() ? ByteRange{edit.word_left(edit.caret()), edit.caret()} : selection;
            return replace(range, "", range.first);
        }
        case ActionId::TextNewline:
            replace(target, "\n", std::min(target.first, target.second) + 1);
            return forget_composition();
        case ActionId::TextSelectAll:
            edit.start = 0;
            edit.end = edit.text.size();
            edit.reversed = false;
            return changed();
        case ActionId::TextCopy:
            QApplication::clipboard()->setText(selected_text());
            return;
        case ActionId::TextCut:
            QApplication::clipboard()->setText(selected_text());
            replace(target, "", std::min(target.first, target.second));
            return forget_composition();
        case ActionId::TextPaste:
            view_.text_input().paste(QApplication::clipboard()->mimeData());
            return forget_composition();
        case ActionId::TextCommit:
            return end();
        default:
            return;
    }
}

}  // namespace olvik::canvas
