#include "app/shell/tab.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "app/controls/key_press.h"
#include "app/controls/orb.h"
#include "app/controls/underlay.h"
#include "app/kit/window_root.h"
#include "app/look/icons.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/shell/shell.h"

namespace olvik::shell {

namespace {

constexpr int kPaddingLeft = 12;  // 0.75 rem
constexpr int kPaddingRight = 6;  // 0.375 rem
constexpr int kGap = 6;           // 0.375 rem
constexpr int kClose = 16;
constexpr int kOrb = 12;
constexpr int kFinishedDot = 6;
constexpr int kUnsavedDot = 7;
constexpr qreal kRadius = 7;
constexpr int kTextSize = 14;  // 0.875 rem
constexpr int kRenameHeight = 22;

QFont tab_font(const QWidget& widget) {
    QFont font = widget.font();
    font.setPixelSize(kTextSize);
    return font;
}

// The active tab's fill: the palette's active-tab colour, the pressed tint without a palette.
QColor active_fill() {
    if (const palette::AppPalette* colours = palette::app_palette()) return kit::qcolor(colours->raised);
    return kit::qcolor(kit::theme().secondary_active);
}

}  // namespace

// ---- The close button: 16 × 16, the unsaved dot and the × stacked, the pressed tint on hover ----

class TabView::CloseButton final : public QWidget {
  public:
    CloseButton(TabView& tab) : QWidget(&tab), tab_(tab) {
        setObjectName(QString("close-tab-%1").arg(tab.id()));
        setAccessibleDescription(objectName());
        setFixedSize(kClose, kClose);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip("Close Tab");
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kit::Theme& t = kit::theme();
        if (underMouse()) {
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()), 4, 4);
            painter.fillPath(box, kit::qcolor(t.secondary_active));
        }
        switch (tab_.close_mark()) {
            case CloseMark::None:
                break;
            case CloseMark::Dot: {
                painter.setPen(Qt::NoPen);
                painter.setBrush(kit::qcolor(t.muted_foreground));
                const qreal d = kUnsavedDot;
                painter.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
                break;
            }
            case CloseMark::Cross: {
                const QPixmap x =
                    kit::icon("icons/x.svg", 14, kit::qcolor(t.muted_foreground), devicePixelRatioF());
                painter.drawPixmap(QPointF((width() - 14) / 2.0, (height() - 14) / 2.0), x);
                break;
            }
        }
        if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), 2);
    }
    bool event(QEvent* event) override {
        if (controls::claims_press(event)) return true;
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!controls::presses(*event)) return QWidget::keyPressEvent(event);
        tab_.shell_.documents().close_tab(tab_.shell_.window_root(), tab_.id());
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The click stays here: the tab itself is not brought to the front.
        event->accept();
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        tab_.shell_.documents().close_tab(tab_.shell_.window_root(), tab_.id());
    }

  private:
    TabView& tab_;
};

// ---- The drag preview ----

TabPreview::TabPreview(QString title, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), title_(std::move(title)) {
    // A window of its own over the tab bar: following the pointer repaints nothing beneath it.
    setObjectName("tab-preview");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(sizeHint());
}

QSize TabPreview::sizeHint() const {
    const QFontMetrics metrics(tab_font(*this));
    // Padding 0.75 rem across and 0.25 rem down, a pixel of border, and room for the shadow.
    return {metrics.horizontalAdvance(title_) + 2 * 12 + 2 + 8, metrics.height() + 2 * 4 + 2 + 8};
}

void TabPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& t = kit::theme();
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -6);
    // The kit's medium shadow: a soft spread under the box.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shade;
        shade.addRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
        painter.fillPath(shade, QColor(0, 0, 0, 10));
    }
    QPainterPath frame;
    frame.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(frame, kit::qcolor(t.popover));
    painter.setPen(QPen(kit::qcolor(t.border), 1));
    painter.drawPath(frame);
    painter.setFont(tab_font(*this));
    painter.setPen(kit::qcolor(t.popover_foreground));
    painter.drawText(box.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, title_);
}

// ---- The tab ----

TabView::TabView(Shell& shell, std::uint64_t id, QWidget* parent)
    : QWidget(parent), shell_(shell), id_(id), close_(new CloseButton(*this)) {
    setObjectName(QString("tab-%1").arg(id));
    setAccessibleDescription(objectName());
    setAttribute(Qt::WA_Hover);
    // A Tab stop: a click brings the tab to the front without taking the focus.
    setFocusPolicy(Qt::TabFocus);
    refresh();
}

QWidget* TabView::close_button() const {
    return close_;
}

bool TabView::event(QEvent* event) {
    if (controls::claims_press(event)) return true;
    return QWidget::event(event);
}

void TabView::keyPressEvent(QKeyEvent* event) {
    if (!controls::presses(*event)) return QWidget::keyPressEvent(event);
    shell_.activate(id_);
}

void TabView::focusInEvent(QFocusEvent*) {
    update();
    close_->update();
}

void TabView::focusOutEvent(QFocusEvent*) {
    update();
    close_->update();
}

TabView::~TabView() {
    if (lapse_timer_ != 0) async::clock().cancel(lapse_timer_);
    delete preview_.data();
}

const Tab* TabView::tab() const {
    return shell_.tab(id_);
}

bool TabView::front() const {
    return shell_.active() == id_;
}

TabView::Indicator TabView::read_indicator() const {
    const Tab* record = tab();
    if (record == nullptr || record->kind != TabKind::Document) return Indicator::None;
    const Editor& editor = *record->editor;
    if (editor.agent.live(editor.now())) return Indicator::Orb;
    if (editor.finished_work) return Indicator::Finished;
    return Indicator::None;
}

TabView::CloseMark TabView::close_mark() const {
    const Tab* record = tab();
    if (record == nullptr) return CloseMark::None;
    // The × shows while the pointer or the focus is on the tab.
    if (underMouse() || hasFocus() || close_->hasFocus()) return CloseMark::Cross;
    if (record->dirty) return CloseMark::Dot;
    return front() ? CloseMark::Cross : CloseMark::None;
}

void TabView::refresh() {
    const Tab* record = tab();
    if (record == nullptr) return;
    const Indicator indicator = read_indicator();
    const QString title = QString::fromStdString(record->title);
    const bool changed = indicator != indicator_ || title != painted_title_ ||
                         record->dirty != painted_dirty_ || front() != painted_front_;
    // The orb goes from the first look 120 seconds after the last agent call: one timer at that moment.
    if (lapse_timer_ != 0) {
        async::clock().cancel(lapse_timer_);
        lapse_timer_ = 0;
    }
    if (indicator == Indicator::Orb) {
        const Editor& editor = *record->editor;
        const auto left = *editor.agent.last_call + AgentActivity::task_lapse - editor.now();
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(left);
        lapse_timer_ = async::clock().after(std::max(wait, std::chrono::milliseconds(1)), this, [this] {
            lapse_timer_ = 0;
            refresh();
        });
    }
    if (!changed) return;
    if (indicator != indicator_) {
        if (indicator == Indicator::Orb && orb_ == nullptr) orb_ = orb::orb(id_, this);
        if (orb_ != nullptr) orb_->setVisible(indicator == Indicator::Orb);
    }
    indicator_ = indicator;
    painted_title_ = title;
    painted_dirty_ = record->dirty;
    painted_front_ = front();
    place_children();
    update();
    close_->update();
}

void TabView::set_rename(QLineEdit* input) {
    if (rename_ == input) return;
    rename_ = input;
    if (input != nullptr) {
        input->setParent(this);
        input->setFont(tab_font(*this));
        input->setFrame(false);
        input->show();
    }
    place_children();
    update();
}

void TabView::set_drag_over(bool over) {
    if (drag_over_ == over) return;
    drag_over_ = over;
    update();
}

void TabView::place_children() {
    int x = kPaddingLeft;
    if (indicator_ == Indicator::Orb && orb_ != nullptr) {
        orb_->setGeometry(x, (height() - kOrb) / 2, kOrb, kOrb);
        x += kOrb + kGap;
    } else if (indicator_ == Indicator::Finished) {
        x += kFinishedDot + kGap;
    }
    const int close_x = width() - kPaddingRight - kClose;
    close_->move(close_x, (height() - kClose) / 2);
    if (rename_)
        rename_->setGeometry(x, (height() - kRenameHeight) / 2, std::max(0, close_x - kGap - x),
                             kRenameHeight);
}

void TabView::resizeEvent(QResizeEvent*) {
    place_children();
}

void TabView::enterEvent(QEnterEvent*) {
    update();
    close_->update();
}

void TabView::leaveEvent(QEvent*) {
    update();
    close_->update();
}

void TabView::paintEvent(QPaintEvent*) {
    const Tab* record = tab();
    if (record == nullptr) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& t = kit::theme();
    const bool is_front = front();
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    if (is_front) {
        painter.fillPath(box, active_fill());
    } else if (underMouse() || drag_over_) {
        painter.fillPath(box, kit::qcolor(t.secondary_hover));
    }
    if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 3);
    int x = kPaddingLeft;
    if (indicator_ == Indicator::Orb) {
        x += kOrb + kGap;
    } else if (indicator_ == Indicator::Finished) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(t.highlight));
        painter.drawEllipse(QRectF(x, (height() - kFinishedDot) / 2.0, kFinishedDot, kFinishedDot));
        x += kFinishedDot + kGap;
    }
    if (rename_) return;
    const int right = width() - kPaddingRight - kClose - kGap;
    const QFont font = tab_font(*this);
    painter.setFont(font);
    painter.setPen(kit::qcolor(is_front ? t.foreground : t.muted_foreground));
    const int room = std::max(0, right - x);
    if (elided_for_ != std::pair(painted_title_, room)) {
        elided_ = QFontMetrics(font).elidedText(painted_title_, Qt::ElideRight, room);
        elided_for_ = {painted_title_, room};
    }
    painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, elided_);
}

void TabView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_at_ = event->globalPosition().toPoint();
    event->accept();
}

void TabView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click: the release after it renames.
    if (event->button() == Qt::LeftButton) pressed_at_ = event->globalPosition().toPoint();
    double_click_ = true;
    event->accept();
}

void TabView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_at_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint global = event->globalPosition().toPoint();
    if (!preview_) {
        if ((global - *pressed_at_).manhattanLength() < QApplication::startDragDistance()) return;
        const Tab* record = tab();
        if (record == nullptr) return;
        preview_ = new TabPreview(QString::fromStdString(record->title), this);
        preview_->move(global - QPoint(16, preview_->height() / 2));
        preview_->show();
    }
    preview_->move(global - QPoint(16, preview_->height() / 2));
    TabView* over = tab_at(global);
    if (over == this) over = nullptr;
    if (over_ != over) {
        if (over_) over_->set_drag_over(false);
        over_ = over;
        if (over_) over_->set_drag_over(true);
    }
}

void TabView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool second = std::exchange(double_click_, false);
    pressed_at_.reset();
    if (preview_) {
        end_drag(event->globalPosition().toPoint());
        return;
    }
    if (!rect().contains(event->position().toPoint())) return;
    // Clicks go to the rename field while this tab is being renamed.
    if (shell_.rename() && shell_.rename()->id == id_) return;
    const Tab* record = tab();
    if (record == nullptr) return;
    const bool document = record->kind == TabKind::Document;
    shell_.activate(id_);
    if (document && second) shell_.start_rename(id_);
}

void TabView::end_drag(QPoint global) {
    delete preview_.data();
    if (over_) over_->set_drag_over(false);
    over_ = nullptr;
    TabView* target = tab_at(global);
    if (target != nullptr) shell_.move_tab(id_, target->id());
}

TabView* TabView::tab_at(QPoint global) const {
    QWidget* strip = parentWidget();
    if (strip == nullptr) return nullptr;
    const QPoint at = strip->mapFromGlobal(global);
    for (QObject* child : strip->children()) {
        auto* tab = dynamic_cast<TabView*>(child);
        if (tab != nullptr && tab->isVisible() && tab->geometry().contains(at)) return tab;
    }
    return nullptr;
}

QMenu* TabView::make_menu() {
    const Tab* record = tab();
    auto* menu = new QMenu(this);
    menu->setObjectName("tab-menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (record == nullptr) return menu;
    QPointer<Shell> shell(&shell_);
    const std::uint64_t id = id_;
    kit::WindowRoot* window = shell_.window_root();
    menu->addAction("Close Tab", menu, [shell, window, id] {
        if (shell) shell->documents().close_tab(window, id);
    });
    menu->addAction("Close Other Tabs", menu, [shell, window, id] {
        if (shell) shell->documents().close_other_tabs(window, id);
    });
    if (record->kind == TabKind::Document) {
        menu->addSeparator();
        menu->addAction(QString::fromUtf8("Rename…"), menu, [shell, id] {
            // Once the menu has given the focus back, so that the field keeps it.
            QTimer::singleShot(0, shell, [shell, id] {
                if (shell) shell->start_rename(id);
            });
        });
        menu->addAction("Show in Files", menu, [shell, window, id] {
            if (shell) shell->documents().reveal(window, id);
        });
    }
    return menu;
}

void TabView::contextMenuEvent(QContextMenuEvent* event) {
    make_menu()->popup(event->globalPos());
    event->accept();
}

}  // namespace olvik::shell
