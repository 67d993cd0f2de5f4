#pragma once
// Frames that give text fields and popup buttons the look of the kit's push buttons: `field_frame` around
// a text input (blue border and ring when focused, red when its value is refused, 55 % when disabled), `popup_frame` for a popup button
// (a `Default` button's surface and hover), `popup_chevrons` for its right end. The caller puts its own
// widgets inside (each frame has a horizontal layout with its children centred) and its own behaviour on.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QWidget>

#include <QPointer>

#include "app/controls/underlay.h"
#include "app/look/looks.h"

namespace olvik::controls {

class FieldFrame final : public QWidget, private kit::OutsetPainter {
  public:
    explicit FieldFrame(QWidget* parent = nullptr);
    ~FieldFrame() override;

    FieldFrame& set_focused(bool focused);
    FieldFrame& set_disabled(bool disabled);
    // A value refused: border and ring in the danger colour, over the focused look.
    FieldFrame& set_invalid(bool invalid);
    bool focused() const { return focused_; }
    bool invalid() const { return invalid_; }
    bool disabled() const { return disabled_; }
    QHBoxLayout* row() const { return row_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void paint_outset(QPainter& painter) const override;
    std::uint32_t outset_state() const override {
        return (focused_ ? 1 : 0) | (disabled_ ? 2 : 0) | (invalid_ ? 4 : 0);
    }

    bool focused_ = false;
    bool disabled_ = false;
    bool invalid_ = false;
    looks::CachedBox surface_;
    QHBoxLayout* row_;
    QPointer<kit::Outset> outset_;
};

class PopupFrame final : public QWidget, private kit::OutsetPainter {
  public:
    explicit PopupFrame(QWidget* parent = nullptr);
    ~PopupFrame() override;
    QHBoxLayout* row() const { return row_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void paint_outset(QPainter& painter) const override;
    std::uint32_t outset_state() const override { return 0; }

    bool hovered_ = false;
    looks::CachedBox surface_;
    QHBoxLayout* row_;
    QPointer<kit::Outset> outset_;
};

// The up-and-down chevrons in the muted text colour, 16 px.
class PopupChevrons final : public QWidget {
  public:
    explicit PopupChevrons(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(16, 16); }

  protected:
    void paintEvent(QPaintEvent*) override;
};

FieldFrame* field_frame(bool focused, bool disabled, QWidget* parent = nullptr);
// A text field: `input` (taken over, framed off, its surface clear) inside a field frame, which shows its
// focused look while the input has the focus, filling the width with 8 px inside at either side.
FieldFrame* text_field(QLineEdit* input, QWidget* parent = nullptr);
PopupFrame* popup_frame(QWidget* parent = nullptr);
PopupChevrons* popup_chevrons(QWidget* parent = nullptr);

}  // namespace olvik::controls
