#pragma once
// The program's push button in the kit's neutral look: `Default` (a light surface with a border and a
// faint shadow), `Accent` (the accent blue), `Subtle` (no surface until hovered, blue text) and
// `Destructive` (the danger colour, for the answer that deletes). A click is
// a press and a release inside the button; a disabled button shows at 45 % and calls nothing. It takes
// focus by Tab only (a click never takes it from a text field), shows the ring while focused, and Space or
// Enter presses it. Colours come from the theme at paint time.

#include <QWidget>

#include <functional>
#include <QPointer>

#include "app/controls/underlay.h"
#include "app/look/looks.h"

namespace olvik::controls {

class PushButton final : public QWidget, private kit::OutsetPainter {
  public:
    // `id` becomes the object name, by which tests and scripts find the button.
    PushButton(const QString& id, const QString& label, QWidget* parent = nullptr);
    ~PushButton() override;

    // Replaces the handler.
    PushButton& on_click(std::function<void()> handler);
    PushButton& set_label(const QString& label);
    PushButton& set_style(ButtonStyle style);
    // 20 high with 8 px side padding instead of 24 and 12.
    PushButton& set_compact(bool compact);
    // As wide as its container.
    PushButton& set_full_width(bool full_width);
    PushButton& set_disabled(bool disabled);

    QString label() const { return label_; }
    ButtonStyle style() const { return style_; }
    bool compact() const { return compact_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void changeEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void paint_outset(QPainter& painter) const override;
    std::uint32_t outset_state() const override;
    void changed();
    void click();

    QString label_;
    ButtonStyle style_ = ButtonStyle::Default;
    bool compact_ = false;
    bool full_width_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    std::function<void()> on_click_;
    looks::CachedBox surface_;
    QPointer<kit::Outset> outset_;
};

}  // namespace olvik::controls
