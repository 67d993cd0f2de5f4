/*
 * A popup list of design tokens that can be filtered by typing, scrolled and driven by mouse,
 * keyboard or assistive technology. Rows are positions in `shown_`, which holds indexes into
 * `entries_`; an optional Detach row follows the last token row and stays outside the scrolled
 * area. Changes to entries, filter, font or the Detach offer lead to `fit`, which sizes the
 * window, lays out the scroll bar and places the list by its anchor. Painting, hit testing and
 * accessibility share the same geometry helpers, so they must agree on row height and scroll
 * offset. A pick hides the list first and then emits `picked` or `detached`.
 */
#include "app/inspector/token_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <unordered_map>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include "app/inspector/menu_place.h"
#include "app/look/icons.h"
#include "app/look/theme.h"

namespace olvik::inspector {

namespace {

constexpr int kInset = 5;       // the border and the margin inside it, as the kit's menus have
constexpr int kPad = 8;         // between a row's edge and its text
constexpr int kCheck = 14;      // the check mark's column
constexpr int kColumnGap = 24;  // between the label and the value
constexpr int kSeparator = 9;   // the line over "Detach"
constexpr int kMaxRows = 14;    // token rows in view at most; more scroll
constexpr int kMaxLabel = 200;  // a longer label or value ends in an ellipsis
constexpr int kMaxValue = 160;
// A lower bound on the whole window's width, applied in `sizeHint` after the columns are added up.
constexpr int kMinWidth = 160;
const QString DETACH = QStringLiteral("Detach");

// Whole pixels a text needs, rounded up, so that it is never cut to an ellipsis by a fraction.
int text_width(const QFontMetricsF& metrics, const QString& text) {
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
}

// The width of the widest of the entries' texts, each held to `cap`. Laying out thousands of texts costs
// more than the rest of an opening, so each is summed from its characters' advances (kept per character),
// and only the few widest sums are laid out whole; the sums, which leave out kerning, stand for the rest
// with a pixel to spare.
template <typename Text>
int widest(const QFontMetricsF& metrics, const std::vector<TokenList::Entry>& entries, Text text, int cap) {
    constexpr std::size_t kLaidOut = 8;
    std::array<qreal, 128> ascii;
    // A negative advance marks a character not measured yet; each ASCII character is measured at
    // most once per call.
    ascii.fill(-1);
    std::vector<std::pair<qreal, std::size_t>> sums;
    sums.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        qreal sum = 0;
        for (QChar c : text(entries[i])) {
            if (c.unicode() >= ascii.size()) {
                sum += metrics.horizontalAdvance(c);
                continue;
            }
            qreal& advance = ascii[c.unicode()];
            if (advance < 0) advance = metrics.horizontalAdvance(c);
            sum += advance;
        }
        // The entry's index travels with its sum, because the partition below reorders the list.
        sums.emplace_back(sum, i);
    }
    // Moves the largest sums to the front without sorting the rest. With 5000 entries the first
    // eight places hold the eight widest, which are laid out in full; with three entries all three
    // are. An empty list makes the position equal to `begin()`, which is valid.
    const std::size_t whole = std::min(kLaidOut, sums.size());
    std::nth_element(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(whole) - (whole > 0 ? 1 : 0),
                     sums.end(), std::greater<>());
    int width = 0;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const int needed = i < whole ? text_width(metrics, text(entries[sums[i].second]))
                                     : static_cast<int>(std::ceil(sums[i].first)) + 1;
        width = std::max(width, std::min(cap, needed));
    }
    return width;
}

void register_accessible();

}  // namespace

TokenList::TokenList(const QString& id, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      bar_(new QScrollBar(Qt::Vertical, this)) {
    // The accessibility factory has to be installed before anything asks for this widget's
    // interface.
    register_accessible();
    setObjectName(id);
    // The corners outside the rounded surface show what is behind the list.
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events would arrive only while a button is held, and the current row
    // could not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    bar_->setObjectName(id + "-bar");
    // Keeps the keyboard with the list, which handles arrows and typing itself.
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->hide();
    connect(bar_, &QScrollBar::valueChanged, this, [this] { update(); });
    measure();
}

// Starts afresh: the filter is dropped, every entry is shown in its given order and no row is
// current. Measuring must come before `fit`, because `sizeHint` uses the measured column widths.
void TokenList::set_entries(std::vector<Entry> entries) {
    entries_ = std::move(entries);
    filter_.clear();
    shown_.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) shown_[i] = static_cast<int>(i);
    current_ = -1;
    measure();
    fit();
}

void TokenList::set_linked(const std::string& name) {
    if (linked_ == name) return;
    linked_ = name;
    update();
}

// The extra row changes the height, so the window is fitted again and not just repainted.
void TokenList::set_detach(bool offered) {
    if (detach_ == offered) return;
    detach_ = offered;
    fit();
}

// Prepares everything while the list is still hidden, and shows it last, so that it appears at its
// final place with the linked row in view.
void TokenList::open_from(const QWidget& anchor) {
    setAccessibleName(menu_name(anchor));
    anchor_ = QRect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    // This may return early when the filter is already empty, so the current row, the fit and the
    // scroll position are reset explicitly below.
    set_filter(QString());
    current_ = -1;
    fit();
    bar_->setValue(0);
    for (int row = 0; row < token_rows(); ++row)
        if (row_linked(row)) scroll_to(row);
    show();
}

// Detach obeys the filter like a token: typing "det" keeps it, typing "blue" drops it.
bool TokenList::detach_row_shown() const {
    return detach_ && (filter_.isEmpty() || DETACH.contains(filter_, Qt::CaseInsensitive));
}

int TokenList::rows() const {
    return token_rows() + (detach_row_shown() ? 1 : 0);
}

// Detach takes the index after the last token row. With three tokens shown they are rows 0 to 2,
// Detach is row 3 and `rows()` is 4.
bool TokenList::is_detach(int row) const {
    return detach_row_shown() && row == token_rows();
}

// A row goes through two lookups: its place in `shown_` gives an index into `entries_`. Rows
// outside the range give an empty text.
QString TokenList::row_label(int row) const {
    if (row < 0 || row >= rows()) return {};
    return is_detach(row) ? DETACH
                          : entries_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])].label;
}

QString TokenList::row_value(int row) const {
    if (row < 0 || row >= token_rows()) return {};
    return entries_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])].value;
}

bool TokenList::row_linked(int row) const {
    if (linked_.empty() || row < 0 || row >= token_rows()) return false;
    return entries_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])].name == linked_;
}

std::string TokenList::row_name(int row) const {
    if (row < 0 || row >= token_rows()) return {};
    return entries_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])].name;
}

// The reverse of `row_name`, which returns an empty name for Detach; so an empty name here means
// that row. A token hidden by the filter gives -1.
int TokenList::row_named(const std::string& name) const {
    if (name.empty()) return detach_row_shown() ? token_rows() : -1;
    for (int row = 0; row < token_rows(); ++row)
        if (entries_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])].name == name)
            return row;
    return -1;
}

int TokenList::row_height() const {
    return fontMetrics().height() + 8;
}

// Zero without a filter, so the line for typed text takes space only while there is some; typing
// the first character therefore makes the chrome taller.
int TokenList::filter_height() const {
    return filter_.isEmpty() ? 0 : row_height() + kSeparator;
}

// On a screen with 300 usable pixels and rows of 24, with no filter, 300 - 10 - 48 - 9 - 16 leaves
// 217, which fits 9 rows. On 600 pixels 21 would fit and the limit of 14 applies. At least one row
// is allowed however small the screen is, but never more than there are tokens.
int TokenList::visible_token_rows() const {
    int most = kMaxRows;
    if (const QScreen* shown_on = screen()) {
        // Room for the filter, Detach and the margins on the usable area, less a little air.
        const int room = shown_on->availableGeometry().height() - 2 * kInset - 2 * row_height() - kSeparator -
                         filter_height() - 16;
        most = std::clamp(room / std::max(1, row_height()), 1, kMaxRows);
    }
    return std::min(token_rows(), most);
}

QRect TokenList::view_rect() const {
    // `isVisibleTo` is used because the list is laid out while hidden, when `isVisible` would be
    // false for the bar whatever its own state.
    const int right = width() - kInset - (bar_->isVisibleTo(this) ? bar_->width() : 0);
    return QRect(QPoint(kInset, kInset + filter_height()),
                 QSize(std::max(0, right - kInset), visible_token_rows() * row_height()));
}

// Gives the part of a token row that is in view, so a row cut by the edge gives a smaller box and
// one scrolled away an empty one. Detach doesn't scroll and gets its full box.
QRect TokenList::row_rect(int row) const {
    if (row < 0 || row >= rows()) return {};
    const QRect view = view_rect();
    if (is_detach(row)) {
        // `bottom()` is the last pixel inside a `QRect`, hence the 1. With no token rows the view
        // has no height and Detach moves up to its top, without a separator.
        const int top = view.bottom() + 1 + (token_rows() > 0 ? kSeparator : 0);
        return QRect(kInset, top, width() - 2 * kInset, row_height());
    }
    const QRect box(view.left(), view.top() + row * row_height() - bar_->value(), view.width(), row_height());
    return box.intersects(view) ? box & view : QRect();
}

int TokenList::row_at(QPoint at) const {
    const QRect view = view_rect();
    if (view.contains(at)) {
        // Adding the scroll offset turns a place in the view into one in the full list. With rows
        // of 24, an offset of 30 and a point 20 below the top, 50 / 24 gives row 2.
        const int row = (at.y() - view.top() + bar_->value()) / row_height();
        return row < token_rows() ? row : -1;
    }
    if (detach_row_shown() && row_rect(token_rows()).contains(at)) return token_rows();
    return -1;
}

// Adds up margins, check column, label, value column if there is one, and the scroll bar if the
// tokens overflow. With neither tokens nor Detach nor a filter, one blank row is added so that the
// window doesn't collapse to its margins.
QSize TokenList::sizeHint() const {
    const int bar = token_rows() > visible_token_rows() ? bar_->sizeHint().width() : 0;
    int width = 2 * kInset + 2 * kPad + kCheck + 6 + label_width_ +
                (value_width_ > 0 ? kColumnGap + value_width_ : 0) + bar;
    width = std::max(width, kMinWidth);
    int height = 2 * kInset + filter_height() + visible_token_rows() * row_height();
    if (detach_row_shown()) height += row_height() + (token_rows() > 0 ? kSeparator : 0);
    if (rows() == 0 && filter_.isEmpty()) height += row_height();
    return {width, height};
}

// Measures all entries and not just the filtered ones, so the text columns keep their width while
// the user types. Detach counts as a label, so it fits even in an empty list.
void TokenList::measure() {
    const QFontMetricsF metrics(font());
    label_width_ =
        std::max(text_width(metrics, DETACH),
                 widest(
                     metrics, entries_, [](const Entry& e) -> const QString& { return e.label; }, kMaxLabel));
    value_width_ = widest(
        metrics, entries_, [](const Entry& e) -> const QString& { return e.value; }, kMaxValue);
}

void TokenList::fit() {
    const QSize size = sizeHint();
    // Qt sends no resize event when the size stays the same, and holds it back while a widget is
    // hidden, so the bar is laid out directly below.
    if (size != this->size()) resize(size);
    lay_out_bar();
    // Before the first opening there is no anchor, so the list is sized but not moved.
    if (anchor_.isNull()) return;
    QScreen* on = QGuiApplication::screenAt(anchor_.center());
    // The anchor's centre may lie on no screen, for example when its window is partly dragged off;
    // the list's own screen is used then.
    if (on == nullptr) on = screen();
    move(on != nullptr ? menu_place(anchor_, size, on->availableGeometry())
                       : anchor_.bottomLeft() + QPoint(0, 3));
}

void TokenList::lay_out_bar() {
    const int shown_rows = visible_token_rows();
    const bool needed = token_rows() > shown_rows;
    const int bar_width = bar_->sizeHint().width();
    // The bar counts in pixels, not rows: 20 tokens with 14 in view and rows of 24 give a range of
    // 0 to 144. Setting the range also pulls the present value into it, so a shorter list can't
    // stay scrolled past its end.
    bar_->setRange(0, needed ? (token_rows() - shown_rows) * row_height() : 0);
    bar_->setPageStep(shown_rows * row_height());
    bar_->setSingleStep(row_height());
    bar_->setGeometry(width() - kInset - bar_width, kInset + filter_height(), bar_width,
                      shown_rows * row_height());
    if (bar_->isVisibleTo(this) != needed) bar_->setVisible(needed);
    update();
}

void TokenList::resizeEvent(QResizeEvent*) {
    lay_out_bar();
}

void TokenList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font changes both the text widths and the row height, so the columns are measured
        // before the window is fitted.
        measure();
        fit();
    }
    QWidget::changeEvent(event);
}

// Moves by the least amount that brings the row fully into view. With rows of 24 and 14 in view,
// row 14 ends at 360 and the view at 336, so the offset becomes 24. Detach and -1 need no
// scrolling and are ignored.
void TokenList::scroll_to(int row) {
    if (row < 0 || row >= token_rows()) return;
    const int top = row * row_height();
    const int view = visible_token_rows() * row_height();
    if (top < bar_->value())
        bar_->setValue(top);
    else if (top + row_height() > bar_->value() + view)
        bar_->setValue(top + row_height() - view);
}

// An index out of range means no current row.
void TokenList::set_current(int row, bool scroll) {
    if (row < -1 || row >= rows()) row = -1;
    // Scrolling comes before the early return, so a key press brings the current row back into
    // view even if the index doesn't change. Mouse callers pass false, because scrolling would
    // move the rows under the pointer.
    if (scroll) scroll_to(row);
    if (row == current_) return;
    current_ = row;
    update();
    announce_current();
}

void TokenList::set_filter(const QString& filter) {
    // An unchanged empty filter is skipped only when every entry is shown; otherwise the rows are
    // built again.
    if (filter == filter_ && (!filter.isEmpty() || shown_.size() == entries_.size())) return;
    filter_ = filter;
    shown_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (filter_.isEmpty() || entry.label.contains(filter_, Qt::CaseInsensitive) ||
            entry.value.contains(filter_, Qt::CaseInsensitive))
            shown_.push_back(static_cast<int>(i));
    }
    bar_->setValue(0);
    // What was typed picks the first match with Return.
    current_ = -1;
    fit();
    set_current(filter_.isEmpty() || rows() == 0 ? -1 : 0, true);
    update();
}

// An index of -1, as from Return with no current row, does nothing and leaves the list open.
void TokenList::pick(int row) {
    if (row < 0 || row >= rows()) return;
    const bool detach = is_detach(row);
    // The name is copied before hiding and emitting, since a receiver may replace the entries.
    const std::string name = row_name(row);
    hide();
    if (detach) {
        emit detached();
    } else {
        emit picked(name);
    }
}

void TokenList::keyPressEvent(QKeyEvent* event) {
    const int count = rows();
    // A page is one row less than the view holds, so one row of the previous page stays visible.
    const int page = std::max(1, visible_token_rows() - 1);
    switch (event->key()) {
        case Qt::Key_Down:
            // Down and Up wrap around, with Detach as part of the cycle. Out of five rows, Down
            // from row 4 gives 5 % 5 = 0, and Up from row 0 gives (0 - 1 + 5) % 5 = 4. The added
            // count keeps the remainder from being negative. With no current row, Down starts at
            // the first and Up at the last.
            if (count > 0) set_current(current_ < 0 ? 0 : (current_ + 1) % count, true);
            return;
        case Qt::Key_Up:
            if (count > 0) set_current(current_ < 0 ? count - 1 : (current_ - 1 + count) % count, true);
            return;
        case Qt::Key_Home:
            if (count > 0) set_current(0, true);
            return;
        case Qt::Key_End:
            if (count > 0) set_current(count - 1, true);
            return;
        case Qt::Key_PageDown:
            // With no current row the count starts from row 0, and the result stops at the last
            // row instead of wrapping.
            if (count > 0) set_current(std::min(count - 1, std::max(current_, 0) + page), true);
            return;
        case Qt::Key_PageUp:
            if (count > 0) set_current(std::max(0, current_ - page), true);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick(current_);
            return;
        case Qt::Key_Escape:
            hide();
            return;
        case Qt::Key_Backspace:
            if (!filter_.isEmpty()) set_filter(filter_.chopped(1));
            return;
        case Qt::Key_Space:
            // A space picks, as in a menu, unless it is part of a filter being typed.
            if (filter_.isEmpty()) {
                pick(current_);
                return;
            }
            break;
        // Swallowed, so that Tab doesn't take the focus out of the open list.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return;
        default:
            break;
    }
    const QString text = event->text();
    // Text produced with Control, Alt or Meta held is left to the base class, so shortcuts don't
    // end up in the filter.
    const bool typed = !text.isEmpty() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                       std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    if (typed) {
        set_filter(filter_ + text);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TokenList::mouseMoveEvent(QMouseEvent* event) {
    const int row = row_at(event->position().toPoint());
    // Over the margins or a separator the last current row is kept.
    if (row >= 0) set_current(row, false);
}

void TokenList::mousePressEvent(QMouseEvent* event) {
    // Outside: the popup closes, as any does.
    if (!rect().contains(event->position().toPoint())) return QWidget::mousePressEvent(event);
    // A press inside is only consumed; the pick happens on release, so the button can go down on
    // one row and be let go on another.
    event->accept();
}

void TokenList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = row_at(event->position().toPoint());
    // A release between rows neither picks nor closes.
    if (row >= 0) pick(row);
}

void TokenList::wheelEvent(QWheelEvent* event) {
    // With the bar hidden all the rows fit, so there is nothing to scroll.
    if (!bar_->isVisible()) return;
    // Touchpads may report pixels, which are used directly. Otherwise a wheel notch of 120 units
    // moves three rows, 72 pixels for rows of 24. Multiplying before dividing keeps small steps:
    // 15 units still give 9 pixels.
    const int dy = !event->pixelDelta().isNull() ? event->pixelDelta().y()
                                                 : event->angleDelta().y() * 3 * row_height() / 120;
    bar_->setValue(bar_->value() - dy);
    // The pointer's row follows what scrolled under it.
    const int row = row_at(event->position().toPoint());
    if (row >= 0) set_current(row, false);
    event->accept();
}

void TokenList::paintEvent(QPaintEvent* event) {
    const kit::Theme& t = kit::theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the old pixels with transparency, where normal blending would leave
    // them. It must be switched back before the surface is drawn.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(kit::qcolor(t.border), 1));
    painter.setBrush(kit::qcolor(t.popover));
    // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radius, t.radius);

    const QColor ink = kit::qcolor(t.popover_foreground);
    const QColor muted = kit::qcolor(t.muted_foreground);
    const QFontMetrics metrics = fontMetrics();
    const QFontMetricsF exact(font());
    const int full = width() - 2 * kInset;
    const auto line_under = [&](int top) {
        painter.fillRect(QRect(kInset - 4, top + kSeparator / 2, full + 8, 1), kit::qcolor(t.border));
    };
    // The check column is reserved whether or not the row is linked, so the labels line up. The
    // value gets its room first, up to the measured column width, and the label is shortened to
    // what is left.
    const auto draw_row = [&](const QRect& box, const QString& label, const QString& value, bool linked,
                              bool active) {
        if (active) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kit::qcolor(t.list_active));
            painter.drawRoundedRect(QRectF(box), t.radius - 2, t.radius - 2);
        }
        const int left = box.left() + kPad;
        if (linked) {
            const QPixmap check = kit::icon("icons/check.svg", kCheck, ink, devicePixelRatioF());
            painter.drawPixmap(QPoint(left, box.top() + (box.height() - kCheck) / 2), check);
        }
        const int text_left = left + kCheck + 6;
        const int value_room = value.isEmpty() ? 0 : std::min(value_width_, text_width(exact, value));
        const int label_room =
            box.right() - kPad - text_left - (value_room > 0 ? value_room + kColumnGap : 0);
        painter.setPen(ink);
        painter.drawText(QRect(text_left, box.top(), std::max(0, label_room), box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(label, Qt::ElideRight, label_room));
        if (value_room > 0) {
            painter.setPen(muted);
            // The 1 makes up for `right()` being the last pixel inside, so the value ends the
            // padding's width from the edge.
            painter.drawText(QRect(box.right() - kPad - value_room + 1, box.top(), value_room, box.height()),
                             Qt::AlignRight | Qt::AlignVCenter,
                             metrics.elidedText(value, Qt::ElideRight, value_room));
        }
    };

    if (!filter_.isEmpty()) {
        const QRect box(kInset, kInset, full, row_height());
        painter.setPen(ink);
        // Shortened on the left, so the characters typed last stay in sight.
        painter.drawText(box.adjusted(kPad, 0, -kPad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(filter_, Qt::ElideLeft, box.width() - 2 * kPad));
        line_under(box.bottom() + 1);
    }
    if (rows() == 0 && filter_.isEmpty()) return;

    // Only the rows the paint reaches.
    const QRect view = view_rect();
    const QRect reach = view & event->rect();
    if (!reach.isEmpty()) {
        painter.save();
        // Rows cut by the scroll position are drawn at full height, and the clip keeps them from
        // covering the filter line or Detach.
        painter.setClipRect(view);
        // The repainted strip is turned into a range of rows by the same arithmetic as in
        // `row_at`, so the cost depends on the area and not on the number of tokens.
        const int first = (reach.top() - view.top() + bar_->value()) / row_height();
        const int last =
            std::min(token_rows() - 1, (reach.bottom() - view.top() + bar_->value()) / row_height());
        for (int row = first; row <= last; ++row) {
            // The full box is used and not `row_rect`, whose box is cut to the view; centring in a
            // cut box would shift the text of partly visible rows.
            const QRect box(view.left(), view.top() + row * row_height() - bar_->value(), view.width(),
                            row_height());
            const Entry& entry = entries_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])];
            draw_row(box, entry.label, entry.value, !linked_.empty() && entry.name == linked_,
                     row == current_);
        }
        painter.restore();
    }
    if (detach_row_shown()) {
        const QRect box = row_rect(token_rows());
        if (token_rows() > 0) line_under(box.top() - kSeparator);
        draw_row(box, DETACH, QString(), false, current_ == token_rows());
    }
}

// The child index sent is the row number, which works because `TokenListAccessible::child` numbers
// its children in the same way.
void TokenList::announce_current() {
    if (!QAccessible::isActive() || current_ < 0 || !isVisible()) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(current_);
    QAccessible::updateAccessibility(&event);
}

// ---- Assistive technology ----

namespace {

// One row, known by its token's name (Detach by none), so that it stays the same entry as the filter
// changes what is shown.
class TokenRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    TokenRowAccessible(TokenList* list, std::string name) : list_(list), name_(std::move(name)) {}

    // Becomes invalid while the filter hides the row or after the list is destroyed, and valid
    // again once the name is shown.
    bool isValid() const override { return row() >= 0; }
    // A row has no QObject behind it, so Qt knows it just by the id given when `child` registers
    // it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const int at = row();
        if (at < 0) return {};
        if (kind == QAccessible::Name) return list_->row_label(at);
        if (kind == QAccessible::Description) return list_->row_value(at);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const int at = row();
        if (at < 0) return {};
        const QRect box = list_->row_rect(at);
        return box.isEmpty() ? QRect() : QRect(list_->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const int at = row();
        if (at < 0) return state;
        state.focusable = true;
        state.focused = list_->current() == at;
        state.invisible = !list_->isVisible();
        // The box is empty when the row is scrolled fully out of view.
        state.offscreen = list_->row_rect(at).isEmpty();
        // Detach is a plain command and carries no check state.
        if (!list_->is_detach(at)) {
            state.checkable = true;
            state.checked = list_->row_linked(at);
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // Takes the same path as a click. If the row has been filtered away the index is -1, which
        // `pick` ignores.
        if (action == pressAction() && list_) list_->pick(row());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const std::string& name() const { return name_; }

  private:
    int row() const { return list_ ? list_->row_named(name_) : -1; }

    // Clears itself when the list is destroyed, since a row's interface may be held for longer.
    QPointer<TokenList> list_;
    std::string name_;
};

// The open list: a popup menu named after its button, its rows the menu's items.
class TokenListAccessible final : public QAccessibleWidget {
  public:
    explicit TokenListAccessible(TokenList* list) : QAccessibleWidget(list, QAccessible::PopupMenu) {}
    ~TokenListAccessible() override {
        // The rows were registered by `child` and have no QObject whose end would remove them, so
        // their ids are released here.
        for (const auto& [name, id] : known_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list()->rows(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        std::string name = list()->row_name(index);
        // Hands out the same interface for a name as long as it is still registered, so a client's
        // reference stays good while filtering moves the row. If Qt no longer knows the id, a new
        // interface takes its place in the map.
        if (auto found = known_.find(name); found != known_.end())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
        auto* row = new TokenRowAccessible(list(), name);
        // The name is moved only now, after the row has received its own copy.
        known_[std::move(name)] = QAccessible::registerAccessibleInterface(row);
        return row;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An interface of another type gives null and so the answer -1.
        const auto* row = dynamic_cast<const TokenRowAccessible*>(child);
        return row != nullptr ? list()->row_named(row->name()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int row = list()->row_at_global(QPoint(x, y));
        return row >= 0 ? child(row) : nullptr;
    }

  private:
    TokenList* list() const { return static_cast<TokenList*>(widget()); }

    // Token name to registered id, with the empty name for Detach. Mutable because Qt asks for
    // children through a const method.
    mutable std::unordered_map<std::string, QAccessible::Id> known_;
};

QAccessibleInterface* token_list_accessible(const QString&, QObject* object) {
    if (auto* list = qobject_cast<TokenList*>(object)) return new TokenListAccessible(list);
    // A null answer tells Qt that this factory doesn't handle the object, so others can be tried.
    return nullptr;
}

void register_accessible() {
    // The static initialiser runs once per process, so opening many lists doesn't install the
    // factory again.
    static const bool installed = (QAccessible::installFactory(token_list_accessible), true);
    (void)installed;
}

}  // namespace

// For screen positions such as those assistive technology passes to `childAt`; the result is -1
// between rows, as in `row_at`.
int TokenList::row_at_global(QPoint at) const {
    return row_at(mapFromGlobal(at));
}

}  // namespace olvik::inspector
