#include "app/kit/menu_style.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "app/look/theme.h"

namespace olvik::kit {

namespace {

constexpr int kPanelMargin = 4;  // between the menu's border and its rows
constexpr int kRowExtra = 4;     // a row is this much taller than Fusion makes it

// Gives each menu the kit's menu style as it is first polished.
class MenuStyler final : public QObject {
  public:
    explicit MenuStyler(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Polish) return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu == nullptr || dynamic_cast<MenuStyle*>(menu->style()) != nullptr) return false;
        if (!shared_) {
            shared_ = new MenuStyle;
            shared_->setParent(this);
        }
        menu->setStyle(shared_);
        return false;
    }

  private:
    QPointer<MenuStyle> shared_;
};

}  // namespace

MenuStyle::MenuStyle(Overflow overflow)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), overflow_(overflow) {}

void MenuStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // The corners outside the rounded surface show what is behind the menu.
    if (qobject_cast<QMenu*>(widget) != nullptr) widget->setAttribute(Qt::WA_TranslucentBackground);
}

void MenuStyle::unpolish(QWidget* widget) {
    QProxyStyle::unpolish(widget);
}

int MenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return kPanelMargin;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int MenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* data) const {
    if (hint == SH_Menu_Scrollable) return overflow_ == Overflow::Scrolls ? 1 : 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
}

void MenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    if (element == PE_PanelMenu) {
        const Theme& t = theme();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(option->rect, Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(qcolor(t.border), 1));
        painter->setBrush(qcolor(t.popover));
        painter->drawRoundedRect(box, t.radius, t.radius);
        painter->restore();
        return;
    }
    // The border is the panel's.
    if (element == PE_FrameMenu) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuEmptyArea) return;
    if (element != CE_MenuItem || item == nullptr) return QProxyStyle::drawControl(element, option, painter, widget);
    const Theme& t = theme();
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = item->rect.center().y();
        painter->fillRect(QRect(item->rect.left() - kPanelMargin, y, item->rect.width() + 2 * kPanelMargin, 1),
                          qcolor(t.border));
        return;
    }
    const bool enabled = item->state & State_Enabled;
    const bool selected = enabled && (item->state & State_Selected);
    if (selected) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(qcolor(t.list_active));
        painter->drawRoundedRect(QRectF(item->rect), t.radius - 2, t.radius - 2);
        painter->restore();
    }
    // Fusion lays out the check, the text, the shortcut and the submenu arrow; its own row fill is left out.
    QStyleOptionMenuItem plain = *item;
    plain.state &= ~State_Selected;
    const QColor text = qcolor(enabled ? t.popover_foreground : t.muted_foreground);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText,
                                         QPalette::HighlightedText}) {
            plain.palette.setColor(group, role, text);
        }
    }
    QProxyStyle::drawControl(element, &plain, painter, widget);
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
    QSize out = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator) out.rheight() += kRowExtra;
        if (item != nullptr && item->menuItemType == QStyleOptionMenuItem::Separator) out.setHeight(9);
    }
    return out;
}

void install_menu_style() {
    static bool installed = false;
    if (installed || qApp == nullptr) return;
    installed = true;
    qApp->installEventFilter(new MenuStyler(qApp));
}

}  // namespace olvik::kit
