#include "app/shell/frame.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/actions/keymap.h"
#include "app/canvas/canvas_view.h"
#include "app/controls/key_press.h"
#include "app/controls/underlay.h"
#include "app/kit/window_root.h"
#include "app/kit/window_system.h"
#include "app/look/icons.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/program/globals.h"
#include "app/settings/updates.h"
#include "app/shell/decorations.h"
#include "app/shell/menu_button.h"
#include "app/shell/shell.h"
#include "app/shell/tab.h"
#include "app/workspace/workspace.h"

namespace olvik::shell {

namespace {

constexpr int kBarPaddingLeft = 12;
constexpr int kBarGap = 4;    // 0.25 rem
constexpr int kStripGap = 4;  // 0.25 rem
constexpr int kButton = 28;
constexpr qreal kRadius = 7;
constexpr int kIconSize = 14;        // 0.875 rem
constexpr int kUpdateIconSize = 12;  // 0.75 rem
constexpr int kUpdatePadding = 10;   // 0.625 rem
constexpr int kUpdateGap = 6;        // 0.375 rem

QColor frame_fill() {
    if (const palette::AppPalette* colours = palette::app_palette()) return kit::qcolor(colours->title_bar);
    return kit::qcolor(kit::theme().title_bar);
}

QColor content_fill() {
    if (const palette::AppPalette* colours = palette::app_palette()) return kit::qcolor(colours->panel);
    return kit::qcolor(kit::theme().sidebar);
}

QColor active_tab_fill() {
    if (const palette::AppPalette* colours = palette::app_palette()) return kit::qcolor(colours->raised);
    return kit::qcolor(kit::theme().secondary_active);
}

QFont sized(const QWidget& widget, int pixels, int weight = QFont::Normal) {
    QFont font = widget.font();
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

const Tab* front_tab(const Shell& shell) {
    return shell.active() ? shell.tab(*shell.active()) : nullptr;
}

}  // namespace

// ---- Bar buttons ----

BarButton::BarButton(const QString& id, const char* icon, const QString& tooltip, QWidget* parent)
    : QWidget(parent), icon_(icon) {
    setObjectName(id);
    setAccessibleDescription(id);
    setToolTip(tooltip);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    resize(sizeHint());
}

bool BarButton::event(QEvent* event) {
    if (controls::claims_press(event)) return true;
    return QWidget::event(event);
}

void BarButton::keyPressEvent(QKeyEvent* event) {
    if (!controls::presses(*event)) return QWidget::keyPressEvent(event);
    if (clicked_) clicked_();
}

void BarButton::set_front(bool front) {
    if (front_ == front) return;
    front_ = front;
    update();
}

void BarButton::set_text(const QString& text) {
    text_ = text;
    resize(sizeHint());
    update();
}

QSize BarButton::sizeHint() const {
    if (text_.isEmpty()) return {kButton, kButton};
    const QFontMetrics metrics(sized(*this, 12, QFont::Medium));
    return {kUpdatePadding * 2 + kUpdateIconSize + kUpdateGap + metrics.horizontalAdvance(text_), kButton};
}

void BarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& t = kit::theme();
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    if (!text_.isEmpty()) {
        // The update button, in the accent colour.
        const kit::Hsla accent = t.highlight;
        painter.fillPath(box, kit::qcolor(kit::with_alpha(accent, underMouse() ? 0.2f : 0.12f)));
        const QPixmap picture = kit::icon(icon_, kUpdateIconSize, kit::qcolor(accent), devicePixelRatioF());
        painter.drawPixmap(QPointF(kUpdatePadding, (height() - kUpdateIconSize) / 2.0), picture);
        painter.setFont(sized(*this, 12, QFont::Medium));
        painter.setPen(kit::qcolor(accent));
        painter.drawText(QRect(kUpdatePadding + kUpdateIconSize + kUpdateGap, 0, width(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text_);
        if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 3);
        return;
    }
    if (front_) {
        painter.fillPath(box, active_tab_fill());
    } else if (underMouse()) {
        painter.fillPath(box, kit::qcolor(t.secondary_hover));
    }
    const QPixmap picture = kit::icon(
        icon_, kIconSize, kit::qcolor(front_ ? t.foreground : t.muted_foreground), devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0), picture);
    if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 3);
}

void BarButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void BarButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked_)
        clicked_();
}

// ---- The strip ----

TabStrip::TabStrip(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {
    setObjectName("tab-strip");
}

TabView* TabStrip::view(std::uint64_t id) const {
    for (TabView* view : views_) {
        if (view->id() == id) return view;
    }
    return nullptr;
}

void TabStrip::sync() {
    std::vector<TabView*> next;
    next.reserve(shell_.tabs().size());
    for (const Tab& tab : shell_.tabs()) {
        TabView* view = this->view(tab.id);
        if (view == nullptr) {
            view = new TabView(shell_, tab.id, this);
            view->show();
        }
        next.push_back(view);
    }
    for (TabView* view : views_) {
        if (std::find(next.begin(), next.end(), view) == next.end()) delete view;
    }
    const bool moved = next != views_;
    views_ = std::move(next);
    for (TabView* view : views_) {
        const std::optional<Shell::Rename>& rename = shell_.rename();
        view->set_rename(rename && rename->id == view->id() ? rename->input.data() : nullptr);
        view->refresh();
    }
    place();
    // The front tab's shadow: repainted where it was and where it goes, the whole strip only after a move.
    const std::optional<std::uint64_t> front = shell_.active();
    if (moved) {
        update();
    } else if (front != shadow_of_) {
        for (std::optional<std::uint64_t> id : {shadow_of_, front}) {
            if (TabView* tab = id ? view(*id) : nullptr) update(tab->geometry().adjusted(-2, -2, 2, 3));
        }
    }
    shadow_of_ = front;
}

void TabStrip::place() {
    const auto n = static_cast<double>(views_.size());
    if (views_.empty()) return;
    // Each tab grows from a zero basis by an equal share of the free width, held between 96 and 220.
    const double share = (width() - kStripGap * (n - 1)) / n;
    const double each = std::clamp(share, double(TabView::kMinWidth), double(TabView::kMaxWidth));
    const int y = (height() - TabView::kHeight) / 2;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const double left = double(i) * (each + kStripGap);
        const int x0 = int(std::lround(left));
        const int x1 = int(std::lround(left + each));
        const QRect box(x0, y, x1 - x0, TabView::kHeight);
        if (views_[i]->geometry() != box) views_[i]->setGeometry(box);
    }
}

void TabStrip::paintEvent(QPaintEvent*) {
    // The front tab's shadow lies outside its box, so the strip draws it.
    const std::optional<std::uint64_t> active = shell_.active();
    TabView* front = active ? view(*active) : nullptr;
    if (front == nullptr) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::paint_drop_shadow(painter, QRectF(front->geometry()), kRadius, QColor(0, 0, 0, 64));
}

// ---- The bar ----

TabBar::TabBar(Shell& shell, QWidget* parent)
    : QWidget(parent),
      shell_(shell),
      menu_(new QWidget(this)),
      menu_button_(new MenuButton(menu_)),
      home_(new BarButton("home-tab", "icons/house.svg", "Home", this)),
      strip_(new TabStrip(shell, this)),
      new_tab_(new BarButton("new-tab", "icons/plus.svg", "New Design (Ctrl+N)", this)),
      update_(new BarButton("update", "icons/circle-arrow-down.svg", {}, this)),
      settings_(new BarButton("settings-button", "icons/settings.svg", "Settings (Ctrl+,)", this)),
      captions_(new QWidget(this)) {
    setObjectName("tab-bar");
    setFixedHeight(Frame::kBarHeight);
    menu_->setObjectName("menu");
    menu_->resize(menu_button_->width(), kButton);
    menu_button_->move(0, (kButton - menu_button_->height()) / 2);
    captions_->setObjectName("caption-space");
    captions_->resize(0, kButton);
    chrome::caption_buttons(captions_);
    // The bar is the window's title bar: its own background moves and maximises the window.
    kit::drag_area(this);
    update_->set_text("Update");
    update_->hide();
    home_->on_click([this] { shell_.activate(std::nullopt); });
    // The two buttons dispatch, so the documents list decides which window gets the design or Settings.
    new_tab_->on_click([this] { actions::dispatch(actions::ActionId::NewDocument, this); });
    settings_->on_click([this] { actions::dispatch(actions::ActionId::OpenSettings, this); });
    update_->on_click([] {
        const QString page = QString::fromStdString(updates::account_page());
        if (!page.isEmpty()) QDesktopServices::openUrl(QUrl(page));
    });
    Globals::of_app().observe<Updates>(this, [this] { sync(); });
    // What the menu button and the caption buttons put there may change the slots' widths.
    menu_->installEventFilter(this);
    captions_->installEventFilter(this);
}

bool TabBar::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == menu_ || watched == captions_) && event->type() == QEvent::Resize && !placing_) place();
    return QWidget::eventFilter(watched, event);
}

void TabBar::sync() {
    const Tab* front = front_tab(shell_);
    home_->set_front(front == nullptr);
    settings_->set_front(front != nullptr && front->kind == TabKind::Settings);
    const Updates* updates = Globals::of_app().get<Updates>();
    const bool available = updates != nullptr && updates->available.has_value();
    if (available)
        update_->setToolTip(
            QString("Olvik %1 is available").arg(QString::fromStdString(*updates->available)));
    if (update_->isVisibleTo(this) != available) {
        update_->setVisible(available);
        place();
    }
    strip_->sync();
    order_focus();
    // The menu's entries act on the design in front.
    QWidget* canvas = nullptr;
    if (front != nullptr && front->kind == TabKind::Document && front->workspace) canvas = front->workspace->canvas();
    menu_button_->set_context(canvas);
}

void TabBar::place() {
    placing_ = true;
    // A flex row from the left padding: fixed items at their width, the strip taking what is left.
    std::vector<QWidget*> items{menu_, home_, strip_, new_tab_};
    if (!update_->isHidden()) items.push_back(update_);
    items.push_back(settings_);
    items.push_back(captions_);
    int fixed = 0;
    for (QWidget* item : items) {
        if (item != strip_) fixed += item->width();
    }
    const int content_height = height() - 1;  // above the bottom border
    const int strip_width = std::max(0, width() - kBarPaddingLeft - fixed - kBarGap * int(items.size() - 1));
    int x = kBarPaddingLeft;
    for (QWidget* item : items) {
        const int w = item == strip_ ? strip_width : item->width();
        const int h = item == strip_ ? content_height : item->height();
        item->setGeometry(x, (content_height - h) / 2, w, h);
        x += w + kBarGap;
    }
    placing_ = false;
}

void TabBar::order_focus() {
    std::vector<QWidget*> chain{menu_button_, home_};
    for (TabView* view : strip_->views()) {
        chain.push_back(view);
        chain.push_back(view->close_button());
    }
    chain.insert(chain.end(), {new_tab_, update_, settings_});
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), kit::qcolor(kit::theme().title_bar_border));
}

// ---- The frame ----

namespace {

// The content area: the content colour behind Home and Settings, nothing behind a design.
class Content final : public QWidget {
  public:
    Content(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        const Tab* front = front_tab(shell_);
        if (front != nullptr && front->kind == TabKind::Document) return;
        QPainter(this).fillRect(rect(), content_fill());
    }

  private:
    Shell& shell_;
};

}  // namespace

Frame::Frame(Shell& shell)
    : QWidget(&shell), shell_(shell), bar_(new TabBar(shell, this)), content_(new Content(shell, this)) {
    setObjectName("frame");
    content_->setObjectName("content");
    stack_ = new QStackedLayout(content_);
    stack_->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(content_, 1);
}

QWidget* Frame::shown() const {
    const Tab* front = front_tab(shell_);
    if (front == nullptr) return shell_.home();
    if (front->kind == TabKind::Document) return front->workspace;
    return front->settings;
}

void Frame::render() {
    QWidget* home = shell_.home();
    if (home != nullptr && home->parentWidget() != content_) stack_->addWidget(home);
    for (const Tab& tab : shell_.tabs()) {
        QWidget* view =
            tab.kind == TabKind::Document ? static_cast<QWidget*>(tab.workspace.data()) : tab.settings.data();
        if (view != nullptr && view->parentWidget() != content_) stack_->addWidget(view);
    }
    QWidget* shown = this->shown();
    if (shown != nullptr && stack_->currentWidget() != shown) {
        stack_->setCurrentWidget(shown);
        content_->update();
    }
    bar_->sync();
}

TabView* Frame::tab_view(std::uint64_t id) const {
    return bar_->strip()->view(id);
}

void Frame::refresh_tab(std::uint64_t id) {
    if (TabView* view = tab_view(id)) view->refresh();
}

void Frame::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), frame_fill());
}

}  // namespace olvik::shell
