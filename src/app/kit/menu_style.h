#pragma once
// The one look of every popup menu of the program (the window's menu, the context menus, the tab, layer,
// page and token menus, the inspector's popups and their submenus), drawn from the theme at paint time:
// the raised surface with its border and the kit's rounded corners, the raised text, the active row's
// tint (as a list's) under the pointer or the keys, separators in the border colour, disabled entries
// muted.

#include <QProxyStyle>

namespace olvik::kit {

class MenuStyle : public QProxyStyle {
  public:
    enum class Overflow { Columns, Scrolls };
    // `Scrolls`: a menu taller than the screen scrolls instead of laying out more columns.
    explicit MenuStyle(Overflow overflow = Overflow::Columns);

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

  private:
    Overflow overflow_;
};

// From now on, every menu takes the kit's menu style when it is first polished, unless it was given a
// `MenuStyle` of its own. Once per application; later calls do nothing.
void install_menu_style();

}  // namespace olvik::kit
