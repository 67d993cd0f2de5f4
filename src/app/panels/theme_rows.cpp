/*
 * Draws the panel's token list: a heading for each kind in use, rows with preview, name and value,
 * and a hint when there are no tokens. `TokenList::show_tokens` groups the tokens, reuses rows by
 * name and hands each its token, picker and edit field; `place` then stacks them and `reveal`
 * shows those near the viewport. Rows and headings send what the user does to the `ThemePanel`.
 * Pickers and edit fields are only lent to a row, which parents and positions them. `preview_of`
 * chooses what a preview looks like, and `TokenRow::paint_preview` draws it.
 */
#include "app/panels/theme_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "app/controls/color_picker.h"
#include "app/controls/frames.h"
#include "app/controls/icon_button.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/panels/shown_text.h"
#include "design-core/css/length.h"
#include "design-core/css/value.h"

using olvik::panels::shown_text;

namespace olvik::theme_panel {

namespace {

constexpr int preview_size = 16;
constexpr int inset = 4;  // the rows' wrapper, either side
constexpr int pad = 6;    // inside a row
// Between preview, name and value; with `pad` the name starts at 6 + 16 + 6 = 28.
constexpr int gap = 6;

QFont pixel_font(const QFont& base, int pixels, int weight = 400) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// A plain number: the whole text, nothing else.
std::optional<double> number(std::string_view text) {
    double value = 0;
    // `from_chars` stops at the first character that doesn't fit, so the end check turns down
    // "700px". It also reads "inf" and "nan", which the finite check rejects.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

// ---- Previews ----

std::optional<float> length_px(std::string_view value) {
    auto parsed = design_core::Dim::parse_css(value);
    if (!parsed.ok()) return std::nullopt;
    const design_core::Dim& dim = parsed.value();
    // There is no element here to give a font size, so em counts like rem, at 16 px: "1.5rem"
    // gives 24. Other kinds give nothing, and the callers use their fallbacks.
    switch (dim.kind()) {
        case design_core::Dim::Kind::Px: return dim.number();
        case design_core::Dim::Kind::Em:
        case design_core::Dim::Kind::Rem: return dim.number() * 16;
        default: return std::nullopt;
    }
}

Preview preview_of(const design_core::Theme& theme, std::string_view value, TokenKind kind) {
    const std::optional<std::string> resolved_text = theme.resolve_depth(value, 0);
    // A view into `resolved_text`, which must live as long. A value that cannot be resolved reads
    // as empty, so the cases below take their fallbacks.
    const std::string_view resolved = resolved_text ? design_core::trim_ws(*resolved_text) : std::string_view();
    Preview preview;
    const auto text = [&](const char16_t* shown, bool strong) {
        preview.shape = Preview::Shape::Text;
        preview.text = QString::fromUtf16(shown);
        preview.strong = strong;
    };
    switch (kind.value) {
        // Nothing is painted for this shape; the row's `ColorPicker` covers the square.
        case TokenKind::Color: preview.shape = Preview::Shape::Picker; break;
        case TokenKind::FontFamily:
            text(u"Ag", true);
            preview.family = design_core::first_family(resolved);
            break;
        case TokenKind::FontSize: text(u"Aa", false); break;
        case TokenKind::FontWeight: {
            text(u"B", false);
            // QFont takes weights of 1 to 1000.
            const std::optional<double> weight = number(resolved);
            // "650" stays 650 and "1200" becomes 1000; "bold" is not a plain number and gives 400.
            preview.weight = weight ? int(std::clamp(std::lround(*weight), 1L, 1000L)) : 400;
            break;
        }
        case TokenKind::LineHeight: text(u"\u2195", false); break;
        case TokenKind::LetterSpacing: text(u"\u2194", false); break;
        case TokenKind::Spacing:
        case TokenKind::Size: {
            preview.shape = Preview::Shape::Bar;
            const std::optional<float> length = length_px(resolved);
            // A quarter of the length, held between 2 and 14 so that zero stays visible and a long
            // one fits the square: 16 px gives 4, 100 px gives 14. An unknown length gives 6.
            preview.width = length ? std::clamp(*length / 4, 2.0f, 14.0f) : 6.0f;
            break;
        }
        case TokenKind::Radius: {
            preview.shape = Preview::Shape::Box;
            const std::optional<float> length = length_px(resolved);
            // A third of the radius, at most 6: 12 px gives 4, 24 px gives 6, an unknown length 3.
            preview.radius = length ? std::clamp(*length / 3, 0.0f, 6.0f) : 3.0f;
            break;
        }
        case TokenKind::Shadow: preview.shape = Preview::Shape::Shadow; break;
        case TokenKind::Opacity:
        case TokenKind::Other: preview.shape = Preview::Shape::Dot; break;
    }
    return preview;
}

// ---- Group headings ----

GroupHeader::GroupHeader(ThemePanel& panel, TokenKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    const KindInfo& kind_info = info(kind);
    setObjectName(QStringLiteral("group-%1").arg(QString::fromUtf8(kind_info.heading.data(), qsizetype(kind_info.heading.size()))));
    auto* add = new controls::IconButton(
        QStringLiteral("add-token-%1").arg(QString::fromUtf8(kind_info.heading.data(), qsizetype(kind_info.heading.size()))),
        "icons/plus.svg", 20, this);
    add->setToolTip(QStringLiteral("Add %1").arg(QString::fromUtf8(kind_info.label.data(), qsizetype(kind_info.label.size()))));
    // A click after the panel is gone does nothing; the plain reference would dangle.
    QPointer<ThemePanel> guarded(&panel);
    connect(add, &QAbstractButton::clicked, this, [guarded, kind] {
        if (guarded) guarded->add_token(kind);
    });
    add_ = add;
}

// `TokenList::place` reads the count to know how many rows follow this heading, so it must be set
// before the list is placed.
void GroupHeader::set_count(std::size_t count) {
    if (count == count_) return;
    count_ = count;
    update();
}

void GroupHeader::resizeEvent(QResizeEvent*) { add_->setGeometry(width() - 8 - 20, (height() - 20) / 2, 20, 20); }

void GroupHeader::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    const KindInfo& kind_info = info(kind_);
    const QString heading = QString::fromUtf8(kind_info.heading.data(), qsizetype(kind_info.heading.size()));
    const QFont strong = pixel_font(font(), 12, 600);
    painter.setFont(strong);
    painter.setPen(kit::qcolor(theme.sidebar_foreground));
    const int heading_width = QFontMetrics(strong).horizontalAdvance(heading);
    painter.drawText(QRect(12, 0, heading_width + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, heading);
    painter.setFont(pixel_font(font(), 12));
    painter.setPen(kit::qcolor(theme.muted_foreground));
    // The count starts 6 px after the heading and ends 6 px before the button. With a 40 px
    // heading in a width of 240 the button is at 212, so the count gets 212 - 40 - 24 = 148 px,
    // from 58 to 206.
    painter.drawText(QRect(12 + heading_width + 6, 0, std::max(0, add_->x() - heading_width - 24), height()),
                     Qt::AlignVCenter | Qt::AlignLeft, QString::number(count_));
}

// ---- Cells ----

TokenCell::TokenCell(TokenRow& row, bool is_value) : QWidget(&row), row_(row), is_value_(is_value) {
    const QString name = QString::fromStdString(row.name());
    setObjectName((is_value ? QStringLiteral("token-value-") : QStringLiteral("token-name-")) + name);
}

// Shared by all cells and made on first use. Measuring and painting both take the font from here,
// so the width asked for matches the text drawn.
const QFont& TokenCell::cell_font(bool is_value) {
    static const QFont name = pixel_font(QApplication::font(), 13);
    static const QFont value = pixel_font(QApplication::font(), 12);
    return is_value ? value : name;
}

void TokenCell::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The cached width belongs to the old text. The cell does not resize itself; the row's `place`
    // does that.
    wanted_.reset();
    update();
}

int TokenCell::wanted_width() const {
    // Measured only when asked for and kept until the text changes, with one pixel of slack.
    if (!wanted_) wanted_ = QFontMetrics(cell_font(is_value_)).horizontalAdvance(text_) + 1;
    return *wanted_;
}

void TokenCell::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    const QFont& font = cell_font(is_value_);
    painter.setFont(font);
    painter.setPen(kit::qcolor(is_value_ ? theme.muted_foreground : theme.sidebar_foreground));
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(text_, Qt::ElideRight, width()));
}

void TokenCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    event->accept();
    row_.panel().start_edit(row_.name(), is_value_);
}

// ---- Rows ----

TokenRow::TokenRow(ThemePanel& panel, std::string name, QWidget* parent)
    : QWidget(parent), panel_(panel), name_(std::move(name)) {
    setObjectName(QStringLiteral("token-") + QString::fromStdString(name_));
    setFixedHeight(row_height);
    name_cell_ = new TokenCell(*this, false);
    value_cell_ = new TokenCell(*this, true);
}

// The picker is a child of the row and would be destroyed with it, so it is handed back to the
// panel first.
TokenRow::~TokenRow() { set_picker(nullptr); }

void TokenRow::show_token(const Token& token, TokenKind kind, std::size_t users, bool selected) {
    // What a row shows of the token is made again only when the token changed; the preview also when a
    // token it refers to may have (its value has a var() call).
    const bool value_changed = !shown_once_ || token.value != value_ || kind != kind_;
    if (value_changed || design_core::find_var(token.value)) {
        Preview preview = preview_of(panel_.editor()->document.theme(), token.value, kind);
        // A reference may still resolve to the same preview; only a real difference repaints, and
        // then only the square.
        if (preview != preview_) {
            preview_ = std::move(preview);
            update(QRect(pad, (height() - preview_size) / 2, preview_size, preview_size));
        }
    }
    if (value_changed) {
        // A row's name never changes, so its short label can change only with the kind.
        if (!shown_once_ || kind != kind_) name_cell_->set_text(shown_text(short_label(token.name, kind)));
        value_ = token.value;
        kind_ = kind;
        value_cell_->set_text(shown_text(token.value));
        // A new row has no geometry yet; its first resize event places the cells.
        if (shown_once_) place();
    }
    shown_once_ = true;
    // Only the tooltip shows this, and it is built on demand, so no repaint is needed.
    users_ = users;
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

QString TokenRow::tooltip_text() const {
    return shown_text(name_) + QLatin1Char('\n') + QString::fromStdString(users_text(users_));
}

bool TokenRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Plain text: a tooltip that looks like markup is shown as markup otherwise.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Qt::convertFromPlainText(tooltip_text()), this);
        return true;
    }
    return QWidget::event(event);
}

void TokenRow::set_edit(QWidget* frame, bool is_value) {
    if (frame == edit_.data() && is_value == edit_is_value_) return;
    edit_ = frame;
    edit_is_value_ = is_value;
    // `setParent` hides a widget that changes parent, so the frame is shown again below, after
    // `place` has put it in position. A null frame just brings the cells back.
    if (frame) frame->setParent(this);
    place();
    if (frame) frame->show();
}

void TokenRow::set_picker(controls::ColorPicker* picker) {
    if (picker == picker_.data()) return;
    // Only a picker that is still this row's child goes back to the panel; one that has been given
    // another parent stays there.
    if (picker_ && picker_->parentWidget() == this) {
        picker_->hide();
        picker_->setParent(&panel_);
    }
    picker_ = picker;
    if (picker) {
        picker->setParent(this);
        picker->setGeometry(pad, (height() - preview_size) / 2, preview_size, preview_size);
        picker->show();
    }
}

// Lays out the cells from the row's width. At 240 px they share 28 to 234, which is 206 px. The
// value takes what it wants, up to `value_max_width`, and the name gets the rest: a value of 60 px
// sits at 174 and leaves 234 - 60 - 6 - 28 = 140 for the name.
void TokenRow::place() {
    const int h = height();
    if (picker_ && picker_->parentWidget() == this) picker_->move(pad, (h - preview_size) / 2);
    const int left = pad + preview_size + gap;
    const int right = width() - pad;
    const int free = std::max(0, right - left);
    const bool editing_name = edit_ && !edit_is_value_;
    const bool editing_value = edit_ && edit_is_value_;
    name_cell_->setVisible(!editing_name);
    value_cell_->setVisible(!editing_value);
    if (editing_value) {
        // The name keeps a third of the room, the field takes the rest.
        const int name_width = std::min(name_cell_->wanted_width(), free / 3);
        name_cell_->setGeometry(left, 0, name_width, h);
        // In a 240 px row a name that wants 90 px is cut to 206 / 3 = 68, so the field starts at
        // 28 + 68 + 6 = 102 and is 132 px wide.
        const int field_left = left + name_width + gap;
        edit_->setGeometry(field_left, (h - field_height) / 2, std::max(0, right - field_left), field_height);
        return;
    }
    const int value_width = std::min({value_cell_->wanted_width(), value_max_width, free});
    value_cell_->setGeometry(right - value_width, 0, value_width, h);
    const int name_width = std::max(0, right - value_width - gap - left);
    // The field takes exactly the place of the name; the value stays beside it.
    if (editing_name)
        edit_->setGeometry(left, (h - field_height) / 2, name_width, field_height);
    else
        name_cell_->setGeometry(left, 0, name_width, h);
}

void TokenRow::resizeEvent(QResizeEvent*) { place(); }

void TokenRow::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    if (selected_ || hovered_) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Selection wins over hover. Without an app palette the theme's own colour is used.
        if (selected_) {
            const palette::AppPalette* app = palette::app_palette();
            painter.setBrush(kit::qcolor(app != nullptr ? app->highlight : theme.secondary_active));
        } else {
            painter.setBrush(kit::qcolor(theme.sidebar_accent));
        }
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    paint_preview(painter);
}

void TokenRow::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void TokenRow::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void TokenRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    // Selecting another row renders the whole list, so `show_token` runs on this very row before
    // the call returns.
    panel_.select_row(name_);
}

void TokenRow::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // The menu acts on this row's token, whichever row is selected; opening it leaves the
    // selection alone.
    panel_.open_menu(name_, event->globalPos());
}

void TokenRow::paint_preview(QPainter& painter) const {
    const kit::Theme& theme = kit::theme();
    painter.save();
    // From here the origin is the corner of the preview square, so the shapes use coordinates from
    // 0 to 16.
    painter.translate(pad, (height() - preview_size) / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, preview_size, preview_size);
    const QColor muted = kit::qcolor(theme.muted_foreground);
    switch (preview_.shape) {
        case Preview::Shape::Picker: break;
        case Preview::Shape::Text: {
            QFont text_font = pixel_font(this->font(), 12, preview_.weight);
            if (preview_.family) text_font.setFamily(QString::fromStdString(*preview_.family));
            painter.setFont(text_font);
            painter.setPen(preview_.strong ? kit::qcolor(theme.sidebar_foreground) : muted);
            painter.drawText(box, Qt::AlignCenter, preview_.text);
            break;
        }
        case Preview::Shape::Bar: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(muted);
            // Centred: a width of 4 starts at (16 - 4) / 2 = 6.
            const QRectF bar((preview_size - preview_.width) / 2, (preview_size - 4) / 2.0, preview_.width, 4);
            painter.drawRoundedRect(bar, 1, 1);
            break;
        }
        case Preview::Shape::Box: {
            painter.setPen(QPen(muted, 1));
            painter.setBrush(Qt::NoBrush);
            // Moved in by half a pixel so that the 1 px pen, centred on the path, fills whole
            // pixels. The path's radius shrinks by the same half: 4 becomes 3.5, while 0 stays 0.
            const QRectF square = QRectF(2, 2, 12, 12).adjusted(0.5, 0.5, -0.5, -0.5);
            const qreal radius = std::max<qreal>(0, preview_.radius - 0.5);
            painter.drawRoundedRect(square, radius, radius);
            break;
        }
        case Preview::Shape::Shadow: {
            // Black at 45 %, 1 px down, blurred 3 px: three widening layers under the box.
            const QRectF square(2.5, 2.5, 11, 11);
            painter.setPen(Qt::NoPen);
            // The widest and faintest layer comes first, at alpha 28, then 38 and 57, so the shade
            // adds up towards the box.
            for (int spread = 3; spread >= 1; --spread) {
                painter.setBrush(QColor(0, 0, 0, int(255 * 0.45 / (spread + 1))));
                painter.drawRoundedRect(square.translated(0, 1).adjusted(-spread * 0.5, -spread * 0.5, spread * 0.5,
                                                                          spread * 0.5),
                                        2 + spread * 0.5, 2 + spread * 0.5);
            }
            // Covers the middle of the layers, so the shadow shows only around the box.
            painter.setBrush(kit::qcolor(theme.background));
            painter.drawRoundedRect(square, 2, 2);
            break;
        }
        case Preview::Shape::Dot:
            painter.setPen(Qt::NoPen);
            painter.setBrush(muted);
            painter.drawEllipse(QRectF(5.5, 5.5, 5, 5));
            break;
    }
    painter.restore();
}

// ---- The list ----

TokenList::TokenList(ThemePanel& panel) : QWidget(nullptr), panel_(panel) { setObjectName("theme-token-list"); }

TokenRow* TokenList::row(const std::string& name) const {
    const auto found = rows_.find(name);
    return found == rows_.end() ? nullptr : found->second;
}

void TokenList::show_tokens(const std::vector<Token>& tokens) {
    // Points into `tokens`, so it is good only during this call. Tokens keep the theme's order
    // within their kind, and the groups follow `KINDS`.
    std::array<std::vector<std::pair<const Token*, TokenKind>>, KINDS.size()> grouped;
    for (const Token& token : tokens) {
        const TokenKind kind = TokenKind::of(token.name, token.value);
        grouped[kind_index(kind)].emplace_back(&token, kind);
    }
    const std::optional<std::string>& selected = panel_.selected();
    const std::optional<Editing>& editing = panel_.editing();

    // Rows move here from `rows_` as their tokens turn up; what is left in `rows_` at the end has
    // lost its token. A reused row keeps its hover state and measured widths.
    std::unordered_map<std::string, TokenRow*> kept;
    kept.reserve(tokens.size());
    order_.clear();
    for (std::size_t k = 0; k < KINDS.size(); ++k) {
        GroupHeader*& header = groups_[k];
        if (grouped[k].empty()) {
            // Headings are made on first need and later hidden, not deleted; `place` skips hidden
            // ones.
            if (header) header->hide();
            continue;
        }
        if (header == nullptr) header = new GroupHeader(panel_, KINDS[k].kind, this);
        header->set_count(grouped[k].size());
        header->show();
        for (const auto& [token, kind] : grouped[k]) {
            TokenRow* row = nullptr;
            if (const auto found = rows_.find(token->name); found != rows_.end()) {
                row = found->second;
                rows_.erase(found);
            } else {
                row = new TokenRow(panel_, token->name, this);
                // Hidden until `reveal`, also when the list itself shows later.
                row->hide();
                ++rows_made_;
            }
            row->show_token(*token, kind, panel_.users(token->name), selected == token->name);
            // Null for a token that is no colour, which also takes back the picker of a row whose
            // token used to be one.
            row->set_picker(kind == TokenKind::Color ? panel_.picker(token->name) : nullptr);
            const bool edited = editing && editing->name == token->name && editing->frame;
            row->set_edit(edited ? editing->frame.data() : nullptr, edited && editing->is_value);
            kept.emplace(token->name, row);
            order_.push_back(row);
        }
    }
    // Rows of gone tokens: a double click on one may still be running.
    for (auto& [name, row] : rows_) {
        row->set_picker(nullptr);
        row->hide();
        row->deleteLater();
    }
    rows_ = std::move(kept);
    // The parent is the scroll area's viewport; until the list is put there, its own width serves.
    place(parentWidget() ? parentWidget()->width() : width());
    // Needed for the hint, which the list paints itself: it must appear when the last token goes
    // and vanish when the first one comes.
    update();
}

// Stacks headings and rows, each `row_height` tall. `next` runs on through `order_` across the
// groups while each heading claims `count()` rows, so counts and order must come from the same
// `show_tokens`. Groups of 2 and 1 tokens put headings at 0 and 3 row heights, rows at 1, 2 and 4,
// and make the list 5 row heights plus `inset` tall.
void TokenList::place(int width) {
    int y = 0;
    std::size_t next = 0;
    for (std::size_t k = 0; k < KINDS.size(); ++k) {
        GroupHeader* header = groups_[k];
        // `isHidden` tells whether the heading itself was hidden; `isVisible` would be false for
        // every heading while the panel is not on screen.
        if (header == nullptr || header->isHidden()) continue;
        header->setGeometry(0, y, width, row_height);
        y += row_height;
        for (std::size_t i = 0; i < header->count() && next < order_.size(); ++i, ++next) {
            order_[next]->setGeometry(inset, y, std::max(0, width - 2 * inset), row_height);
            y += row_height;
        }
    }
    if (order_.empty()) {
        const QFont font = pixel_font(this->font(), 14);
        const QRect text = QFontMetrics(font).boundingRect(QRect(12, 12, std::max(1, width - 24), 10000),
                                                           Qt::TextWordWrap, QString());
        y = std::max(y, text.bottom() + 12);
        // Room for four lines of the hint, with the margins and font size that `paintEvent` uses.
        y = std::max(y, 12 + 4 * QFontMetrics(font).lineSpacing() + 12);
    } else {
        y += inset;
    }
    // With rows the height does not depend on the width, so a scroll bar that appears and narrows
    // the viewport leads to another `place` of the same height, and the layout settles.
    resize(width, y);
    reveal();
}

// Shows hidden rows up to one viewport height above and below the visible part: with the list at y
// -1000 in a 400 px view, those between 600 and 1800. It never hides a row again. It reads the
// rows' positions, so `place` must have set them.
void TokenList::reveal() {
    const QWidget* view = parentWidget();
    if (view == nullptr) return;
    const int top = -this->y() - view->height();
    const int bottom = -this->y() + 2 * view->height();
    for (TokenRow* row : order_)
        if (row->isHidden() && row->y() + row_height >= top && row->y() <= bottom) row->show();
}

void TokenList::paintEvent(QPaintEvent*) {
    if (!order_.empty()) return;
    QPainter painter(this);
    painter.setFont(pixel_font(font(), 14));
    painter.setPen(kit::qcolor(kit::theme().muted_foreground));
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Tokens name the colors, type, and spacing a design reuses. Pages you import "
                                    "bring theirs; add one with +."));
}

}  // namespace olvik::theme_panel
