/*
 * Shows an editor's pages as a foldable painted list and turns clicks, menu choices, renames and
 * drags into calls on the editor. Changes flow in one direction: a handler calls the editor, the
 * editor reports a change, and the subscription refreshes the cached names and current index from
 * which the rows, the height and the accessible entries are drawn. The list handles pointer events
 * and painting, but the rename and drop state lives in the panel. A drag carries the page's index
 * and origin as MIME data, which is decoded again at each step.
 */
#include "app/panels/pages_panel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/controls/icon_button.h"
#include "app/controls/underlay.h"
#include "app/look/icons.h"
#include "app/look/theme.h"
#include "app/panels/layers_panel.h"
#include "app/panels/row_drag.h"
#include "app/panels/shown_text.h"

namespace olvik::pages {

namespace {

constexpr int header_height = 32;
constexpr int list_bottom = 8;  // 0.5 rem below the last row
constexpr int outer_inset = 4;  // each row sits 0.25 rem in from either side
constexpr int padding = 4;
constexpr int check_width = 16;
constexpr int gap = 4;

QString shown_name(const std::string& name) {
    return panels::shown_text(name);
}

}  // namespace

// For a 28 px row an offset of 14 is still Before, and 14.5 is After.
DropPosition drop_position(double offset, double height) {
    return offset > height / 2 ? DropPosition::After : DropPosition::Before;
}

// The sum is the slot counted with the dragged page still in place. Page 0 dropped after row 2
// gives 3, and since 0 < 3 it ends at 2; page 3 dropped before row 1 gives 1 and ends there. A
// drop beside its own place changes nothing: page 2 after row 1 gives 2.
std::size_t destination(std::size_t from, std::size_t row, DropPosition position) {
    const std::size_t sum = row + (position == DropPosition::After ? 1 : 0);
    return from < sum ? sum - 1 : sum;
}

// ---- The payload ----

QMimeData* DraggedPage::to_mime() const {
    // The page index travels in the shared row format's key field, and from_mime() casts it back.
    return panels::DraggedRow{label, index, editor, process}.to_mime(page_mime);
}

std::optional<DraggedPage> DraggedPage::from_mime(const QMimeData* data) {
    const std::optional<panels::DraggedRow> row = panels::DraggedRow::from_mime(data, page_mime);
    if (!row) return std::nullopt;
    return DraggedPage{row->label, std::size_t(row->key), row->editor, row->process};
}

// ---- PagesPanel ----

PagesPanel::PagesPanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)), focus_(std::move(focus)) {
    setObjectName("pages-panel");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName("pages-header");
    header->setFixedHeight(header_height);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(4);
    toggle_ = new PagesToggle(*this);
    // The stretch gives the toggle all the width beside the add button, so a press on the empty
    // part of the header folds the list too.
    row->addWidget(toggle_, 1);
    add_ = new controls::IconButton("add-page", "icons/plus.svg", 20);
    add_->set_strong(false);
    add_->setToolTip(QStringLiteral("Add Page"));
    connect(add_, &QToolButton::clicked, this, [this] { add_and_rename(); });
    row->addWidget(add_);
    column->addWidget(header);

    list_ = new PageList(*this);
    column->addWidget(list_);

    subscription_ = editor_->subscribe([this](EditorEvent event) {
        if (event != EditorEvent::Changed) return;
        // Refitting and repainting wait for a real difference: an edit that leaves the names and
        // the current page alone costs only the comparison.
        if (sync()) {
            fit_list();
            toggle_->update();
            list_->viewport()->update();
        }
    });
    // The cache must be filled before the list is fitted, because the list's height is worked out
    // from the cached names.
    sync();
    fit_list();
}

PagesPanel::~PagesPanel() = default;

bool PagesPanel::sync() {
    const design_core::Document& document = editor_->document;
    const std::vector<design_core::Page>& pages = document.pages();
    // The cache is compared in place and rebuilt only on a difference. The sizes are tested before
    // std::equal, which reads one cached name per page and would run past the end of a shorter
    // cache.
    const std::size_t current = document.current_page();
    if (pages_.current == current && pages_.names.size() == pages.size() &&
        std::equal(pages.begin(), pages.end(), pages_.names.begin(),
                   [](const design_core::Page& page, const std::string& name) { return page.name == name; }))
        return false;
    pages_.names.clear();
    pages_.names.reserve(pages.size());
    for (const design_core::Page& page : pages) pages_.names.push_back(page.name);
    pages_.current = current;
    ++refreshes_;
    return true;
}

// The height is kept right even while the list is folded, so unfolding needs no other preparation.
// The scroll range is refreshed on every call because, once the list has reached its height limit,
// another page changes the content but not the height.
void PagesPanel::fit_list() {
    list_->setVisible(!collapsed_);
    const int height = list_->wanted_height();
    if (list_->height() != height) list_->setFixedHeight(height);
    list_->update_scroll_range();
}

void PagesPanel::set_collapsed(bool collapsed) {
    if (collapsed_ == collapsed) return;
    collapsed_ = collapsed;
    fit_list();
    toggle_->update();
}

void PagesPanel::click_row(std::size_t index) {
    // Showing another page is no undo step; the editor clears its last edit so the next edit opens one.
    editor_->show_page(index);
}

std::size_t PagesPanel::add_page() {
    return editor_->add_page();
}

void PagesPanel::add_and_rename() {
    // Unfolding comes first: the rename field is a child of the list's viewport and would stay
    // hidden in a folded list.
    set_collapsed(false);
    const std::size_t index = add_page();
    start_rename(index);
}

void PagesPanel::duplicate(std::size_t index) {
    editor_->duplicate_page(index);
}

void PagesPanel::remove(std::size_t index) {
    editor_->delete_page(index);
}

void PagesPanel::start_rename(std::size_t index) {
    const std::vector<design_core::Page>& pages = editor_->document.pages();
    // The index may have been captured earlier, as by an open row menu, and can lie past the end
    // by now. It is checked against the document, which also supplies the text to edit.
    if (index >= pages.size()) return;
    // A previous rename is dropped, not committed.
    if (rename_field_) {
        // Emptied before the delete: if destroying the field calls end_rename(), that returns at
        // its first check and commits nothing.
        renaming_.reset();
        delete rename_field_.data();
    }
    auto* field = new panels::RenameEditor(list_->viewport(), "page-rename",
                                           PageList::name_font(font(), index == pages_.current),
                                           QString::fromStdString(pages[index].name), [this] { end_rename(); });
    renaming_ = index;
    rename_field_ = field;
    // Scrolling comes before the geometry, since rename_rect() follows the row's present place in
    // the viewport. In the other order the field could stand over a different row.
    list_->scroll_to(index);
    field->setGeometry(list_->rename_rect(index));
    field->open();
    // The repaint removes the painted name from under the field; paint_row() skips it while
    // renaming_ holds this index.
    list_->viewport()->update();
}

void PagesPanel::end_rename() {
    // Both must be set, so a call that comes after the rename was committed or dropped does
    // nothing.
    if (!renaming_ || !rename_field_) return;
    const std::size_t index = *renaming_;
    // Cleared first: the loss of focus that follows cannot end the rename a second time.
    renaming_.reset();
    const std::string text = rename_field_->finish();
    // With the pointer cleared, a later start_rename() does not try to delete a field that has
    // already finished.
    rename_field_.clear();
    // The document trims the name and refuses an empty or unchanged one; the step is dropped then.
    editor_->rename_page(index, text);
    if (focus_) focus_->setFocus(Qt::OtherFocusReason);
    list_->viewport()->update();
}

DraggedPage PagesPanel::payload_of(std::size_t index) const {
    // An index past the cached names gives an empty name instead of an out-of-range read.
    const panels::DraggedRow row =
        panels::DraggedRow::of(editor_, index, index < pages_.names.size() ? pages_.names[index] : std::string());
    return DraggedPage{row.label, index, row.editor, row.process};
}

bool PagesPanel::accepts(const DraggedPage& payload) const {
    return panels::from_editor(payload.editor, payload.process, editor_);
}

void PagesPanel::drag_over(std::size_t row, double offset, const DraggedPage& payload) {
    if (row >= pages_.names.size() || !accepts(payload)) return;
    // The row's height itself is excluded, since 28 px down is the first pixel of the next row. An
    // offset outside the row leaves the present indicator as it is.
    if (offset < 0 || offset >= row_height) return;
    const DropPosition position = drop_position(offset, row_height);
    // Drag moves come in a stream; the list is repainted only when the row or the half of the row
    // changes.
    if (drop_target_ && drop_target_->row == row && drop_target_->position == position) return;
    drop_target_ = DropTarget{row, position};
    list_->viewport()->update();
}

void PagesPanel::clear_indicator() {
    if (!drop_target_) return;
    drop_target_.reset();
    list_->viewport()->update();
}

void PagesPanel::drop(const DraggedPage& payload, std::size_t row) {
    // The indicator is always gone after a drop.
    const std::optional<DropTarget> target = std::exchange(drop_target_, std::nullopt);
    // Without an indicator no accepted drag move came before this drop, so there is no position to
    // move to.
    if (!target) return;
    // Only onto the row that showed the indicator, and only a page of this editor. A page dropped on
    // itself computes its own index, which the document refuses: no step remains.
    if (accepts(payload) && target->row == row)
        editor_->move_page(payload.index, destination(payload.index, row, target->position));
    // The cleared indicator is no longer drawn.
    list_->viewport()->update();
}

// ---- PagesToggle ----

PagesToggle::PagesToggle(PagesPanel& panel) : QWidget(&panel), panel_(panel) {
    setObjectName("pages-toggle");
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString PagesToggle::shown_text() const {
    if (!panel_.collapsed()) return QStringLiteral("Pages");
    const auto& pages = panel_.pages();
    const QString name =
        pages.current < pages.names.size() ? shown_name(pages.names[pages.current]) : QString();
    return QStringLiteral("Pages ") + name;
}

// Draws from left to right with x as the running edge: the word, then the page name if folded,
// then the chevron.
void PagesToggle::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    QFont title = font();
    title.setPixelSize(12);
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(kit::qcolor(theme.sidebar_foreground));
    const QString word = QStringLiteral("Pages");
    const int word_width = painter.fontMetrics().horizontalAdvance(word);
    painter.drawText(QRect(0, 0, word_width, height()), Qt::AlignVCenter | Qt::AlignLeft, word);
    int x = word_width + gap;
    constexpr int chevron = 12;
    if (panel_.collapsed()) {
        const auto& pages = panel_.pages();
        QFont plain = title;
        plain.setWeight(QFont::Normal);
        painter.setFont(plain);
        painter.setPen(kit::qcolor(theme.muted_foreground));
        const QString name =
            pages.current < pages.names.size() ? shown_name(pages.names[pages.current]) : QString();
        // A gap and the chevron are set aside before the name is cut, so a long name cannot push
        // the chevron out. With a width of 200 and x at 42, the name gets 200 - 42 - 4 - 12 = 142
        // px; a very narrow toggle gives 0, not a negative width.
        const int room = std::max(0, width() - x - gap - chevron);
        const QString cut = painter.fontMetrics().elidedText(name, Qt::ElideRight, room);
        const int name_width = painter.fontMetrics().horizontalAdvance(cut);
        painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, cut);
        // With nothing left of the name there is no second gap, and the chevron follows the word
        // directly.
        if (!cut.isEmpty()) x += name_width + gap;
    }
    const QPixmap icon = kit::icon(panel_.collapsed() ? "icons/chevron-right.svg" : "icons/chevron-down.svg",
                                   chevron, kit::qcolor(theme.muted_foreground), devicePixelRatioF());
    if (!icon.isNull()) painter.drawPixmap(QPoint(x, (height() - chevron) / 2), icon);
}

void PagesToggle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    panel_.set_collapsed(!panel_.collapsed());
}

// ---- PageList ----

PageList::PageList(PagesPanel& panel)
    : RowList(&panel, "pages-list", Metrics{row_height, 0, list_bottom, outer_inset}), panel_(panel) {}

std::size_t PageList::row_count() const {
    return panel_.pages_.names.size();
}

QString PageList::row_id(std::size_t index) {
    return QStringLiteral("page-%1").arg(index);
}

// Used for both the painted name and the rename field, so size and weight stay the same when
// editing starts.
QFont PageList::name_font(const QFont& base, bool current) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(current ? QFont::Medium : QFont::Normal);
    return font;
}

int PageList::wanted_height() const {
    // Six rows need 6 * 28 + 8 = 176 px and fit; seven need 204, so the list stays at 182 and
    // scrolls.
    return std::min(list_max_height, content_height());
}

QRect PageList::rename_rect(std::size_t index) const {
    const QRect box = row_rect(index);
    // This is the x at which paint_row() starts the name. For a row box at x = 4 it is 4 + 4 + 16
    // + 4 = 28, and the field begins 2 px before it. A 28 px row gives a field 20 px high, and the
    // width never falls below 40 px, even in a narrow panel.
    const int left = box.left() + padding + check_width + gap;
    return QRect(left - 2, box.top() + 4, std::max(40, box.right() - padding - left), box.height() - 8);
}

// ---- Accessibility: every row, keyed by its index ----

int PageList::entry_count() const {
    return int(panel_.pages_.names.size());
}

std::string PageList::entry_key(int index) const {
    // The key names a position, not a page: after a reorder the same key, and the accessible child
    // that holds it, stands for whichever page is now at that index.
    return std::to_string(index);
}

std::optional<panels::PaintedList::Entry> PageList::entry(const std::string& key) const {
    std::size_t index = 0;
    // The whole key must be a number within range. With three pages, "2x" stops before its end,
    // "x" does not parse and "9" is too large; each gives no entry, which makes its accessible
    // child invalid.
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (ec != std::errc() || end != key.data() + key.size() || index >= panel_.pages_.names.size())
        return std::nullopt;
    return Entry{shown_name(panel_.pages_.names[index]), row_id(index), row_rect(index), QAccessible::ListItem,
                 true, panel_.pages_.current == index};
}

// ---- Painting ----

void PageList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // A drag that ended elsewhere leaves no indicator behind.
    if (panel_.drop_target_ && !dragging_over()) panel_.drop_target_.reset();
    // Only rows in view are painted, so a long page list does not make a repaint dearer.
    const auto [first, count] = in_view();
    for (std::size_t i = first; i < first + count; ++i) paint_row(painter, i);
}

void PageList::paint_row(QPainter& painter, std::size_t index) {
    const kit::Theme& theme = kit::theme();
    const bool current = index == panel_.pages_.current;
    const QRect box = row_rect(index);
    // Painted from back to front: hover fill, drop mark, check icon, name. The current row gets no
    // hover fill.
    if (!current && hovered_ == index) fill_entry(painter, box, kit::qcolor(theme.sidebar_accent));
    if (panel_.drop_target_ && panel_.drop_target_->row == index)
        paint_mark(painter, box, panel_.drop_target_->position == DropPosition::Before ? Mark::Top : Mark::Bottom);
    const QRect check(box.left() + padding, box.top(), check_width, box.height());
    if (current) {
        const QPixmap icon =
            kit::icon("icons/check.svg", 14, kit::qcolor(theme.sidebar_foreground), devicePixelRatioF());
        // The 14 px icon is centred in the 16 px check column, which leaves 1 px on its left.
        if (!icon.isNull())
            painter.drawPixmap(QPoint(check.left() + 1, check.top() + (check.height() - 14) / 2), icon);
    }
    // The rename field covers this place, so the name is left out while the fill, drop mark and
    // check stay.
    if (panel_.renaming_ == index) return;
    painter.setFont(name_font(font(), current));
    painter.setPen(kit::qcolor(theme.sidebar_foreground));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to reach the column's
    // end before the gap.
    const QRect name(check.right() + 1 + gap, box.top(),
                     std::max(0, box.right() - padding - check.right() - gap), box.height());
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(shown_name(panel_.pages_.names[index]), Qt::ElideRight,
                                                      name.width()));
}

void PageList::set_hovered(std::optional<std::size_t> index) {
    // Mouse moves within one row end here, without a repaint.
    if (hovered_ == index) return;
    hovered_ = index;
    viewport()->update();
}

void PageList::mousePressEvent(QMouseEvent* event) {
    const std::optional<std::size_t> at = hit(event->position().toPoint());
    if (!at || event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    // The page shows on the click's release: a press that becomes a drag only reorders.
    arm_drag(event->position().toPoint(), *at);
    pressed_ = at;
    if (panel_.focus_) panel_.focus_->setFocus(Qt::MouseFocusReason);
    viewport()->update();
}

void PageList::mouseReleaseEvent(QMouseEvent* event) {
    // Taking the pressed row out means that one press counts for one release at most. The click
    // test is finished before the base class sees the release, so it does not depend on what the
    // base does to the drag state.
    const std::optional<std::size_t> pressed = std::exchange(pressed_, std::nullopt);
    const bool clicked = event->button() == Qt::LeftButton && drag_armed() && pressed &&
                         hit(event->position().toPoint()) == pressed;
    RowList::mouseReleaseEvent(event);
    if (clicked) {
        panel_.click_row(*pressed);
        viewport()->update();
    }
}

void PageList::mouseDoubleClickEvent(QMouseEvent* event) {
    const std::optional<std::size_t> at = hit(event->position().toPoint());
    // A double click off the rows or with another button is treated as an ordinary press.
    if (!at || event->button() != Qt::LeftButton) return mousePressEvent(event);
    // Qt sends one more release after a double click. With the drag disarmed and no pressed row,
    // that release is not taken for another click.
    disarm_drag();
    pressed_.reset();
    panel_.start_rename(*at);
}

void PageList::mouseMoveEvent(QMouseEvent* event) {
    // Once the movement has become a drag, the hover is left alone.
    if (drag_if_moved(event)) return;
    set_hovered(hit(event->position().toPoint()));
}

void PageList::leaveEvent(QEvent* event) {
    set_hovered(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

QMenu* PageList::open_menu(std::size_t index, QPoint at) {
    auto* menu = new QMenu(this);
    menu->setObjectName("page-row-menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(160);
    // popup() returns at once, so a choice may come much later. The actions therefore hold a
    // guarded pointer to the panel and a copy of the index, which still means the row's position
    // when the menu opened.
    QPointer<PagesPanel> panel(&panel_);
    menu->addAction(QStringLiteral("Rename"), menu, [panel, index] {
        if (panel) panel->start_rename(index);
    });
    menu->addAction(QStringLiteral("Duplicate"), menu, [panel, index] {
        if (panel) panel->duplicate(index);
    });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete"), menu, [panel, index] {
        if (panel) panel->remove(index);
    });
    // With a single page Delete is greyed out. This is decided once, when the menu is made.
    remove->setEnabled(panel_.pages_.names.size() >= 2);
    menu->popup(at);
    return menu;
}

void PageList::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<std::size_t> at = hit(event->pos());
    if (!at) return;
    open_menu(*at, event->globalPos());
}

// ---- Drag and drop ----

void PageList::start_drag(std::uint64_t key) {
    // The key is the row index that the press handed to arm_drag().
    const DraggedPage payload = panel_.payload_of(std::size_t(key));
    run_drag(payload.to_mime(), shown_name(payload.label));
}

bool PageList::takes(const QMimeData* data) const {
    // Data that does not decode as a page, or that comes from another editor or process, is turned
    // down.
    const std::optional<DraggedPage> payload = DraggedPage::from_mime(data);
    return payload && panel_.accepts(*payload);
}

void PageList::drag_over_row(std::size_t row, double offset, const QMimeData* data) {
    if (const std::optional<DraggedPage> payload = DraggedPage::from_mime(data))
        panel_.drag_over(row, offset, *payload);
}

void PageList::drop_on_row(std::size_t row, const QMimeData* data) {
    // The payload is decoded afresh from the dropped data, and the panel checks its origin again
    // before moving anything.
    if (const std::optional<DraggedPage> payload = DraggedPage::from_mime(data)) panel_.drop(*payload, row);
}

void PageList::clear_mark() {
    panel_.clear_indicator();
}

}  // namespace olvik::pages
