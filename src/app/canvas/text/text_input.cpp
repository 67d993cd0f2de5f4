/*
 * Carries keys, pastes and input-method events into the open text edit and answers Qt's queries
 * from it. Typed, pasted and committed text goes through replace_text_in_range, preedit text
 * through replace_and_mark_text_in_range; both change the UTF-8 text and then call sync() to write
 * it to the node. An input-method event applies its commit before its preedit. Offsets are UTF-16
 * outside and bytes inside, and Qt's own offsets leave out the composition that the edit's text
 * includes. After a frame, a changed text, cursor or rectangle is announced to Qt, which then
 * queries again.
 */
#include "app/canvas/text/text_input.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

#include "app/canvas/canvas_view.h"
#include "app/canvas/text/text_editing.h"

namespace olvik::canvas {

namespace {

// The bytes an edit replaces: `range`, or without one the composition while one is open, else the
// selection; both ends on character boundaries, in order.
ByteRange target_of(const TextEdit& edit, std::optional<Utf16Range> range) {
    const ByteRange r =
        range ? edit.range_from_utf16(*range) : edit.marked.value_or(ByteRange{edit.start, edit.end});
    // Callers subtract the first end from the second as unsigned sizes, so a reversed range would
    // wrap around.
    return {edit.clamp(std::min(r.first, r.second)), edit.clamp(std::max(r.first, r.second))};
}

std::size_t utf16_length(const TextEdit& edit) {
    return edit.range_to_utf16({0, edit.text.size()}).second;
}

std::size_t utf16_at(const TextEdit& edit, std::size_t byte) {
    return edit.range_to_utf16({byte, byte}).first;
}

}  // namespace

// Points into the view's optional edit, so it is fetched anew in each operation and not kept in a
// field.
TextEdit* TextInput::edit() const {
    return view_.text_editing().current();
}

// ---- The handler's operations ----

std::optional<Utf16Selection> TextInput::selected_text_range() const {
    const TextEdit* e = edit();
    if (!e) return std::nullopt;
    return Utf16Selection{e->range_to_utf16({e->start, e->end}), e->reversed};
}

std::optional<Utf16Range> TextInput::marked_text_range() const {
    const TextEdit* e = edit();
    if (!e || !e->marked) return std::nullopt;
    return e->range_to_utf16(*e->marked);
}

std::optional<Utf16Text> TextInput::text_for_range(Utf16Range range) const {
    const TextEdit* e = edit();
    if (!e) return std::nullopt;
    const ByteRange bytes = target_of(*e, range);
    return Utf16Text{e->text.substr(bytes.first, bytes.second - bytes.first), e->range_to_utf16(bytes)};
}

void TextInput::replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) {
    TextEdit* e = edit();
    if (!e) return;
    // The target is taken before the mark is cleared: without a range it is the composition, and
    // afterwards it would be the selection.
    const auto [from, to] = target_of(*e, range);
    e->marked.reset();
    e->text.replace(from, to - from, text);
    // The caret lands behind the new text: bytes 1 to 3 of "abcd" replaced by "xyz" give "axyzd"
    // with the caret at 4.
    e->start = e->end = from + text.size();
    e->reversed = false;
    e->goal_x.reset();
    view_.text_editing().sync();
}

void TextInput::replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                               std::optional<Utf16Range> selected) {
    TextEdit* e = edit();
    if (!e) return;
    const auto [from, to] = target_of(*e, range);
    e->text.replace(from, to - from, text);
    e->start = e->end = from + text.size();
    e->reversed = false;
    e->goal_x.reset();
    if (text.empty()) {
        e->marked.reset();
    } else {
        e->marked = ByteRange{from, from + text.size()};
    }
    if (selected) {
        // Counted in the composition's own text.
        TextEdit within;
        // A scratch edit holding only the composition converts its offsets to bytes. With "né"
        // inserted at byte 4, a caret at UTF-16 offset 2 is byte 3 inside it, so byte 7 of the
        // text.
        within.text = std::string(text);
        const ByteRange inner = within.range_from_utf16(*selected);
        e->start = from + std::min(inner.first, inner.second);
        e->end = from + std::max(inner.first, inner.second);
    }
    view_.text_editing().sync();
}

void TextInput::unmark_text() {
    TextEdit* e = edit();
    if (!e || !e->marked) return;
    e->marked.reset();
    // The text itself stays the same, so there is nothing to sync to the node.
    view_.changed();
}

std::optional<QRectF> TextInput::bounds_for_range(Utf16Range range, QRectF element) const {
    const TextEdit* e = edit();
    if (!e) return std::nullopt;
    const std::optional<TextGeometry> geometry = view_.text_editing().geometry();
    if (!geometry) return std::nullopt;
    const design_core::TextBox& box = geometry->box;
    // The layout counts in prepared offsets, not in bytes of the edit's text, hence the map.
    const std::size_t offset = geometry->map.to_prepared(target_of(*e, range).first);
    // Without a layout the answer is the box's corner with no height; with a layout but no lines,
    // the corner with the line height.
    design_core::Point at{box.x, box.y};
    float line_height = 0;
    if (box.layout) {
        line_height = box.layout->line_height;
        if (!box.layout->lines.empty()) {
            const std::size_t line = TextEditing::line_of(*box.layout, offset);
            at = {box.line_x_of(line, offset).x, box.y + box.layout->lines[line].top};
        }
    }
    const Camera& camera = view_.editor()->camera;
    // With zoom 2 and pan 10, canvas x 30 lands at 70 from the element's left edge. The width of 1
    // is not scaled.
    return QRectF(element.x() + camera.pan_x + at.x * camera.zoom,
                  element.y() + camera.pan_y + at.y * camera.zoom, 1, line_height * camera.zoom);
}

std::optional<std::size_t> TextInput::character_index_for_point(QPointF at) const {
    const TextEdit* e = edit();
    if (!e) return std::nullopt;
    const Camera& camera = view_.editor()->camera;
    const design_core::Point canvas{float((at.x() - camera.pan_x) / camera.zoom),
                                    float((at.y() - camera.pan_y) / camera.zoom)};
    const std::optional<std::size_t> index = view_.text_editing().index_at(canvas);
    if (!index) return std::nullopt;
    return utf16_at(*e, *index);
}

void TextInput::paste(const QMimeData* item) {
    if (!edit() || !item || !item->hasText()) return;
    const std::string text = item->text().toStdString();
    // Going on with an empty text would delete the selection or the composition.
    if (text.empty()) return;
    replace_text_in_range(std::nullopt, text);
}

// ---- Qt's input ----

bool TextInput::key_press(const QKeyEvent& event) {
    if (!edit()) return false;
    // Ctrl and Meta make shortcuts, not text; AltGr's characters type.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString text = event.text();
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        // Enter, Tab, Backspace, Escape and Delete can arrive with control characters as their
        // text; one such character refuses the whole key press.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    }
    replace_text_in_range(std::nullopt, text.toStdString());
    return true;
}

// Needs an open edit. Example: "abXYcd" with the composition XY at 2 to 4 is "abcd" to Qt, and the
// base is 2. Start -1 and length 1 mean b, at 1 to 2, which touches the composition, so 1 to 4 is
// replaced as one piece. Start -2 means a, at 0 to 1, which is apart from it, so XY is removed
// first and a replaced after.
void TextInput::commit(const QInputMethodEvent& event) {
    const TextEdit& e = *edit();
    const std::optional<Utf16Range> marked = marked_text_range();
    const Utf16Range selection = e.range_to_utf16({e.start, e.end});
    const std::size_t composed = marked ? marked->second - marked->first : 0;
    // Qt counts from the composition's start, or the caret, in the text without the composition.
    const auto plain_length = qsizetype(utf16_length(e) - composed);
    const auto base = qsizetype(marked ? marked->first : utf16_at(e, e.caret()));
    // Clamping keeps both ends inside the plain text and in order, so the later casts to unsigned
    // get no negative value; a negative length becomes an empty range.
    const qsizetype from = std::clamp<qsizetype>(base + event.replacementStart(), 0, plain_length);
    const qsizetype to = std::clamp<qsizetype>(from + event.replacementLength(), from, plain_length);
    // The same offsets in the text with the composition in it.
    const auto with_composition = [&](qsizetype at) {
        // An offset equal to the composition's start stays in front of it; a later one moves by
        // its length, 3 becoming 5 in the example.
        return marked && std::size_t(at) > marked->first ? std::size_t(at) + composed : std::size_t(at);
    };
    const Utf16Range replaced{with_composition(from), with_composition(to)};
    const Utf16Range current = marked.value_or(selection);
    const std::string text = event.commitString().toStdString();
    // Touching ends count as overlap, so a plain commit with start and length 0 replaces the whole
    // composition, or the selection when nothing is composed.
    if (replaced.second >= current.first && replaced.first <= current.second) {
        replace_text_in_range(
            Utf16Range{std::min(replaced.first, current.first), std::max(replaced.second, current.second)},
            text);
        return;
    }
    // A range apart from the composition: the composition goes, then the range of the text without it.
    if (marked) replace_text_in_range(*marked, "");
    if (edit()) replace_text_in_range(Utf16Range{std::size_t(from), std::size_t(to)}, text);
}

void TextInput::input_method_event(const QInputMethodEvent& event) {
    if (!edit()) return;
    const bool replaces = !event.commitString().isEmpty() || event.replacementLength() != 0;
    // The commit closes the old composition and leaves the caret behind its text, which is where a
    // preedit in the same event then begins.
    if (replaces) commit(event);
    TextEdit* e = edit();
    if (!e) return;
    const QString preedit = event.preeditString();
    if (!preedit.isEmpty()) {
        std::optional<Utf16Range> caret;
        for (const QInputMethodEvent::Attribute& a : event.attributes()) {
            if (a.type != QInputMethodEvent::Cursor) continue;
            // A negative start is held at 0, and the last cursor attribute wins. Without one the
            // caret goes behind the preedit.
            const auto at = std::size_t(std::max(0, a.start));
            caret = Utf16Range{at, at};
        }
        replace_and_mark_text_in_range(std::nullopt, preedit.toStdString(), caret);
    } else if (!replaces && e->marked) {
        // Neither a commit nor a composition: the input method cancelled, or starts its next one afresh.
        replace_and_mark_text_in_range(std::nullopt, "", std::nullopt);
    }
}

// Needs an open edit. During a composition cursor and anchor both stand at its start, the base
// commit() counts from: "abXYcd" with XY composed gives "abcd" and 2. Both must agree, or Qt's
// replacement offsets would hit the wrong characters.
TextInput::Plain TextInput::plain() const {
    const TextEdit& e = *edit();
    Plain p;
    p.text = QString::fromStdString(e.text);
    if (const std::optional<Utf16Range> marked = marked_text_range()) {
        p.text.remove(qsizetype(marked->first), qsizetype(marked->second - marked->first));
        p.cursor = p.anchor = qsizetype(marked->first);
    } else {
        p.cursor = qsizetype(utf16_at(e, e.caret()));
        p.anchor = qsizetype(utf16_at(e, e.anchor()));
    }
    return p;
}

QVariant TextInput::input_method_query(Qt::InputMethodQuery query) const {
    const TextEdit* e = edit();
    // Only a text being edited takes input methods, so that one never swallows the tool keys.
    if (query == Qt::ImEnabled) return e != nullptr;
    if (!e) return {};
    // Rectangles use the text with the composition in it, so they follow the caret through the
    // preedit, unlike the positions from plain().
    const auto rectangle_at = [&](std::size_t byte) -> QVariant {
        const std::size_t at = utf16_at(*e, byte);
        const std::optional<QRectF> r = bounds_for_range({at, at}, QRectF(view_.rect()));
        return r ? QVariant(*r) : QVariant();
    };
    switch (query) {
        case Qt::ImCursorRectangle:
            return rectangle_at(e->caret());
        case Qt::ImAnchorRectangle:
            return rectangle_at(e->anchor());
        case Qt::ImSurroundingText:
            return plain().text;
        case Qt::ImCursorPosition:
            return plain().cursor;
        case Qt::ImAnchorPosition:
            return plain().anchor;
        case Qt::ImCurrentSelection: {
            const Plain p = plain();
            return p.text.mid(std::min(p.cursor, p.anchor), std::abs(p.cursor - p.anchor));
        }
        case Qt::ImTextBeforeCursor: {
            const Plain p = plain();
            return p.text.left(p.cursor);
        }
        case Qt::ImTextAfterCursor: {
            const Plain p = plain();
            return p.text.mid(p.cursor);
        }
        case Qt::ImHints:
            return int(text_input_configuration().hints);
        default:
            return {};
    }
}

void TextInput::finish_composition() {
    const TextEdit* e = edit();
    if (!e || !e->marked) return;
    // The mark goes before the reset: an empty event that the reset brings back then finds no
    // composition and cannot delete the kept text.
    unmark_text();
    QGuiApplication::inputMethod()->reset();
}

void TextInput::after_frame() {
    if (!edit() || !view_.hasFocus()) {
        // Forgetting the last report makes the next frame with an edit and focus send a fresh one.
        told_.reset();
        return;
    }
    // The rectangle includes pan and zoom, so moving the canvas under a resting caret also counts
    // as a change.
    std::pair<Plain, QRectF> now{plain(), input_method_query(Qt::ImCursorRectangle).toRectF()};
    if (told_ == now) return;
    told_ = std::move(now);
    ++updates_sent_;
    QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

// ---- The view's side ----

void CanvasView::inputMethodEvent(QInputMethodEvent* event) {
    text_input_->input_method_event(*event);
    event->accept();
}

QVariant CanvasView::inputMethodQuery(Qt::InputMethodQuery query) const {
    QVariant answer = text_input_->input_method_query(query);
    // Queries left unanswered, which without an edit is all but ImEnabled, fall back to the
    // widget's default.
    return answer.isValid() ? answer : QWidget::inputMethodQuery(query);
}

}  // namespace olvik::canvas
