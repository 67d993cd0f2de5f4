#pragma once
// An icon-only ghost button: no fill until hovered or pressed, the icon centred in the muted foreground,
// the focus ring when it has the keyboard; a click, or Space/Return on it, calls its handler. A Tab stop.

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace olvik::controls {

class GhostButton final : public QWidget {
  public:
    // `side` is the square's, `icon_size` the icon's, in pixels; `id` names it for tests and tools.
    GhostButton(const QString& id, std::string icon, int side, int icon_size, const QString& tooltip,
                QWidget* parent = nullptr);
    void on_click(std::function<void()> clicked) { clicked_ = std::move(clicked); }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::string icon_;
    int icon_size_;
    std::function<void()> clicked_;
    bool pressed_ = false;
};

}  // namespace olvik::controls
