#include "app/controls/frames.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/look/icons.h"
#include "app/look/looks.h"
#include "app/look/theme.h"

namespace olvik::controls {

namespace {

constexpr int HEIGHT = 24;

QHBoxLayout* centred_row(QWidget* frame) {
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    row->setAlignment(Qt::AlignVCenter);
    frame->setFixedHeight(HEIGHT);
    return row;
}

}  // namespace

FieldFrame::FieldFrame(QWidget* parent) : QWidget(parent), row_(centred_row(this)) {
    setProperty("disabled_opacity", looks::DISABLED_FIELD_OPACITY);
}

FieldFrame::~FieldFrame() {
    // The focus watchers go first: a focused input deleted with the frame reports losing the focus
    // while the frame is already half gone.
    qDeleteAll(findChildren<QObject*>(QStringLiteral("focus-look"), Qt::FindDirectChildrenOnly));
    delete outset_;
}

FieldFrame& FieldFrame::set_focused(bool focused) {
    focused_ = focused;
    update();
    if (outset_) outset_->update();
    return *this;
}

FieldFrame& FieldFrame::set_invalid(bool invalid) {
    invalid_ = invalid;
    update();
    if (outset_) outset_->update();
    return *this;
}

FieldFrame& FieldFrame::set_disabled(bool disabled) {
    disabled_ = disabled;
    update();
    if (outset_) outset_->update();
    return *this;
}

void FieldFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (disabled_) painter.setOpacity(looks::DISABLED_FIELD_OPACITY);
    const kit::Theme& theme = kit::theme();
    const kit::Hsla border = invalid_   ? kit::with_alpha(theme.danger, 0.9f)
                             : focused_ ? kit::with_alpha(theme.highlight, 0.9f)
                                        : looks::box_border(theme);
    surface_.paint(painter, *this, (focused_ ? 1 : 0) | (invalid_ ? 2 : 0), looks::box_fill(theme), border,
                   theme.radius);
}

void FieldFrame::paint_outset(QPainter& painter) const {
    if (!focused_ && !invalid_) return;
    if (disabled_) painter.setOpacity(looks::DISABLED_FIELD_OPACITY);
    if (invalid_) {
        kit::paint_danger_ring(painter, QRectF(rect()), kit::theme().radius);
        return;
    }
    kit::paint_focus_ring(painter, QRectF(rect()), kit::theme().radius);
}

void FieldFrame::showEvent(QShowEvent*) {
    if (!outset_ && parentWidget() != nullptr) outset_ = new kit::Outset(this, static_cast<const kit::OutsetPainter&>(*this));
}

PopupFrame::PopupFrame(QWidget* parent) : QWidget(parent), row_(centred_row(this)) { setAttribute(Qt::WA_Hover); }

PopupFrame::~PopupFrame() { delete outset_; }

void PopupFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& theme = kit::theme();
    // A `Default` push button's surface, hover included.
    const looks::State state = hovered_ ? looks::State::Hovered : looks::State::Rest;
    const looks::ButtonLook look = looks::button(ButtonStyle::Default, state, theme);
    surface_.paint(painter, *this, static_cast<unsigned>(state), look.background, look.border, theme.radius);
}

void PopupFrame::paint_outset(QPainter& painter) const {
    const kit::Theme& theme = kit::theme();
    const looks::ButtonLook look = looks::button(ButtonStyle::Default, looks::State::Rest, theme);
    kit::paint_drop_shadow(painter, QRectF(rect()), theme.radius, kit::qcolor(*look.shadow));
}

void PopupFrame::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void PopupFrame::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void PopupFrame::showEvent(QShowEvent*) {
    if (!outset_ && parentWidget() != nullptr) outset_ = new kit::Outset(this, static_cast<const kit::OutsetPainter&>(*this));
}

PopupChevrons::PopupChevrons(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PopupChevrons::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap glyph =
        kit::icon("icons/chevrons-up-down.svg", 16, kit::qcolor(kit::theme().muted_foreground), devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - 16) / 2.0, (height() - 16) / 2.0), glyph);
}

FieldFrame* field_frame(bool focused, bool disabled, QWidget* parent) {
    auto* frame = new FieldFrame(parent);
    frame->set_focused(focused).set_disabled(disabled);
    return frame;
}

namespace {

// Keeps a frame's focused look in step with its input's focus.
class FocusLook final : public QObject {
  public:
    FocusLook(QLineEdit* input, FieldFrame* frame) : QObject(frame), frame_(frame) {
        setObjectName(QStringLiteral("focus-look"));
        input->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) frame_->set_focused(true);
        if (event->type() == QEvent::FocusOut) frame_->set_focused(false);
        return false;
    }

  private:
    FieldFrame* frame_;
};

}  // namespace

FieldFrame* text_field(QLineEdit* input, QWidget* parent) {
    auto* frame = field_frame(input->hasFocus(), false, parent);
    frame->row()->setContentsMargins(8, 0, 8, 0);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    input->setFrame(false);
    // Only its surface is set, so its text follows the application's palette into either mode.
    QPalette clear = input->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    input->setPalette(clear);
    frame->row()->addWidget(input, 1);
    new FocusLook(input, frame);
    return frame;
}

PopupFrame* popup_frame(QWidget* parent) { return new PopupFrame(parent); }

PopupChevrons* popup_chevrons(QWidget* parent) { return new PopupChevrons(parent); }

}  // namespace olvik::controls
