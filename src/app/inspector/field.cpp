/*
 * Implements the inspector's one-line input with its draggable caption and unit, and the overlay
 * that paints focus and error rings for a whole block. Values come in through `behaviour_.read`
 * and go out only through `behaviour_.commit`, which Enter, leaving the input, the arrow keys and
 * a caption drag all reach by way of `Field::commit`. `settled_` holds the text last shown or
 * accepted: Escape returns to it, and leaving the input commits only a text that differs from it.
 * While the input has the focus or a scrub runs, a refresh leaves the text alone.
 */
#include "app/inspector/field.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "app/controls/frames.h"
#include "app/controls/underlay.h"
#include "app/look/theme.h"

namespace olvik::inspector {

namespace {

constexpr int INPUT_CHARACTERS = 4096;
constexpr const char* RING_FROM_BLOCK = "olvikRingFromBlock";

QFont small_font(const QFont& base) {
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

// The muted text before or after the value.
class Label : public QWidget {
  public:
    Label(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // An empty label is hidden, so a Field without a unit leaves no gap in its row.
        setVisible(!text.isEmpty());
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(small_font(font()));
        // Very narrow texts are counted as 6 wide, so a text of 4 gives a label of 8.
        return QSize(std::max(metrics.horizontalAdvance(text_), 6) + 2, 20);
    }
    void set_text(const QString& text) {
        text_ = text;
        setAccessibleName(text);
        setVisible(!text.isEmpty());
        // The size policy is fixed to the size hint, so the layout has to be told that the hint
        // changed, or the label would keep the width of its old text.
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(small_font(font()));
        painter.setPen(kit::qcolor(kit::theme().muted_foreground));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

  private:
    QString text_;
};

}  // namespace

// The caption: dragging it scrubs the Field's value. The press grabs the mouse implicitly, so the drag
// goes on wherever the pointer goes until the button is let go.
class Caption final : public Label {
  public:
    Caption(const QString& text, Field* field, QWidget* parent) : Label(text, parent), field_(field) {}

    void set_scrubbable(bool scrubbable) {
        scrubbable_ = scrubbable;
        setCursor(scrubbable ? Qt::SizeHorCursor : Qt::ArrowCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (!scrubbable_ || event->button() != Qt::LeftButton) return;
        // Global positions are used so that the distance does not change if the caption itself
        // moves under the pointer.
        last_x_ = event->globalPosition().x();
        field_->scrub_begin();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A scrub can end before the button is let go, when the Field is disabled during the drag;
        // later moves are then dropped.
        if (!field_->scrubbing()) return;
        const double x = event->globalPosition().x();
        const double dx = x - last_x_;
        last_x_ = x;
        if (dx != 0) field_->scrub_move(dx, event->modifiers());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !field_->scrubbing()) return;
        field_->scrub_end();
    }

  private:
    Field* field_;
    bool scrubbable_ = false;
    double last_x_ = 0;
};

// Marks a control that is not a Field as one whose focus ring `FieldRings` paints. The mark is a
// dynamic property, which reads as false on any widget that never got it.
void ring_from_block(QWidget* control) { control->setProperty(RING_FROM_BLOCK, true); }

FieldRings::FieldRings(QWidget* block) : QWidget(block) {
    setObjectName("field-rings");
    // The overlay covers the whole block, so without this it would take the clicks meant for the
    // inputs below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(block->rect());
    block->installEventFilter(this);
    // A marked control of the block took or gave up the focus: its ring comes or goes.
    connect(qApp, &QApplication::focusChanged, this, [this, block](QWidget* old, QWidget* now) {
        // Either widget may be null, for instance when the focus comes from or goes to another
        // application.
        for (QWidget* w : {old, now})
            if (w != nullptr && w->property(RING_FROM_BLOCK).toBool() && block->isAncestorOf(w)) update();
    });
    raise();
}

bool FieldRings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        switch (event->type()) {
            case QEvent::Resize:
                // The overlay is in no layout and has to follow the block's size itself.
                setGeometry(parentWidget()->rect());
                break;
            case QEvent::LayoutRequest:
            case QEvent::ChildAdded:
                // A child added later is stacked above its older siblings and would cover the
                // rings.
                raise();
                update();
                break;
            default:
                break;
        }
    }
    return false;
}

void FieldRings::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& theme = kit::theme();
    // The search goes through all levels, so Fields nested in inner containers of the block are
    // found too. Their positions are mapped to the block, whose coordinates the overlay shares.
    for (Field* field : parentWidget()->findChildren<Field*>()) {
        const bool focused = field->input()->hasFocus();
        if ((!focused && !field->error()) || !field->isVisibleTo(parentWidget())) continue;
        const QRectF box(field->frame()->mapTo(parentWidget(), QPoint(0, 0)), QSizeF(field->frame()->size()));
        painter.setOpacity(field->disabled() ? 0.55 : 1.0);
        // An error takes precedence: a focused Field with a refused text shows the danger ring
        // only.
        if (field->error()) {
            kit::paint_danger_ring(painter, box, theme.radius);
        } else {
            kit::paint_focus_ring(painter, box, theme.radius);
        }
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->property(RING_FROM_BLOCK).toBool() && parentWidget()->isAncestorOf(focus) &&
        focus->isVisibleTo(parentWidget())) {
        painter.setOpacity(1.0);
        const QRectF box(focus->mapTo(parentWidget(), QPoint(0, 0)), QSizeF(focus->size()));
        // The radius is held to half the height, so a control 10 high never gets more than 5.
        kit::paint_focus_ring(painter, box, std::min<qreal>(theme.radius, box.height() / 2));
    }
}

// The caption, the input and the unit are children of `frame_`, so the class must declare `frame_`
// before them: members are initialized in the order of their declaration, whatever the order of
// this list.
Field::Field(const QString& caption, const QString& id, Behaviour behaviour, QWidget* panel, QWidget* parent)
    : QWidget(parent),
      behaviour_(std::move(behaviour)),
      panel_(panel),
      frame_(controls::field_frame(false, false, this)),
      caption_(new Caption(caption, this, frame_)),
      input_(new QLineEdit(frame_)),
      unit_(new Label(QString(), frame_)) {
    setObjectName(id + "-box");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(frame_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame_->row()->setContentsMargins(6, 0, 6, 0);
    frame_->row()->addWidget(caption_);
    frame_->row()->addWidget(input_, 1);
    frame_->row()->addWidget(unit_);
    caption_->setObjectName(id + "-caption");
    caption_->setAccessibleName(caption);
    caption_->setAccessibleDescription(id + "-caption");
    // Without a spec there is no step to move by, so neither dragging the caption nor the arrow
    // keys change the value.
    caption_->set_scrubbable(behaviour_.spec != nullptr);

    input_->setObjectName(id);
    input_->setAccessibleName(caption);
    input_->setAccessibleDescription(id);
    input_->setMaxLength(INPUT_CHARACTERS);
    input_->setFrame(false);
    input_->setMinimumWidth(16);
    QFont font = input_->font();
    font.setPixelSize(12);
    input_->setFont(font);
    QPalette clear = input_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    input_->setPalette(clear);
    input_->installEventFilter(this);
    input_->setProperty("error", QString());

    // `textEdited` comes only from the user's edits and not from `setText`, so typing clears the
    // error while texts set by the code do not pass through here.
    connect(input_, &QLineEdit::textEdited, this, [this] { set_error(std::nullopt); });
}

Field::~Field() = default;

// Walks up from the parent and updates the first overlay found beside an ancestor, then stops.
// Outside any block with rings it does nothing.
void Field::rings_changed() {
    // FieldRings has no meta-object of its own, so findChild would take any widget for it: each child is
    // asked for its own type.
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        for (QObject* child : up->children()) {
            if (auto* rings = dynamic_cast<FieldRings*>(child)) {
                rings->update();
                return;
            }
        }
    }
}

QWidget* Field::caption() const { return caption_; }

QString Field::caption_text() const { return caption_->text(); }

// The constructor makes `unit_` a `Label`, which is what this cast relies on.
void Field::set_unit(const QString& unit) { static_cast<Label*>(unit_)->set_text(unit); }

void Field::set_placeholder(const QString& text) { input_->setPlaceholderText(text); }

void Field::set_disabled(bool disabled) {
    if (disabled_ == disabled) return;
    disabled_ = disabled;
    frame_->set_disabled(disabled);
    input_->setEnabled(!disabled);
    caption_->set_scrubbable(!disabled && behaviour_.spec != nullptr);
    caption_->setEnabled(!disabled);
    // Otherwise a drag already under way would go on changing a disabled Field.
    if (disabled && scrub_) scrub_end();
}

void Field::set_error(const std::optional<QString>& message) {
    if (error_ == message) return;
    error_ = message;
    frame_->set_invalid(message.has_value());
    rings_changed();
    input_->setToolTip(message.value_or(QString()));
    input_->setProperty("error", message.value_or(QString()));
}

void Field::refresh() {
    if (behaviour_.read) show_value(behaviour_.read());
}

void Field::show_value(const QString& text) {
    // A focused input holds what the person is typing.
    if (input_->hasFocus() || scrub_) return;
    if (input_->text() != text) {
        const QSignalBlocker blocker(input_);
        input_->setText(text);
        // `setText` leaves the cursor at the end; moving it to the front shows the beginning of a
        // text too long for the input.
        input_->setCursorPosition(0);
    }
    // Runs even when the text is unchanged, so that Escape returns to what was last read. The
    // error is cleared as well, because a refused text that stayed after the focus left has now
    // been replaced.
    settled_ = text;
    set_error(std::nullopt);
}

void Field::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fields kept hidden are not read by the panel's refresh; they catch up when shown.
    refresh();
}

// Hands the input's text to the behaviour, whose returned string, if any, is the reason for a
// refusal. A refused text stays in the input with its error, and `settled_` keeps the last good
// one for Escape. Typed commits come without a merge key; steps and scrubs bring one.
void Field::commit(const std::optional<std::string>& merge_key) {
    const QString text = input_->text();
    if (!behaviour_.commit) return;
    const std::optional<std::string> refused = behaviour_.commit(text, merge_key);
    if (refused) {
        set_error(QString::fromStdString(*refused));
        return;
    }
    settled_ = text;
}

// Finds a text with a number to count from: the shown one, then the behaviour's first read, then
// the spec's placeholder, and "0" if none has a number. A step therefore also works from an empty
// input or one showing a word.
QString Field::start_text() const {
    const QString shown = input_->text();
    if (leading_number(shown.toStdString())) return shown;
    if (behaviour_.first_read) {
        const QString first = behaviour_.first_read();
        if (leading_number(first.toStdString())) return first;
    }
    if (behaviour_.spec != nullptr && leading_number(behaviour_.spec->placeholder)) {
        return QString::fromUtf8(behaviour_.spec->placeholder.data(),
                                 static_cast<int>(behaviour_.spec->placeholder.size()));
    }
    return QStringLiteral("0");
}

// Needs a spec, which the key handler checks before calling. The new text is put into the input
// first, because `commit` takes its text from there.
void Field::move_by(float delta, const std::string& merge_key) {
    const FieldSpec& spec = *behaviour_.spec;
    const QString from = start_text();
    const auto moved = moved_text(spec, from.toStdString(), delta);
    if (!moved) return;
    const QString text = QString::fromStdString(*moved);
    {
        const QSignalBlocker blocker(input_);
        input_->setText(text);
    }
    commit(merge_key);
}

void Field::scrub_begin() {
    if (disabled_ || behaviour_.spec == nullptr) return;
    scrub_ = Scrub{start_text(), 0, QString()};
}

void Field::scrub_move(double dx, Qt::KeyboardModifiers modifiers) {
    if (!scrub_) return;
    const FieldSpec& spec = *behaviour_.spec;
    // Each move is reckoned from the text at the start of the drag and not from the one now shown,
    // so rounding in the shown text does not add up over a long drag.
    const auto start = leading_number(scrub_->start.toStdString());
    if (!start) return;
    const double factor = (modifiers & Qt::ShiftModifier) ? 10.0 : (modifiers & Qt::AltModifier) ? 0.1 : 1.0;
    // The factor applies to each piece of the way as it is made, so pressing Shift midway does not
    // rescale what came before: 10 pixels plain and 5 with Shift make 10 + 50 = 60 steps.
    scrub_->moved += dx * factor;
    const float step = step_of(spec, start->second);
    const auto moved = moved_text(spec, scrub_->start.toStdString(), static_cast<float>(scrub_->moved * step));
    if (!moved) return;
    const QString text = QString::fromStdString(*moved);
    // Moves too small to change the text are not committed again, but their distance stays in
    // `moved` and counts later.
    if (text == scrub_->last) return;
    scrub_->last = text;
    {
        const QSignalBlocker blocker(input_);
        input_->setText(text);
    }
    // All commits of a drag share one merge key.
    commit(std::string("scrub"));
}

void Field::scrub_end() {
    // The reset has to come first, since `show_value` does nothing while a scrub is set and the
    // refresh would be lost.
    scrub_.reset();
    refresh();
}

bool Field::eventFilter(QObject* watched, QEvent* event) {
    if (watched != input_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            frame_->set_focused(true);
            rings_changed();
            if (behaviour_.focused) behaviour_.focused(input_);
            break;
        case QEvent::FocusOut:
            frame_->set_focused(false);
            rings_changed();
            // After an accepted Enter the texts are equal, so the focus moving to the panel does
            // not commit a second time.
            if (input_->text() != settled_) commit(std::nullopt);
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter is the Field's alone: the input would pass it on to the panel, where it would
            // reach the canvas (and select the layer's children) once the focus has moved there.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                commit(std::nullopt);
                // A refused text stays where it was typed.
                if (!error_ && panel_) panel_->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                const QSignalBlocker blocker(input_);
                // Nothing is committed here. The text equals `settled_` again, so leaving the
                // input afterwards writes nothing either.
                input_->setText(settled_);
                set_error(std::nullopt);
                return true;
            }
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && behaviour_.spec != nullptr) {
                const FieldSpec& spec = *behaviour_.spec;
                const auto start = leading_number(start_text().toStdString());
                const float step = step_of(spec, start ? start->second : std::string());
                const float times = (key->modifiers() & Qt::ShiftModifier) ? 10.0f : 1.0f;
                const float sign = key->key() == Qt::Key_Up ? 1.0f : -1.0f;
                // With a step of 1, Shift and Down move by -10. The key contains the spec's own
                // key, so steps in Fields with different spec keys do not share a merge key.
                move_by(sign * step * times, "step:" + std::string(spec.key));
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace olvik::inspector
