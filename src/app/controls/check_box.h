#pragma once
// The program's check box: a 14 px box and its label in one row. It draws exactly the state it is given
// and never flips itself: a click anywhere on the row, or Space while it has Tab focus, asks its handler
// for the other state, and the owner sets it.

#include <QWidget>

#include <functional>
#include <QPointer>

#include "app/controls/underlay.h"

namespace olvik::controls {

class CheckBox final : public QWidget, private kit::OutsetPainter {
  public:
    CheckBox(const QString& id, const QString& label, bool checked, QWidget* parent = nullptr);
    ~CheckBox() override;

    // Replaces the handler; it receives the state asked for (the opposite of the one shown).
    CheckBox& on_change(std::function<void(bool)> handler);
    CheckBox& set_checked(bool checked);
    CheckBox& set_label(const QString& label);

    bool checked() const { return checked_; }
    // The box within the row.
    QRect box() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void paint_outset(QPainter& painter) const override;
    std::uint32_t outset_state() const override { return (hasFocus() ? 1 : 0) | (height() << 1); }
    void ask();

    QString label_;
    bool checked_ = false;
    bool pressed_ = false;
    std::function<void(bool)> on_change_;
    QPointer<kit::Outset> outset_;
};

}  // namespace olvik::controls
