#include "app/kit/window_root.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "app/actions/keymap.h"
#include "app/controls/push_button.h"
#include "app/controls/underlay.h"
#include "app/kit/menu_style.h"
#include "app/look/icons.h"
#include "app/look/theme.h"
#include "design-core/base/check.h"

namespace olvik::kit {

namespace {

constexpr int kInset = 16;        // dialogs and toasts keep this far inside the window
constexpr int kToastWidth = 360;
constexpr int kToastGap = 8;
constexpr int kPadding = 16;      // inside a dialog panel
constexpr int kToastPadding = 12;

// A small square button with an icon, for closing a dialog or a toast.
class CloseButton final : public QWidget {
  public:
    CloseButton(const QString& id, std::function<void()> on_click, QWidget* parent)
        : QWidget(parent), on_click_(std::move(on_click)) {
        setObjectName(id);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(24, 24);
        setToolTip("Close");
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& t = theme();
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(qcolor(t.secondary_hover));
            painter.drawRoundedRect(QRectF(rect()), t.radius, t.radius);
        }
        const QPixmap picture = icon("icons/x.svg", 14, qcolor(t.muted_foreground), devicePixelRatioF());
        if (!picture.isNull()) painter.drawPixmap(QPointF(5, 5), picture);
        if (hasFocus()) paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), t.radius);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) fire();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            fire();
            return;
        }
        QWidget::keyPressEvent(event);
    }

  private:
    void fire() {
        if (on_click_) on_click_();
    }
    std::function<void()> on_click_;
};

// The scrim under the dialogs: it takes every press; one outside the top dialog may close it.
class Scrim final : public QWidget {
  public:
    explicit Scrim(WindowRoot* root) : QWidget(root), root_(root) { setObjectName("dialog-scrim"); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), qcolor(theme().mode == Mode::Dark ? black(0.6f) : black(0.4f)));
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        DialogPanel* top = root_->top_dialog();
        if (top != nullptr && top->options().close_on_outside_click) top->close_dialog();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

  private:
    WindowRoot* root_;
};

// The overlay layer fills the window but takes presses only on its children: its mask is their union,
// and it hides while it has none.
class OverlayLayer final : public QWidget {
  public:
    explicit OverlayLayer(QWidget* parent) : QWidget(parent) {
        setObjectName("overlays");
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

  protected:
    void childEvent(QChildEvent* event) override {
        QWidget::childEvent(event);
        if (auto* child = qobject_cast<QWidget*>(event->child()); child && event->added()) child->installEventFilter(this);
        refit();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                refit();
                break;
            default:
                break;
        }
        return false;
    }
    void resizeEvent(QResizeEvent*) override { refit(); }

  private:
    void refit() {
        QRegion region;
        for (QObject* object : children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // A child with a mask of its own takes presses only there.
            if (child != nullptr && !child->isHidden())
                region += child->mask().isEmpty() ? QRegion(child->geometry()) : child->mask().translated(child->pos());
        }
        if (region.isEmpty()) {
            hide();
            return;
        }
        setMask(region);
        show();
    }
};

bool takes_tab_focus(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() &&
           widget->isVisible() && widget->focusProxy() == nullptr;
}

// A dialog's Tab stops in the order they show: the parts top to bottom, each part's controls in their focus
// chain. A part's controls may have been made before an earlier part's (a footer built ahead of the
// content it reports on), so the panel's own chain alone would not follow the picture.
std::vector<QWidget*> tab_chain(QWidget* panel, std::initializer_list<QWidget*> parts) {
    std::vector<QWidget*> chain;
    for (QWidget* part : parts) {
        if (part == nullptr) continue;
        // `isAncestorOf` holds for the part itself too.
        for (QWidget* w = panel->nextInFocusChain(); w != panel && w != nullptr; w = w->nextInFocusChain()) {
            if (part->isAncestorOf(w) && takes_tab_focus(w)) chain.push_back(w);
        }
    }
    return chain;
}

QTextOption wrap_option() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays out `text` at `width`; the height of the lines.
qreal lay_out(QTextLayout& layout, qreal width) {
    layout.setTextOption(wrap_option());
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

QString outside_text(std::string_view text) {
    QString cut;
    int lines = 1;
    bool shortened = false;
    // Walk at most what can show, so a huge text costs nothing beyond its first characters.
    // 4 bytes a character at most: a head of this many bytes holds more characters than can show.
    const std::size_t head_bytes = std::min<std::size_t>(text.size(), kTextMaxChars * 4 + 4);
    const QString head = QString::fromUtf8(text.data(), static_cast<qsizetype>(head_bytes));
    for (qsizetype i = 0; i < head.size(); ++i) {
        const QChar c = head[i];
        if (c == '\n') {
            if (lines == kTextMaxLines) {
                shortened = true;
                break;
            }
            ++lines;
        }
        if (cut.size() == kTextMaxChars) {
            shortened = true;
            break;
        }
        cut += c;
    }
    if (head_bytes < text.size()) shortened = true;
    if (shortened) {
        // Never end inside a surrogate pair.
        if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
        cut += QChar(0x2026);
    }
    return cut;
}

// ---- TextBlock ----

TextBlock::TextBlock(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

TextBlock::~TextBlock() = default;

void TextBlock::set_text(QString text) {
    text_ = std::move(text);
    layout_width_ = -1;
    updateGeometry();
    update();
}

void TextBlock::set_bold(bool bold) {
    QFont f = font();
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    setFont(f);
}

void TextBlock::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        layout_width_ = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

const QTextLayout& TextBlock::laid_out(int width) const {
    width = std::max(width, 1);
    if (layout_ == nullptr || layout_width_ != width) {
        layout_ = std::make_unique<QTextLayout>(text_, font());
        layout_height_ = static_cast<int>(std::ceil(lay_out(*layout_, width)));
        layout_width_ = width;
    }
    return *layout_;
}

int TextBlock::heightForWidth(int width) const {
    laid_out(width);
    return layout_height_;
}

QSize TextBlock::sizeHint() const {
    // Measured by the layout that paints the text: font metrics' whole-pixel advances differ from the
    // shaped line's, and a width a fraction short wraps the last word onto a line the owner may clip.
    constexpr int kWidest = 480;
    QTextLayout unbounded(text_, font());
    lay_out(unbounded, std::numeric_limits<int>::max() / 256);
    qreal natural = 0;
    for (int i = 0; i < unbounded.lineCount(); ++i) natural = std::max(natural, unbounded.lineAt(i).naturalTextWidth());
    int width = std::min(static_cast<int>(std::ceil(natural)), kWidest);
    // NOTE: the line breaker compares in its own fixed point; a pixel more settles any rounding left.
    for (int extra = 0; extra < 2 && width < kWidest; ++extra) {
        if (laid_out(width).lineCount() <= unbounded.lineCount()) break;
        ++width;
    }
    return {width, heightForWidth(width)};
}

QSize TextBlock::minimumSizeHint() const { return {16, QFontMetrics(font()).height()}; }

void TextBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    laid_out(width()).draw(&painter, QPointF(0, 0));
}

// ---- DialogHandle ----

DialogHandle::DialogHandle(DialogPanel* panel) : panel_(panel) {
    auto [sender, receiver] = async::oneshot<Closed>();
    panel->closed_.emplace(std::move(sender));
    closed_ = std::make_shared<std::optional<async::OneshotReceiver<Closed>>>(std::move(receiver));
}

void DialogHandle::close() const {
    if (panel_) panel_->close_dialog();
}

void DialogHandle::set_title(std::string_view title) const {
    if (panel_) panel_->set_title(title);
}

void DialogHandle::set_footer(QWidget* footer) const {
    if (panel_) {
        panel_->set_footer(footer);
    } else {
        delete footer;
    }
}

async::OneshotReceiver<Closed> DialogHandle::closed() {
    OLVIK_CHECK(closed_ && closed_->has_value(), "a dialog's closed signal taken twice");
    async::OneshotReceiver<Closed> receiver = std::move(**closed_);
    closed_->reset();
    return receiver;
}

DialogHandle open_dialog(WindowRoot& root, DialogOptions options, QWidget* content) {
    auto* panel = new DialogPanel(root, std::move(options), content);
    DialogHandle handle(panel);
    root.dialogs_.emplace_back(panel);
    root.scrim_->show();
    root.scrim_->raise();
    for (const auto& dialog : root.dialogs_) {
        if (dialog) dialog->raise();
    }
    root.toast_layer_->raise();
    // The overlays (the caption buttons) stay above everything, dialogs included.
    root.overlays_->raise();
    root.place_dialogs();
    panel->show();
    root.mark_modal();
    // The focus moves in: to the first control that takes it by Tab, else the panel itself.
    QWidget* first = nullptr;
    for (QWidget* w : tab_chain(panel, {panel->close_, panel->body_, panel->footer_row_})) {
        if (w != panel->close_) {
            first = w;
            break;
        }
    }
    (first != nullptr ? first : panel)->setFocus(Qt::PopupFocusReason);
    return handle;
}

bool close_top_dialog(WindowRoot& root) {
    DialogPanel* top = root.top_dialog();
    if (top == nullptr) return false;
    top->close_dialog();
    return true;
}

// ---- DialogPanel ----

DialogPanel::DialogPanel(WindowRoot& root, DialogOptions options, QWidget* content)
    : QWidget(&root), root_(&root), options_(std::move(options)) {
    setObjectName(options_.id);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    focus_before_ = QApplication::focusWidget();
    if (focus_before_ && focus_before_->window() != root.window()) focus_before_ = nullptr;
    actions::set_dispatch_boundary(this);
    // The close-window key closes the dialog when the keyboard may close it; either way nothing behind
    // sees it.
    actions::on(this, actions::ActionId::CloseWindow, [this] {
        if (options_.close_on_escape) close_dialog();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);  // inside the border
    column->setSpacing(0);

    title_row_ = new QWidget(this);
    auto* row = new QHBoxLayout(title_row_);
    row->setContentsMargins(kPadding, kPadding - 4, kPadding - 6, 4);
    row->setSpacing(8);
    title_ = new TextBlock(outside_text(options_.title), title_row_);
    title_->setObjectName(options_.id + "-title");
    title_->set_bold(true);
    row->addWidget(title_, 1);
    close_ = new CloseButton(options_.id + "-close", [this] { close_dialog(); }, title_row_);
    close_->setVisible(options_.close_button);
    row->addWidget(close_, 0, Qt::AlignTop);
    title_row_->setVisible(!options_.title.empty() || options_.close_button);
    column->addWidget(title_row_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(options_.id + "-scroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // A short body gets only its own height: the scroll area's own minimum would squeeze the title.
    scroll_->setMinimumHeight(1);
    scroll_->viewport()->setAutoFillBackground(false);
    body_ = new QWidget;
    body_->setObjectName(options_.id + "-body");
    body_->setAutoFillBackground(false);
    auto* body_column = new QVBoxLayout(body_);
    body_column->setContentsMargins(kPadding, 8, kPadding, kPadding);
    if (content != nullptr) body_column->addWidget(content);
    scroll_->setWidget(body_);
    body_->setAutoFillBackground(false);  // setWidget turns it on; the panel paints the surface
    body_->installEventFilter(this);
    column->addWidget(scroll_, 1);

    footer_row_ = new QWidget(this);
    auto* footer = new QHBoxLayout(footer_row_);
    footer->setContentsMargins(kPadding, 0, kPadding, kPadding);
    column->addWidget(footer_row_);
    footer_row_->hide();
    if (options_.footer != nullptr) set_footer(std::exchange(options_.footer, nullptr));
}

DialogPanel::~DialogPanel() {
    if (closed_) std::move(*closed_).send(Closed{});
    if (!closing_ && root_) root_->dialog_closed(this);
}

void DialogPanel::set_title(std::string_view title) {
    options_.title = std::string(title);
    title_->set_text(outside_text(title));
    title_row_->setVisible(!options_.title.empty() || options_.close_button);
    if (root_) root_->place_dialogs();
}

void DialogPanel::set_footer(QWidget* footer) {
    auto* row = static_cast<QHBoxLayout*>(footer_row_->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (footer != nullptr) row->addWidget(footer);
    footer_row_->setVisible(footer != nullptr);
    if (root_) root_->place_dialogs();
}

int DialogPanel::wanted_height(int width) const {
    auto height_of = [width](const QWidget* part) {
        return part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
    };
    const QMargins margins = layout()->contentsMargins();
    width -= margins.left() + margins.right();
    int height = height_of(body_) + margins.top() + margins.bottom();
    if (!title_row_->isHidden()) height += height_of(title_row_);
    if (!footer_row_->isHidden()) height += height_of(footer_row_);
    return height;
}

void DialogPanel::close_dialog() {
    if (closing_) return;
    closing_ = true;
    const bool had_focus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
    hide();
    if (closed_) std::move(*closed_).send(Closed{});
    closed_.reset();
    QPointer<WindowRoot> root = root_;
    QPointer<QWidget> back = focus_before_;
    if (root) root->dialog_closed(this);
    deleteLater();
    if (!had_focus || !root) return;
    // The focus goes back to the dialog below, else to where it was before this one opened.
    if (DialogPanel* below = root->top_dialog(); below != nullptr && !(back && below->isAncestorOf(back))) {
        below->setFocus(Qt::PopupFocusReason);
    } else if (back && back->isVisible()) {
        back->setFocus(Qt::PopupFocusReason);
    } else {
        root->setFocus(Qt::PopupFocusReason);
    }
}

bool DialogPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The content grew or shrank: the panel follows, still inside the window.
    if (event->type() == QEvent::LayoutRequest && root_) root_->place_dialogs();
    return handled;
}

bool DialogPanel::eventFilter(QObject* watched, QEvent* event) {
    // The body's layout asks again inside the scroll area, which keeps it from reaching the panel.
    if (watched == body_ && event->type() == QEvent::LayoutRequest && root_) {
        QTimer::singleShot(0, this, [this] {
            if (root_) root_->place_dialogs();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void DialogPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = theme();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(qcolor(t.border), 1));
    painter.setBrush(qcolor(options_.background == DialogBackground::Raised ? t.popover : t.background));
    painter.drawRoundedRect(box, t.radius_large, t.radius_large);
}

namespace {

// The accented button inside `part` that can be pressed now, or null.
controls::PushButton* accented_button(QWidget* part) {
    if (part == nullptr) return nullptr;
    // PushButton has no meta-object of its own, so each child is checked by its type.
    for (QWidget* child : part->findChildren<QWidget*>()) {
        auto* button = dynamic_cast<controls::PushButton*>(child);
        if (button != nullptr && button->style() == controls::ButtonStyle::Accent && button->isVisibleTo(part) &&
            button->isEnabled()) {
            return button;
        }
    }
    return nullptr;
}

// The dialog's default answer: the accented button of its footer, or of its body when the footer has
// none (a dialog of steps keeps each step's buttons with the step), or null.
controls::PushButton* default_button(QWidget* footer_row, QWidget* body) {
    if (controls::PushButton* button = accented_button(footer_row)) return button;
    return accented_button(body);
}

}  // namespace

void DialogPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (options_.close_on_escape) close_dialog();
        return;
    }
    // Return or Enter that no field inside took presses the default answer, as the button's own key does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (controls::PushButton* button = default_button(footer_row_, body_)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(button, &press);
        }
        return;
    }
    // Nothing a dialog leaves unhandled goes on to the views behind.
    event->accept();
}

bool DialogPanel::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> chain = tab_chain(this, {close_, body_, footer_row_});
    if (chain.empty()) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    auto at = std::find(chain.begin(), chain.end(), focus);
    std::size_t index = 0;
    if (at == chain.end()) {
        index = next ? 0 : chain.size() - 1;
    } else {
        const std::size_t i = static_cast<std::size_t>(at - chain.begin());
        index = next ? (i + 1) % chain.size() : (i + chain.size() - 1) % chain.size();
    }
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// ---- Toast ----

Toast::Toast(WindowRoot& root, Notice notice) : QWidget(root.toast_layer_), root_(&root), notice_(std::move(notice)) {
    setObjectName("notice");
    setAttribute(Qt::WA_Hover);
    setProperty("kind", static_cast<int>(notice_.kind));
    text_ = new TextBlock(outside_text(notice_.text), this);
    text_->setObjectName("notice-text");
    close_ = new CloseButton("notice-close", [this] { close_toast(); }, this);
    if (notice_.action) {
        auto* button = new controls::PushButton("notice-action", QString::fromStdString(notice_.action->label), this);
        button->set_compact(true);
        // Run from a copy: what it does may withdraw this very notice.
        button->on_click([run = notice_.action->run] {
            if (run) run();
        });
        action_ = button;
    }
    restart();
}

Toast::~Toast() { async::clock().cancel(timer_); }

void Toast::restart() {
    async::clock().cancel(timer_);
    timer_ = 0;
    if (!leaves() || hovered_) return;
    timer_ = async::clock().after(kNoticeLife, this, [this] {
        timer_ = 0;
        close_toast();
    });
}

void Toast::close_toast() {
    hide();
    if (root_) root_->toast_closed(this);
    deleteLater();
}

namespace {
constexpr int kActionGap = 8;
}

int Toast::heightForWidth(int width) const {
    const int text_width = width - kToastPadding * 2 - 16 - 8 - 24 - 4;
    int text_height = text_->heightForWidth(text_width);
    if (action_ != nullptr) text_height += kActionGap + action_->sizeHint().height();
    return std::max(text_height, 24) + kToastPadding * 2 - 4;
}

QSize Toast::sizeHint() const { return {kToastWidth, heightForWidth(kToastWidth)}; }

void Toast::resizeEvent(QResizeEvent*) {
    const int left = kToastPadding + 16 + 8;
    const int text_width = width() - left - 24 - 4 - kToastPadding;
    const int text_height = text_->heightForWidth(text_width);
    text_->setGeometry(left, kToastPadding, text_width, text_height);
    if (action_ != nullptr)
        action_->setGeometry(QRect(QPoint(left, kToastPadding + text_height + kActionGap), action_->sizeHint()));
    close_->move(width() - kToastPadding - 24 + 4, kToastPadding - 6);
}

namespace {

// A toast's surface (shadow, box, kind icon), drawn once per size, kind, theme and scale and shared by
// every toast alike: most notices are one line, so a new toast usually paints from a kept picture.
QPixmap toast_surface(QSize size, NoticeKind kind, qreal dpr) {
    struct Kept {
        QSize size;
        NoticeKind kind;
        qreal dpr;
        std::uint32_t generation;
        QPixmap picture;
    };
    static std::vector<Kept> kept;
    const std::uint32_t generation = theme_generation();
    for (const Kept& k : kept) {
        if (k.size == size && k.kind == kind && k.dpr == dpr && k.generation == generation) return k.picture;
    }
    QPixmap picture(size * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = theme();
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 1, -2, -3);
    paint_drop_shadow(painter, box, t.radius_large, qcolor(black(t.mode == Mode::Dark ? 0.5f : 0.12f)));
    painter.setPen(QPen(qcolor(t.border), 1));
    painter.setBrush(qcolor(t.popover));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), t.radius_large, t.radius_large);
    const char* path = "icons/info.svg";
    Hsla colour = t.muted_foreground;
    switch (kind) {
        case NoticeKind::Plain:
            break;
        case NoticeKind::Success:
            path = "icons/circle-check.svg";
            colour = t.success;
            break;
        case NoticeKind::Warning:
            path = "icons/triangle-alert.svg";
            colour = t.warning;
            break;
        case NoticeKind::Error:
            path = "icons/circle-x.svg";
            colour = t.danger;
            break;
    }
    const QPixmap mark = icon(path, 16, qcolor(colour), dpr);
    if (!mark.isNull()) painter.drawPixmap(QPointF(kToastPadding, kToastPadding), mark);
    painter.end();
    std::erase_if(kept, [generation](const Kept& k) { return k.generation != generation; });
    if (kept.size() >= 32) kept.erase(kept.begin());
    kept.push_back({size, kind, dpr, generation, picture});
    return picture;
}

}  // namespace

void Toast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), toast_surface(size(), notice_.kind, devicePixelRatioF()));
}

void Toast::enterEvent(QEnterEvent*) {
    hovered_ = true;
    async::clock().cancel(timer_);
    timer_ = 0;
}

void Toast::leaveEvent(QEvent*) {
    hovered_ = false;
    restart();
}

void notify(WindowRoot* root, Notice notice) {
    if (root == nullptr || QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) return;
    for (const auto& toast : root->toasts_) {
        if (toast && toast->notice() == notice) {
            toast->restart();
            return;
        }
    }
    auto* toast = new Toast(*root, std::move(notice));
    root->toasts_.emplace_back(toast);
    std::erase_if(root->toasts_, [](const QPointer<Toast>& t) { return t.isNull(); });
    while (root->toasts_.size() > static_cast<std::size_t>(kMaxNotices)) {
        QPointer<Toast> oldest = root->toasts_.front();
        root->toasts_.erase(root->toasts_.begin());
        if (oldest) {
            oldest->hide();
            oldest->deleteLater();
        }
    }
    toast->show();
    root->place_toasts();
}

void withdraw(WindowRoot* root, std::string_view text) {
    if (root == nullptr) return;
    std::vector<QPointer<Toast>> showing = root->toasts_;
    for (const QPointer<Toast>& toast : showing) {
        if (toast && toast->notice().text == text) toast->close_toast();
    }
}

// ---- WindowRoot ----

namespace {

std::vector<std::pair<std::string, OverlayMaker>>& overlay_makers() {
    static std::vector<std::pair<std::string, OverlayMaker>> makers;
    return makers;
}

}  // namespace

void register_overlay(std::string key, OverlayMaker make) {
    auto& makers = overlay_makers();
    for (auto& [held, maker] : makers) {
        if (held == key) {
            maker = std::move(make);
            return;
        }
    }
    makers.emplace_back(std::move(key), std::move(make));
}

WindowRoot::WindowRoot(QWidget* parent) : QWidget(parent) {
    // The menus opened over any window wear the kit's look.
    install_menu_style();
    setObjectName("window-root");
    overlays_ = new OverlayLayer(this);
    scrim_ = new Scrim(this);
    scrim_->hide();
    toast_layer_ = new QWidget(this);
    toast_layer_->setObjectName("notices");
    toast_layer_->setAttribute(Qt::WA_NoSystemBackground);
    place_layers();
    for (const auto& [key, make] : overlay_makers()) {
        if (QWidget* overlay = make(*this)) overlay->show();
    }
    overlays_->raise();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keep_focus_in_dialog(now); });
}

WindowRoot::~WindowRoot() {
    // The focus follows the hiding of the window after this, when it is no longer a window root.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Toasts and dialogs go with the root without calling back into it.
    for (const auto& toast : toasts_) {
        if (toast) toast->root_ = nullptr;
    }
    for (const auto& dialog : dialogs_) {
        if (dialog) dialog->root_ = nullptr;
    }
}

void WindowRoot::set_content(QWidget* content) {
    delete content_.data();
    content_ = content;
    if (content != nullptr) {
        content->setParent(this);
        content->lower();
        content->show();
    }
    place_layers();
}

std::vector<DialogPanel*> WindowRoot::dialogs() const {
    std::vector<DialogPanel*> open;
    for (const auto& dialog : dialogs_) {
        if (dialog) open.push_back(dialog.data());
    }
    return open;
}

std::vector<std::string> WindowRoot::dialog_titles() const {
    std::vector<std::string> titles;
    for (DialogPanel* dialog : dialogs()) titles.push_back(dialog->title());
    return titles;
}

DialogPanel* WindowRoot::top_dialog() const {
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) {
        if (*it) return it->data();
    }
    return nullptr;
}

std::vector<Toast*> WindowRoot::toasts() const {
    std::vector<Toast*> shown;
    for (const auto& toast : toasts_) {
        if (toast) shown.push_back(toast.data());
    }
    return shown;
}

std::vector<Notice> WindowRoot::notices() const {
    std::vector<Notice> shown;
    for (Toast* toast : toasts()) shown.push_back(toast->notice());
    return shown;
}

void WindowRoot::dialog_closed(DialogPanel* panel) {
    std::erase_if(dialogs_, [panel](const QPointer<DialogPanel>& d) { return d.isNull() || d.data() == panel; });
    if (dialogs_.empty()) scrim_->hide();
    mark_modal();
}

void WindowRoot::toast_closed(Toast* toast) {
    std::erase_if(toasts_, [toast](const QPointer<Toast>& t) { return t.isNull() || t.data() == toast; });
    place_toasts();
}

void WindowRoot::mark_modal() { actions::set_modal_top(this, top_dialog()); }

// While a dialog is open the keyboard stays in it: a view behind the scrim that takes the focus (one
// shown late, a deferred step of a tab) gives it back to the top dialog at once.
void WindowRoot::keep_focus_in_dialog(QWidget* now) {
    if (now == nullptr || now->window() != window()) return;
    DialogPanel* top = top_dialog();
    if (top == nullptr || top->closing_) return;
    if (top == now || top->isAncestorOf(now)) {
        top->last_focus_ = now;
        return;
    }
    if (content_ == nullptr || !(content_ == now || content_->isAncestorOf(now))) return;
    QWidget* back = top->last_focus_;
    if (back == nullptr || !back->isVisible() || !top->isAncestorOf(back)) back = top;
    back->setFocus(Qt::PopupFocusReason);
}

void WindowRoot::resizeEvent(QResizeEvent*) { place_layers(); }

bool WindowRoot::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) place_dialogs();
    return QWidget::event(event);
}

void WindowRoot::place_layers() {
    const QRect all = rect();
    if (content_) content_->setGeometry(all);
    overlays_->setGeometry(all);
    scrim_->setGeometry(all);
    place_dialogs();
    place_toasts();
}

void WindowRoot::place_dialogs() {
    for (const auto& dialog : dialogs_) {
        if (!dialog) continue;
        const int width = std::max(1, std::min(dialog->options().width, this->width() - 2 * kInset));
        const int wanted = dialog->wanted_height(width);
        const int height = std::max(1, std::min(wanted, this->height() - 2 * kInset));
        // The body scrolls only when the window cuts the dialog short: a scroll bar shown while the body
        // fits narrows it, wraps its text again and so keeps itself needed.
        dialog->scroll_->setVerticalScrollBarPolicy(wanted <= height ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        dialog->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    }
}

void WindowRoot::place_toasts() {
    // The layer covers only the toasts, so presses elsewhere reach the views under it.
    const int width = std::min(kToastWidth, this->width() - 2 * kInset);
    std::vector<Toast*> shown = toasts();
    int total = 0;
    for (Toast* toast : shown) total += toast->heightForWidth(width) + kToastGap;
    total = std::max(total - kToastGap, 0);
    toast_layer_->setGeometry(this->width() - kInset - width, this->height() - kInset - total, width, total);
    toast_layer_->setVisible(!shown.empty());
    int y = total;
    // The newest at the bottom.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const int height = (*it)->heightForWidth(width);
        y -= height;
        (*it)->setGeometry(0, y, width, height);
        y -= kToastGap;
    }
    toast_layer_->raise();
}

WindowRoot* root_of(QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* root = dynamic_cast<WindowRoot*>(widget)) return root;
    }
    return nullptr;
}

}  // namespace olvik::kit
