#pragma once
// The menu button of a window's tab bar ("menu-button"): every command of the application's menus in a
// popup, one submenu per menu, rebuilt from the installed menus each time it opens. Its entries act on
// the design in front: they dispatch from that design's canvas as it was when the bar was last brought
// in line with the Shell. A Tab stop with the kit's focus ring: Space or Enter opens the popup.

#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace olvik::shell {

class MenuButton final : public QToolButton {
    Q_OBJECT

  public:
    static constexpr int kRootWidth = 160;
    static constexpr int kSubmenuWidth = 220;

    explicit MenuButton(QWidget* parent);

    // Where the entries dispatch from: the front design's canvas, or null (Home or Settings in front),
    // when they go from the bar to the Shell and the application.
    void set_context(QWidget* canvas);
    QWidget* context() const { return context_.data(); }

    // Fills `popup` from a copy of the installed menus: a submenu per menu in order, separators tidied.
    void build(QMenu* popup);
    // Opens the popup below the button; the popup open, or null.
    QMenu* open();
    // Opens it from a key: its first entry highlighted, so the arrows, Return and Escape work at once.
    QMenu* open_by_key();
    QMenu* popup() const { return popup_.data(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    QPointer<QWidget> context_;
    QPointer<QMenu> popup_;
};

}  // namespace olvik::shell
