/*
 * Draws a scrolling start page and keeps its two lists of designs in step with the program's
 * globals. A refresh applies the cloud listing at once on the UI thread, while the recent paths
 * are copied to a background task that checks the files and posts its result back. Both results
 * end in a section's `set_rows`, which reuses the rows it has, and then in `make_rows_in_view`,
 * which builds more rows near the view and puts the Tab order right. Rows act by index, so the
 * page's own copies of the two lists must match the rows shown. Showing the page starts a
 * repeating one-minute timer, and hiding it stops the timer and marks the page stale.
 */
#include "app/home/start_page.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <charconv>
#include <filesystem>

#include "app/account/account.h"
#include "app/account/mirror.h"
#include "app/actions/keymap.h"
#include "app/async/executor.h"
#include "app/controls/ghost_button.h"
#include "app/controls/key_press.h"
#include "app/controls/push_button.h"
#include "app/controls/underlay.h"
#include "app/disk/user_dirs.h"
#include "app/documents/list.h"
#include "app/documents/open.h"
#include "app/documents/recent.h"
#include "app/kit/window_root.h"
#include "app/look/app_icon.h"
#include "app/look/icons.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/program/globals.h"
#include "images/decode.h"
#include "images/render_image.h"

namespace olvik::start {

namespace {

using namespace std::chrono_literals;

constexpr int kColumnWidth = 460;
constexpr int kColumnTop = 96;
constexpr int kColumnGap = 32;
constexpr int kSectionGap = 8;
constexpr int kListGap = 2;
constexpr int kTextInset = 10;
constexpr int kRowPadY = 8;
constexpr int kRowPadX = 10;
constexpr int kRowGap = 12;
constexpr qreal kRowRadius = 8;
constexpr int kDocIcon = 14;      // the kit's small icon
constexpr int kTrashButton = 24;  // the kit's small icon button
constexpr int kTrashIcon = 14;
// The application icon: drawn at 80 px, its opaque body (pixels 100 to 923 of 1024) flush with the
// column's left edge and top, ending 16 px above the title.
constexpr qreal kIconSize = 80;
// 100 of 1024 pixels at 80 px is 100 / 1024 * 80 = 7.8125, taken off so that the body rather than
// the picture's margin touches the edge.
constexpr qreal kIconInset = -7.8125;
// The body ends at pixel edge 924, which is 72.1875 px down the picture and 64.375 px down the
// widget. Sixteen more is 80.375, the same as -7.8125 + 80 + 4.1875 + 4 in `title_top`. A change
// to the icon's size, inset or gap needs this value worked out again.
constexpr qreal kIconBottom = 4.1875;
constexpr qreal kHeaderGap = 4;
constexpr auto kTick = 60s;

using Role = kit::Hsla (*)(const kit::Theme&);
// Passed as a `Role`: the line of text keeps the function and calls it at each paint, so a new
// theme needs a repaint and no stored colour has to be replaced.
kit::Hsla muted_role(const kit::Theme& t) {
    return t.muted_foreground;
}

// Starts from the widget's own font, so family and other settings carry over. The size is set in
// pixels because the page's spacing is in pixels too.
QFont sized(const QFont& base, int pixels, int weight) {
    QFont font(base);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The line height of a line of text: the font's ascent and descent, each rounded to a whole pixel (the
// height browsers give a line of normal line height).
int line_height(const QFont& font) {
    const QFontMetricsF metrics(font);
    return qRound(metrics.ascent()) + qRound(metrics.descent());
}

// The application icon at 80 px for a device pixel ratio, decoded and scaled once per ratio. Decoded by
// the program's own decoder: Qt's image reader looks through its plugin folders on first use.
QPixmap app_picture(qreal dpr) {
    // One entry per ratio met, searched in order; windows on screens of different scale can
    // alternate without scaling the picture again.
    static std::vector<std::pair<qreal, QPixmap>> scaled;
    for (const auto& [ratio, picture] : scaled) {
        if (ratio == dpr) return picture;
    }
    static const QImage image = [] {
        auto pixels = images::decode_raster(app_icon::IMAGE->bytes);
        // A failed decode leaves a null image in the static, so it is not tried again; callers
        // then get a null pixmap, and painting it draws nothing.
        if (!pixels.ok()) return QImage();
        const images::RgbaBuffer& buffer = pixels.value();
        // This QImage constructor wraps the buffer without owning it, and the buffer goes away
        // when the lambda returns. The `copy()` gives the image pixels of its own.
        return QImage(buffer.rgba.data(), int(buffer.width), int(buffer.height), int(buffer.width) * 4,
                      QImage::Format_RGBA8888)
            .copy();
    }();
    if (image.isNull()) return {};
    QPixmap picture = QPixmap::fromImage(image.scaled(qRound(kIconSize * dpr), qRound(kIconSize * dpr),
                                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Tells Qt that the enlarged pixels still cover 80 logical px: at ratio 2 the picture is 160
    // pixels wide but is painted 80 wide. Without it the icon would be drawn at twice its size.
    picture.setDevicePixelRatio(dpr);
    scaled.emplace_back(dpr, picture);
    return picture;
}

// Reads the integer in bytes [from, to) of `text`: an optional sign, then digits only.
std::optional<std::int64_t> field(std::string_view text, std::size_t from, std::size_t to) {
    // An offset is a character boundary when it is at or past the end, or when its byte is not a
    // UTF-8 continuation byte (binary 10xxxxxx).
    const auto boundary = [&](std::size_t at) {
        return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    };
    // The length test comes first, so `substr` gets a valid start and the whole range is there. A
    // 10-character date passes for [8, 10) and fails for [11, 13).
    if (text.size() < to || !boundary(from) || !boundary(to)) return std::nullopt;
    std::string_view digits = text.substr(from, to - from);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        // `from_chars` does not accept a leading plus, so the sign is taken off here and applied
        // at the end.
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Requires the number to use up the whole range: "1x" stops at the x and gives nothing rather
    // than 1.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

// C++ division rounds toward zero; this takes one off when the division is inexact and the signs
// differ. floor_div(-1, 400) is 0 - 1 = -1, which puts years before 0 in the right 400-year era.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// For a positive `b` the result lies in [0, b), also for negative `a`: floor_mod(-1, 12) is -1 -
// 12 * -1 = 11.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
    return a - b * floor_div(a, b);
}

// A line of text: a heading or a status line (wrapped), 10 px in from each side.
class TextLine final : public QWidget {
  public:
    TextLine(QString text, int pixels, int weight, Role role, QWidget* parent = nullptr)
        : QWidget(parent), text_(std::move(text)), pixels_(pixels), weight_(weight), role_(role) {
        setProperty("text", text_);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void set_text(const QString& text) {
        // Status texts are set again at each refresh; an equal one must not cost a new layout and
        // repaint.
        if (text == text_) return;
        text_ = text;
        setProperty("text", text_);
        updateGeometry();
        update();
    }
    QString text() const { return text_; }
    QSize sizeHint() const override { return {kColumnWidth, heightForWidth(kColumnWidth)}; }
    // Width 0 lets the layout squeeze the line, since the text wraps; the height keeps room for
    // one line.
    QSize minimumSizeHint() const override { return {0, line_height(font_now())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Measures with the same font, side insets and wrapping as `paintEvent`; if the two drift
        // apart, the last line is cut or a gap appears. At 460 px the text has 440 px to wrap in.
        // The 100000 is just a height the text will not reach, and the width is held at 1 or more
        // for very narrow widgets.
        const QRect box = QFontMetrics(font_now())
                              .boundingRect(QRect(0, 0, std::max(1, width - 2 * kTextInset), 100000),
                                            Qt::TextWordWrap, text_);
        // Empty text still takes the height of one line.
        return std::max(line_height(font_now()), box.height());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font_now());
        painter.setPen(kit::qcolor(role_(kit::theme())));
        painter.drawText(rect().adjusted(kTextInset, 0, -kTextInset, 0),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
    }
    void changeEvent(QEvent* event) override {
        // The height comes from the font, so the layout has to ask for it again.
        if (event->type() == QEvent::FontChange) updateGeometry();
        QWidget::changeEvent(event);
    }

  private:
    QFont font_now() const { return sized(font(), pixels_, weight_); }

    QString text_;
    int pixels_;
    int weight_;
    Role role_;
};

// The icon, the name and the motto.
class Header final : public QWidget {
  public:
    explicit Header(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName("start-header");
        // The name and motto are painted rather than held in labels; these properties make them
        // readable from outside and must be changed together with the strings in `paintEvent`.
        setProperty("title", "Olvik");
        setProperty("motto", "Design in HTML. Every file sealed with your key.");
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        return {kColumnWidth, qRound(motto_top() + line_height(motto_font()))};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The negative position leaves the picture's top and left margin outside the widget, where
        // painting is clipped.
        painter.drawPixmap(QPointF(kIconInset, kIconInset), app_picture(devicePixelRatioF()));
        const kit::Theme& t = kit::theme();
        painter.setFont(title_font());
        painter.setPen(kit::qcolor(t.foreground));
        painter.drawText(QRectF(0, title_top(), width(), line_height(title_font())),
                         Qt::AlignLeft | Qt::AlignTop, "Olvik");
        painter.setFont(motto_font());
        painter.setPen(kit::qcolor(t.muted_foreground));
        painter.drawText(QRectF(0, motto_top(), width(), line_height(motto_font())),
                         Qt::AlignLeft | Qt::AlignTop, "Design in HTML. Every file sealed with your key.");
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange) updateGeometry();
        QWidget::changeEvent(event);
    }

  private:
    QFont title_font() const { return sized(font(), 28, QFont::DemiBold); }
    QFont motto_font() const { return sized(font(), 14, QFont::Normal); }
    // The icon's margin box is 80 + the two margins high.
    static qreal title_top() { return kIconInset + kIconSize + kIconBottom + kHeaderGap; }
    // Depends on the measured title font, unlike `title_top`, so `sizeHint` and `paintEvent` both
    // take it from here to agree on where the motto goes.
    qreal motto_top() const { return title_top() + line_height(title_font()) + kHeaderGap; }
};

}  // namespace

Row::Row(const QString& id, const QString& trash_id, const QString& trash_tip, QWidget* parent)
    : QWidget(parent),
      trash_(new controls::GhostButton(trash_id, "icons/trash.svg", kTrashButton, kTrashIcon, trash_tip, this)) {
    setObjectName(id);
    setAccessibleDescription(id);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

bool Row::event(QEvent* event) {
    // A claimed event ends here and is reported as handled; others go through QWidget's dispatch,
    // which calls the specific handlers below.
    if (controls::claims_press(event)) return true;
    return QWidget::event(event);
}

void Row::keyPressEvent(QKeyEvent* event) {
    // Keys that are not a press go to the base class, which leaves them unaccepted so that the
    // parent widgets can act on them.
    if (!controls::presses(*event)) return QWidget::keyPressEvent(event);
    if (open_) open_();
}

void Row::set_texts(RowTexts texts) {
    texts_ = std::move(texts);
    setProperty("title", texts_.title);
    setProperty("second", texts_.second);
    setProperty("age", texts_.age);
    // -1 marks the cut texts as out of date. `text_width` is at least 0, so it can't equal a real
    // width, and the next `elide` measures again. No new layout is asked for, because the row's
    // height depends on the font and not on its texts.
    elided_width_ = -1;
    update();
}

void Row::on_trash(std::function<void()> handler) {
    trash_->on_click(std::move(handler));
}

QWidget* Row::trash() const {
    return trash_;
}

// Static so that a section can work out the room for rows it has not made. With line heights of 17
// and 15 the text is 32 px, more than the 24 px button, and the row is 8 * 2 + 32 = 48 px high.
int Row::height_hint(const QFont& base) {
    const int text =
        line_height(sized(base, 14, QFont::Medium)) + line_height(sized(base, 12, QFont::Normal));
    return kRowPadY * 2 + std::max({text, kDocIcon, kTrashButton});
}

QSize Row::sizeHint() const {
    return {kColumnWidth, height_hint(font())};
}

QRect Row::age_rect() const {
    const int age_width = QFontMetrics(second_font()).horizontalAdvance(texts_.age);
    // The gap before the trash button is taken only when there is an age, since `text_width` takes
    // another gap to the left of this rectangle. In a 460 px row an age 60 px wide spans 354 to
    // 414 and leaves 354 - 12 - 36 = 306 px of text; with no age the text gets 426 - 12 - 36 = 378
    // px.
    const int right = width() - kRowPadX - kTrashButton - (texts_.age.isEmpty() ? 0 : kRowGap);
    return {right - age_width, 0, age_width, height()};
}

void Row::resizeEvent(QResizeEvent*) {
    // The row has no layout, so the button is placed by hand: in a row of 460 by 48 it goes to x
    // 426, y 12.
    trash_->move(width() - kRowPadX - kTrashButton, (height() - kTrashButton) / 2);
    elided_width_ = -1;
}

void Row::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme& t = kit::theme();
    // The pressed tint wins over the hover tint and stays while the button is held, even when the
    // pointer has left the row. The enter and leave handlers ask for the repaint that this test
    // relies on.
    if (pressed_ || underMouse()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
        painter.fillPath(box, kit::qcolor(pressed_ ? t.secondary_active : t.secondary_hover));
    }
    const QPixmap icon =
        kit::icon("icons/file-text.svg", kDocIcon, kit::qcolor(t.muted_foreground), devicePixelRatioF());
    painter.drawPixmap(QPointF(kRowPadX, (height() - kDocIcon) / 2.0), icon);
    const auto [title, second] = elide();
    const int x = text_left();
    const int title_h = line_height(title_font());
    // Centres the two text lines as one block, so they stay in the middle when the button or icon
    // sets the row's height.
    const int top = (height() - title_h - line_height(second_font())) / 2;
    painter.setFont(title_font());
    painter.setPen(kit::qcolor(t.foreground));
    painter.drawText(QRect(x, top, text_width(), title_h), Qt::AlignLeft | Qt::AlignTop, title);
    painter.setFont(second_font());
    painter.setPen(kit::qcolor(t.muted_foreground));
    painter.drawText(QRect(x, top + title_h, text_width(), line_height(second_font())),
                     Qt::AlignLeft | Qt::AlignTop, second);
    // Uses the font and pen still set from the second line; `age_rect` measures with that same
    // font, so the order of these calls matters.
    painter.drawText(age_rect(), Qt::AlignVCenter | Qt::AlignLeft, texts_.age);
    // Drawn last, over the tint, and 3 px inside the row because painting beyond the widget is
    // clipped. The radius shrinks by the same 3 px, from 8 to 5, to keep the corners parallel.
    if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), kRowRadius - 3);
}

void Row::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void Row::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that took the press, wherever the pointer is by then.
    // Letting go outside the row therefore cancels the click.
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    // Cleared before the handler runs, so the row is already released whatever the handler does to
    // the page.
    pressed_ = false;
    update();
    if (click && open_) open_();
}

void Row::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The width may be unchanged while the cut texts were measured in the old font, so the
        // cached pair is dropped explicitly.
        elided_width_ = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

QFont Row::title_font() const {
    return sized(font(), 14, QFont::Medium);
}
QFont Row::second_font() const {
    return sized(font(), 12, QFont::Normal);
}
int Row::text_left() const {
    return kRowPadX + kDocIcon + kRowGap;
}
int Row::text_width() const {
    // Clamped at 0 for rows too narrow for the icon, age and button; the -1 mark in
    // `elided_width_` relies on this.
    return std::max(0, age_rect().left() - kRowGap - text_left());
}

// Eliding is measured once per width and texts.
std::pair<QString, QString> Row::elide() const {
    const int width = text_width();
    // The width is the cache's key. Changes of text or font do not show in it, so `set_texts` and
    // `changeEvent` reset it.
    if (width != elided_width_) {
        elided_width_ = width;
        elided_ = {QFontMetrics(title_font()).elidedText(texts_.title, Qt::ElideRight, width),
                   QFontMetrics(second_font()).elidedText(texts_.second, Qt::ElideRight, width)};
    }
    return elided_;
}

// A section: its heading, status lines and list of rows.
class StartPage::Section final : public QWidget {
  public:
    // Connects a new row's clicks to the row at its index.
    using Wire = std::function<void(Row*, std::size_t)>;

    // `action`: the label of a button under the status lines (none: no button), shown by `show_action`.
    Section(const QString& id, const QString& title, QString row_name, QString trash_name, QString trash_tip,
            Wire wire, const QString& action = {}, QWidget* parent = nullptr)
        : QWidget(parent),
          row_name_(std::move(row_name)),
          trash_name_(std::move(trash_name)),
          trash_tip_(std::move(trash_tip)),
          wire_(std::move(wire)) {
        setObjectName(id);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kSectionGap);
        column->addWidget(heading(title));
        // Looping by reference fills the `status_` array, which has no initial value. The lines
        // start hidden, so the layout gives them no space until `set_status` has a text for them.
        for (TextLine*& line : status_) {
            line = new TextLine({}, 14, QFont::Normal, muted_role);
            line->hide();
            column->addWidget(line);
        }
        status_[0]->setObjectName(id + "-status");
        status_[1]->setObjectName(id + "-error");
        if (!action.isEmpty()) {
            action_row_ = new QWidget;
            auto* row = new QHBoxLayout(action_row_);
            row->setContentsMargins(kTextInset, 0, kTextInset, 0);
            action_ = new controls::PushButton(id + "-action", action);
            row->addWidget(action_, 0, Qt::AlignVCenter);
            row->addStretch(1);
            action_row_->hide();
            column->addWidget(action_row_);
        }
        list_ = new QWidget;
        list_->setObjectName(id + "-list");
        list_layout_ = new QVBoxLayout(list_);
        list_layout_->setContentsMargins(0, 0, 0, 0);
        list_layout_->setSpacing(kListGap);
        rest_ = new QWidget;
        rest_->setObjectName(id + "-rest");
        rest_->hide();
        // The spacer for rows not made yet is the last item of the list and has to stay last:
        // `make` inserts each row at its own index, in front of it.
        list_layout_->addWidget(rest_);
        column->addWidget(list_);
    }
    // The status lines shown, in order: the first, then the second (each empty: not shown).
    void set_status(const QString& first, const QString& second) {
        const QString texts[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            status_[i]->set_text(texts[i]);
            status_[i]->setVisible(!texts[i].isEmpty());
        }
    }
    void on_action(std::function<void()> run) {
        if (action_ != nullptr) action_->on_click(std::move(run));
    }
    void show_action(bool shown) {
        if (action_row_ != nullptr) action_row_->setVisible(shown);
    }
    // Shows `texts` as the list's rows: rows already made are given new texts where theirs differ, rows
    // past the new end go, and at least the first `kFirstRows` exist; the others stand as room in the
    // list until `make_rows_above` makes them. `built` counts the rows made or given new texts.
    void set_rows(std::vector<RowTexts> texts, std::uint64_t& built) {
        texts_ = std::move(texts);
        for (std::size_t i = 0; i < std::min(texts_.size(), rows_.size()); ++i) {
            // Equal rows are left alone, which is what makes a refresh with nothing new cheap. A
            // row keeps its handlers when its texts change, as those look up the design by index
            // at the time of the click.
            if (rows_[i]->texts() == texts_[i]) continue;
            rows_[i]->set_texts(texts_[i]);
            ++built;
        }
        while (rows_.size() > texts_.size()) {
            Row* last = rows_.back();
            rows_.pop_back();
            // `rows_` and the layout let go of the row before it is deleted, so neither keeps a
            // pointer to it.
            list_layout_->removeWidget(last);
            delete last;
        }
        // Called even when no row is missing, because `make` also sets the spacer's height for the
        // new number of texts.
        make(std::min(texts_.size(), kFirstRows), built);
    }
    // Makes the rows whose top lies above `bottom`, in the page's coordinates.
    void make_rows_above(int bottom, const QWidget* page, std::uint64_t& built) {
        if (rows_.size() >= texts_.size()) return;
        // `page` must be an ancestor of the list, and its layout must be current, or this position
        // is out of date; `make_rows_in_view` activates the layout first for that reason.
        const int top = list_->mapTo(page, QPoint(0, 0)).y();
        const int pitch = Row::height_hint(font()) + kListGap;
        // The + 1 takes in a row that is partly above `bottom`. With the list at 300, `bottom` at
        // 1200 and a pitch of 50, it is 900 / 50 + 1 = 19 rows. A list that starts below `bottom`
        // asks for one row.
        make(std::min(texts_.size(), std::size_t(std::max(0, bottom - top) / pitch + 1)), built);
    }
    std::size_t made() const { return rows_.size(); }
    // The section's Tab stops in the order they show: its action, then each row and its trash button.
    std::vector<QWidget*> tab_stops() const {
        std::vector<QWidget*> stops;
        // Listed even while hidden: Qt's Tab passes over hidden widgets, and the button has its
        // place in the order once it appears.
        if (action_ != nullptr) stops.push_back(action_);
        for (Row* row : rows_) {
            stops.push_back(row);
            stops.push_back(row->trash());
        }
        return stops;
    }

  private:
    static constexpr std::size_t kFirstRows = 24;

    void make(std::size_t count, std::uint64_t& built) {
        while (rows_.size() < count) {
            // The new row's index is the count so far, so its name, texts, handlers and place in
            // the layout agree.
            const std::size_t index = rows_.size();
            const QString n = QString::number(index);
            auto* row = new Row(row_name_ + "-" + n, trash_name_ + "-" + n, trash_tip_);
            row->set_texts(texts_[index]);
            if (wire_) wire_(row, index);
            list_layout_->insertWidget(int(index), row);
            rows_.push_back(row);
            ++built;
        }
        // The rows not made yet keep their room, so the page's height and scroll range are whole.
        const std::size_t rest = texts_.size() - rows_.size();
        const int pitch = Row::height_hint(font()) + kListGap;
        // The layout itself puts a gap before the spacer, so one gap is taken off. With 100 texts,
        // 24 rows made and a pitch of 50, the spacer is 76 * 50 - 2 = 3798 px: 76 rows of 48 and
        // the 75 gaps between them.
        rest_->setFixedHeight(rest == 0 ? 0 : int(rest) * pitch - kListGap);
        rest_->setVisible(rest > 0);
    }

  private:
    QString row_name_;
    QString trash_name_;
    QString trash_tip_;
    TextLine* status_[2];
    QWidget* action_row_ = nullptr;
    controls::PushButton* action_ = nullptr;
    QWidget* list_;
    QVBoxLayout* list_layout_;
    QWidget* rest_;
    std::vector<Row*> rows_;
    std::vector<RowTexts> texts_;
    Wire wire_;
};

namespace {

// The page's background: the canvas colour (the muted surface before any palette).
class Backdrop final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Looked up at each paint, so a palette that is set or changed later shows at the next
        // repaint.
        const palette::AppPalette* colours = palette::app_palette();
        painter.fillRect(rect(), kit::qcolor(colours != nullptr ? colours->canvas : kit::theme().muted));
    }
};

}  // namespace

std::optional<std::int64_t> cloud_time(std::string_view text) {
    const auto year = field(text, 0, 4);
    const auto month = field(text, 5, 7);
    const auto day = field(text, 8, 10);
    if (!year || !month || !day) return std::nullopt;
    const auto hour = field(text, 11, 13);
    const auto minute = field(text, 14, 16);
    const auto second = field(text, 17, 19);
    if (!hour || !minute || !second) return std::nullopt;
    // Days from the civil date, with March-based months (the leap day ends the year).
    const std::int64_t y = *month < 3 ? *year - 1 : *year;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - 400 * era;
    const std::int64_t m = floor_mod(*month + 9, 12);
    // 146097 is the number of days in 400 years, and (153 * m + 2) / 5 gives the days before month
    // m: 0 for March, 31 for April, 61 for May. For 1970-01-01, y is 1969, era 4, yoe 369 and m
    // 10, so the sum is 584388 + 134685 + 92 - 3 + 306 + 1 = 719469 days, and times 86400 that is
    // 62162121600.
    const std::int64_t days =
        146097 * era + 365 * yoe + yoe / 4 - yoe / 100 + floor_div(153 * m + 2, 5) + *day;
    // 62162121600 is the same sum for 1970-01-01 00:00:00.
    return days * 86400 + 3600 * *hour + 60 * *minute + *second - 62162121600;
}

std::string cloud_age(std::string_view text, std::chrono::system_clock::time_point now) {
    const std::optional<std::int64_t> time = cloud_time(text);
    const std::int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (!time || now.time_since_epoch().count() < 0) return {};
    // The clamp must come before the cast: a stamp 90 seconds ahead gives -90, which would turn
    // into a huge unsigned age.
    return age_phrase(static_cast<std::uint64_t>(std::max<std::int64_t>(0, seconds - *time)));
}

QWidget* heading(const QString& text) {
    auto* line = new TextLine(text, 12, QFont::DemiBold, muted_role);
    line->setObjectName("heading");
    return line;
}

QString recent_title(std::string_view path) {
    const std::filesystem::path name = std::filesystem::path(path).filename();
    // A path that ends in a slash has an empty last component, so "/docs/" gives no title.
    // Otherwise `stem` cuts the last extension only: "a.tar.gz" becomes "a.tar".
    if (name.empty() || name == "." || name == "..") return {};
    return QString::fromUtf8(name.stem().native());
}

QString recent_folder(std::string_view path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The parent of "/" is "/" itself, so the root counts as having no parent.
    if (parent.empty() || parent == std::filesystem::path(path)) return {};
    return QString::fromUtf8(paths::display(parent.native()));
}

StartPage::StartPage(std::shared_ptr<DocumentsSide> documents, QWidget* parent)
    : QWidget(parent), documents_(std::move(documents)), scroll_(new QScrollArea) {
    setObjectName("home");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    scroll_->setObjectName("home-scroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // The backdrop fills the view when the column is short and grows past it when the column is
    // tall, which is when the bar has a range to scroll.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel and the scroll bar scroll it; Tab goes to the buttons.
    scroll_->setFocusPolicy(Qt::NoFocus);

    auto* backdrop = new Backdrop;
    auto* centre = new QHBoxLayout(backdrop);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    column->setObjectName("start-column");
    // The controls' focus rings and shadows are drawn beside them in the column: it reaches that far
    // past the 460 px on each side, so that they are not cut.
    const int outset = kit::Outset::MARGIN;
    column->setFixedWidth(kColumnWidth + 2 * outset);
    centre->addStretch(1);
    centre->addWidget(column);
    centre->addStretch(1);
    auto* items = new QVBoxLayout(column);
    items->setContentsMargins(outset, kColumnTop, outset, 0);
    items->setSpacing(kColumnGap);
    items->addWidget(new Header);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* create = new controls::PushButton("start-new", "New Design");
    create->set_style(controls::ButtonStyle::Accent);
    create->on_click([create] { actions::dispatch(actions::ActionId::NewDocument, create); });
    auto* open = new controls::PushButton("start-open", QString::fromUtf8("Open…"));
    open->on_click([open] { actions::dispatch(actions::ActionId::Open, open); });
    auto* settings = new controls::PushButton("start-settings", "Settings");
    settings->on_click([settings] { actions::dispatch(actions::ActionId::OpenSettings, settings); });
    row->addWidget(create, 0, Qt::AlignVCenter);
    row->addWidget(open, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(settings, 0, Qt::AlignVCenter);
    items->addLayout(row);

    // The handlers keep an index and read `cloud_files_` at the click, so a reused row acts on the
    // design now shown at its place. The bounds test covers an index that the list no longer
    // reaches.
    cloud_ = new Section(
        "start-cloud", "Olvik Cloud", "cloud", "delete-cloud", "Delete", [this](Row* row, std::size_t i) {
            row->on_open([this, i] {
                if (i < cloud_files_.size()) cloud::open(cloud_files_[i], this->documents());
            });
            row->on_trash([this, i] {
                if (i < cloud_files_.size())
                    cloud::delete_design(cloud_files_[i], documents::window_side(kit::root_of(this)));
            });
        },
        "Try Again");
    cloud_->on_action([] { cloud::retry_now(); });
    recent_ = new Section("start-recent", "Recent", "recent", "delete-recent", "Move to Trash",
                          [this](Row* row, std::size_t i) {
                              row->on_open([this, i] {
                                  if (i < recents_.size())
                                      documents::open_path(recents_[i].path, this->documents()).detach();
                              });
                              row->on_trash([this, i] {
                                  // Looked up at the click, because the page may be built without
                                  // a parent and get its window later. Without a window the recent
                                  // file is left alone.
                                  std::shared_ptr<WindowSide> window =
                                      documents::window_side(kit::root_of(this));
                                  if (i < recents_.size() && window != nullptr)
                                      delete_recent(recents_[i].path, std::move(window));
                              });
                          });
    cloud_->hide();
    items->addWidget(cloud_);
    items->addWidget(recent_);
    items->addStretch(1);
    // Done after the backdrop has its layout, which the scroll area uses to size it. From here on
    // the scroll area owns it.
    scroll_->setWidget(backdrop);
    // Rows of a long list are made as they come near the view.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { make_rows_in_view(); });
    // A taller view shows more of the list without moving the scroll bar, so resizes are watched
    // as well as scrolling.
    scroll_->viewport()->installEventFilter(this);

    Globals& globals = Globals::of_app();
    globals.observe<Recents>(this, [this] { refresh(); });
    globals.observe<cloud::Cloud>(this, [this] { refresh(); });
    globals.observe<account::Account>(this, [this] { refresh(); });
    // Must come last: it uses both sections and the scroll area's widget.
    refresh();
}

StartPage::~StartPage() {
    // The timer's callback uses `this`. Background reads need no such step, as they hold a
    // QPointer and test it on the UI thread.
    if (tick_ != 0) async::clock().cancel(tick_);
}

std::shared_ptr<DocumentsSide> StartPage::documents() const {
    return documents_ ? documents_ : documents::documents_side();
}

void StartPage::refresh() {
    apply_cloud();
    // The recent paths as the global holds them, cloud ones left out, with their titles and folders
    // (text only); which still exist and their ages are read in the background.
    std::vector<RecentEntry> listed;
    if (const Recents* recents = Globals::of_app().get<Recents>()) {
        for (const std::string& path : recents->paths) {
            if (!is_cloud_path(path)) listed.push_back({path, {recent_title(path), recent_folder(path), {}}});
        }
    }
    const std::uint64_t generation = ++generation_;
    // Counts reads under way, including outdated ones, while `generation_` names the newest. If
    // reads 4 and 5 overlap and 5 ends first, 4 still lowers the count when it arrives, but its
    // entries are dropped.
    ++pending_;
    QPointer<StartPage> page(this);
    // The task gets copies of the paths and touches neither the globals nor the page off the UI
    // thread.
    async::run_in_background([page, generation, listed = std::move(listed)]() mutable {
        std::vector<RecentEntry> entries;
        for (RecentEntry& entry : listed) {
            struct stat info;
            // A path that `stat` can't reach is left out of the list shown; the `Recents` global
            // is not changed.
            if (stat(entry.path.c_str(), &info) != 0) continue;
            // A file whose time can't be read keeps its row, with an empty age.
            entry.texts.age = QString::fromStdString(edited_ago(entry.path).value_or(std::string()));
            entries.push_back(std::move(entry));
        }
        async::post_to_ui([page, generation, entries = std::move(entries)]() mutable {
            if (page.isNull()) return;
            --page->pending_;
            if (generation == page->generation_) page->apply_recents(std::move(entries));
        });
    });
}

void StartPage::apply_recents(std::vector<RecentEntry> entries) {
    // Set before the early return: on a new page `recents_` is empty, so a first empty result
    // equals it and the hint would otherwise not appear.
    recent_->set_status(
        entries.empty() ? "Documents you open or save on this computer show up here." : QString(), {});
    // The comparison covers paths as well as texts. Two designs can look alike in different
    // places, and `recents_` must then be replaced although no row changes.
    if (entries == recents_) return;
    recents_ = std::move(entries);
    std::vector<RowTexts> texts;
    for (const RecentEntry& entry : recents_) texts.push_back(entry.texts);
    recent_->set_rows(std::move(texts), rows_built_);
    make_rows_in_view();
}

void StartPage::apply_cloud() {
    const cloud::Cloud* cloud = cloud::dir() ? Globals::of_app().get<cloud::Cloud>() : nullptr;
    cloud_->setVisible(cloud != nullptr);
    if (cloud == nullptr) {
        // The files are cleared along with the rows, so no index still leads to a design of the
        // hidden section.
        cloud_files_.clear();
        cloud_->set_rows({}, rows_built_);
        return;
    }
    QString status;
    // The first line is empty when there are files to list, and also when loading failed, where
    // the error line speaks alone. A loaded, empty listing with an error shows both lines.
    if (cloud->loaded) {
        if (cloud->files.empty()) status = "Designs you save are kept here, sealed with your key.";
    } else if (!cloud->error) {
        status = QString::fromUtf8("Loading…");
    }
    cloud_->set_status(status, cloud->error ? kit::outside_text(*cloud->error) : QString());
    // Designs whose latest changes did not go up: the sentence says why, the button sends them at once.
    cloud_->show_action(cloud->error.has_value() && !cloud->waiting.empty());
    // Read once, so that the ages in one listing are measured from the same moment.
    const auto now = std::chrono::system_clock::now();
    std::vector<RowTexts> texts;
    texts.reserve(cloud->files.size());
    for (const cloud::RemoteFile& file : cloud->files) {
        texts.push_back({QString::fromUtf8(file.name().data(), static_cast<qsizetype>(file.name().size())), cloud->waits(std::string(file.id())) ? "Not uploaded yet" : "Olvik Cloud",
                         QString::fromStdString(cloud_age(file.updated_at(), now))});
    }
    // A copy, in the same order as `texts`, so index i means the same design for the row and its
    // handlers until the next `apply_cloud`, even if the global changes in between.
    cloud_files_ = cloud->files;
    cloud_->set_rows(std::move(texts), rows_built_);
    make_rows_in_view();
}

void StartPage::make_rows_in_view() {
    // Everything above the view's bottom and one more view's height below it.
    QWidget* page = scroll_->widget();
    // Rows or status lines changed just before this have merely marked the layout as dirty.
    // Activating it now gives the lists their real positions before they are measured.
    if (page->layout() != nullptr) page->layout()->activate();
    // Scrolled to 300 in a view 800 px high, this is 300 + 1600 = 1900: the view ends at 1100, and
    // 800 px more are prepared.
    const int bottom = scroll_->verticalScrollBar()->value() + 2 * scroll_->viewport()->height();
    cloud_->make_rows_above(bottom, page, rows_built_);
    recent_->make_rows_above(bottom, page, rows_built_);
    // Rows join the focus chain when they are made, which need not be the order they show in (a cloud
    // listing arrives after the recent files): Tab follows the page top to bottom.
    QWidget* previous = findChild<QWidget*>("start-settings");
    for (Section* section : {cloud_, recent_}) {
        for (QWidget* stop : section->tab_stops()) {
            if (previous != nullptr) QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

bool StartPage::eventFilter(QObject* watched, QEvent* event) {
    // The event is not consumed: the base class's answer is returned and the viewport still
    // handles its own resize.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) make_rows_in_view();
    return QWidget::eventFilter(watched, event);
}

void StartPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The ages have moved on while the page was hidden, and the cloud may have too: listed again, and
    // what waits for an upload is sent.
    if (stale_) {
        cloud::refresh();
        refresh();
    }
    stale_ = false;
    arm_tick();
}

void StartPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stale_ = true;
    if (tick_ != 0) async::clock().cancel(tick_);
    tick_ = 0;
}

void StartPage::arm_tick() {
    // Drops a timer still waiting, so repeated shows do not leave two running side by side.
    if (tick_ != 0) async::clock().cancel(tick_);
    tick_ = async::clock().after(std::chrono::duration_cast<std::chrono::milliseconds>(kTick), this, [this] {
        // This timer has fired and its id is spent, so it is cleared before anything can try to
        // cancel it. The timer runs once, and arming it again at the end makes it repeat; if the
        // page is hidden the chain stops here and `showEvent` starts a new one.
        tick_ = 0;
        if (!isVisible()) return;
        refresh();
        arm_tick();
    });
}

}  // namespace olvik::start
