#include "app/panels/pages_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "app/controls/icon_button.h"
#include "app/controls/underlay.h"
#include "app/look/icons.h"
#include "app/look/theme.h"
#include "app/panels/layers_panel.h"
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

QFont row_font(const QFont& base, bool current) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(current ? QFont::Medium : QFont::Normal);
    return font;
}

// ---- Accessibility: the rows as the list's children, named as shown, described by their id ----

class PageAccessible final : public QAccessibleInterface {
  public:
    PageAccessible(PageList* list, std::size_t index) : list_(list), index_(index) {}
    bool isValid() const override { return list_ && index_ < list_->panel().pages().names.size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_->viewport()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        if (kind == QAccessible::Description) return PageList::row_id(index_);
        if (kind != QAccessible::Name) return {};
        return shown_name(list_->panel().pages().names[index_]);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect box = list_->row_rect(index_);
        return QRect(list_->viewport()->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && list_->panel().pages().current == index_;
        return state;
    }

  private:
    QPointer<PageList> list_;
    std::size_t index_;
};

class PageListAccessible final : public QAccessibleWidget {
  public:
    PageListAccessible(QWidget* viewport, PageList* list)
        : QAccessibleWidget(viewport, QAccessible::List), list_(list) {}
    int childCount() const override { return list_ ? int(list_->panel().pages().names.size()) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (!list_ || index < 0 || index >= childCount()) return nullptr;
        auto found = ids_.find(std::size_t(index));
        if (found != ids_.end()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
        }
        auto* row = new PageAccessible(list_, std::size_t(index));
        ids_[std::size_t(index)] = QAccessible::registerAccessibleInterface(row);
        return row;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }

  private:
    QPointer<PageList> list_;
    mutable std::unordered_map<std::size_t, QAccessible::Id> ids_;
};

QAccessibleInterface* accessible_list(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* list = widget != nullptr ? dynamic_cast<PageList*>(widget->parentWidget()) : nullptr;
    if (list == nullptr || list->viewport() != widget) return nullptr;
    return new PageListAccessible(widget, list);
}

}  // namespace

DropPosition drop_position(double offset, double height) {
    return offset > height / 2 ? DropPosition::After : DropPosition::Before;
}

std::size_t destination(std::size_t from, std::size_t row, DropPosition position) {
    const std::size_t sum = row + (position == DropPosition::After ? 1 : 0);
    return from < sum ? sum - 1 : sum;
}

// ---- The payload ----

QMimeData* DraggedPage::to_mime() const {
    auto* data = new QMimeData;
    const std::string text =
        std::to_string(process) + ' ' + std::to_string(editor) + ' ' + std::to_string(index);
    data->setData(page_mime, QByteArray::fromStdString(text));
    data->setData(QStringLiteral("%1;label").arg(page_mime), QByteArray::fromStdString(label));
    return data;
}

std::optional<DraggedPage> DraggedPage::from_mime(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(page_mime)) return std::nullopt;
    const QList<QByteArray> parts = data->data(page_mime).split(' ');
    if (parts.size() != 3) return std::nullopt;
    DraggedPage page;
    const auto read = [](const QByteArray& text, auto& value) {
        auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), value);
        return ec == std::errc() && end == text.constData() + text.size();
    };
    if (!read(parts[0], page.process) || !read(parts[1], page.editor) || !read(parts[2], page.index))
        return std::nullopt;
    page.label = data->data(QStringLiteral("%1;label").arg(page_mime)).toStdString();
    return page;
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
        if (sync()) {
            fit_list();
            toggle_->update();
            list_->viewport()->update();
        }
    });
    sync();
    fit_list();
}

PagesPanel::~PagesPanel() = default;

bool PagesPanel::sync() {
    const design_core::Document& document = editor_->document;
    const std::vector<design_core::Page>& pages = document.pages();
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
    if (index >= pages.size()) return;
    // A previous rename is dropped, not committed.
    if (rename_field_) {
        renaming_.reset();
        delete rename_field_.data();
    }
    auto* field = new QLineEdit(list_->viewport());
    field->setObjectName("page-rename");
    field->setFrame(false);
    field->setFont(row_font(font(), index == pages_.current));
    field->setText(QString::fromStdString(pages[index].name));
    renaming_ = index;
    rename_field_ = field;
    field->installEventFilter(list_);
    list_->scroll_to(index);
    const QRect box = list_->row_rect(index);
    const int left = box.left() + padding + check_width + gap;
    field->setGeometry(left - 2, box.top() + 4, std::max(40, box.right() - padding - left), box.height() - 8);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    list_->viewport()->update();
}

void PagesPanel::end_rename() {
    if (!renaming_ || !rename_field_) return;
    const std::string text = rename_field_->text().toStdString();
    const std::size_t index = *renaming_;
    // Cleared first: the loss of focus that follows cannot end the rename a second time.
    renaming_.reset();
    QLineEdit* field = rename_field_.data();
    rename_field_.clear();
    field->removeEventFilter(list_);
    field->hide();
    field->deleteLater();
    // The document trims the name and refuses an empty or unchanged one; the step is dropped then.
    editor_->rename_page(index, text);
    if (focus_) focus_->setFocus(Qt::OtherFocusReason);
    list_->viewport()->update();
}

DraggedPage PagesPanel::payload_of(std::size_t index) const {
    return DraggedPage{index < pages_.names.size() ? pages_.names[index] : std::string(), index,
                       reinterpret_cast<std::uintptr_t>(editor_.get()), QCoreApplication::applicationPid()};
}

bool PagesPanel::accepts(const DraggedPage& payload) const {
    return payload.process == QCoreApplication::applicationPid() &&
           payload.editor == reinterpret_cast<std::uintptr_t>(editor_.get());
}

void PagesPanel::drag_over(std::size_t row, double offset, const DraggedPage& payload) {
    if (row >= pages_.names.size() || !accepts(payload)) return;
    if (offset < 0 || offset >= row_height) return;
    const DropPosition position = drop_position(offset, row_height);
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
        const int room = std::max(0, width() - x - gap - chevron);
        const QString cut = painter.fontMetrics().elidedText(name, Qt::ElideRight, room);
        const int name_width = painter.fontMetrics().horizontalAdvance(cut);
        painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, cut);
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

PageList::PageList(PagesPanel& panel) : QAbstractScrollArea(&panel), panel_(panel) {
    static const bool installed = (QAccessible::installFactory(accessible_list), true);
    (void)installed;
    setObjectName("pages-list");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(row_height);
}

QString PageList::row_id(std::size_t index) {
    return QStringLiteral("page-%1").arg(index);
}

int PageList::wanted_height() const {
    return std::min(list_max_height, int(panel_.pages_.names.size()) * row_height + list_bottom);
}

void PageList::update_scroll_range() {
    const int content = int(panel_.pages_.names.size()) * row_height + list_bottom;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, content - viewport()->height()));
}

void PageList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_range();
}

void PageList::scrollContentsBy(int, int) {
    viewport()->update();
}

QRect PageList::row_rect(std::size_t index) const {
    const int top = int(index) * row_height - verticalScrollBar()->value();
    return QRect(outer_inset, top, viewport()->width() - 2 * outer_inset, row_height);
}

std::optional<std::size_t> PageList::hit(QPoint at) const {
    const int y = at.y() + verticalScrollBar()->value();
    if (y < 0) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(y / row_height);
    if (index >= panel_.pages_.names.size() || !row_rect(index).contains(at)) return std::nullopt;
    return index;
}

void PageList::scroll_to(std::size_t index) {
    update_scroll_range();
    QScrollBar* bar = verticalScrollBar();
    const int top = int(index) * row_height;
    const int bottom = top + row_height;
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

void PageList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // A drag that ended elsewhere leaves no indicator behind.
    if (panel_.drop_target_ && !drag_over_) panel_.drop_target_.reset();
    const int top = verticalScrollBar()->value();
    const std::size_t first = static_cast<std::size_t>(std::max(0, top) / row_height);
    const std::size_t count = static_cast<std::size_t>(viewport()->height() / row_height + 2);
    const std::size_t size = panel_.pages_.names.size();
    for (std::size_t i = first; i < std::min(size, first + count); ++i) paint_row(painter, i);
}

void PageList::paint_row(QPainter& painter, std::size_t index) {
    const kit::Theme& theme = kit::theme();
    const bool current = index == panel_.pages_.current;
    const QRect box = row_rect(index);
    if (!current && hovered_ == index) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(theme.sidebar_accent));
        painter.drawRoundedRect(QRectF(box), 6, 6);
    }
    if (panel_.drop_target_ && panel_.drop_target_->row == index) {
        const QColor blue = kit::qcolor(theme.highlight);
        if (panel_.drop_target_->position == DropPosition::Before)
            painter.fillRect(QRect(box.left(), box.top(), box.width(), 2), blue);
        else
            painter.fillRect(QRect(box.left(), box.bottom() - 1, box.width(), 2), blue);
    }
    const QRect check(box.left() + padding, box.top(), check_width, box.height());
    if (current) {
        const QPixmap icon =
            kit::icon("icons/check.svg", 14, kit::qcolor(theme.sidebar_foreground), devicePixelRatioF());
        if (!icon.isNull())
            painter.drawPixmap(QPoint(check.left() + 1, check.top() + (check.height() - 14) / 2), icon);
    }
    if (panel_.renaming_ == index) return;
    painter.setFont(row_font(font(), current));
    painter.setPen(kit::qcolor(theme.sidebar_foreground));
    const QRect name(check.right() + 1 + gap, box.top(),
                     std::max(0, box.right() - padding - check.right() - gap), box.height());
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(shown_name(panel_.pages_.names[index]), Qt::ElideRight,
                                                      name.width()));
}

void PageList::set_hovered(std::optional<std::size_t> index) {
    if (hovered_ == index) return;
    hovered_ = index;
    viewport()->update();
}

void PageList::mousePressEvent(QMouseEvent* event) {
    const std::optional<std::size_t> at = hit(event->position().toPoint());
    if (!at || event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    pressed_ = *at;
    press_at_ = event->position().toPoint();
    panel_.click_row(*at);
    if (panel_.focus_) panel_.focus_->setFocus(Qt::MouseFocusReason);
    viewport()->update();
}

void PageList::mouseDoubleClickEvent(QMouseEvent* event) {
    const std::optional<std::size_t> at = hit(event->position().toPoint());
    if (!at || event->button() != Qt::LeftButton) return mousePressEvent(event);
    pressed_.reset();
    panel_.start_rename(*at);
}

void PageList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (at - press_at_).manhattanLength() >= QApplication::startDragDistance()) {
        const std::size_t index = *pressed_;
        pressed_.reset();
        start_drag(index);
        return;
    }
    set_hovered(hit(at));
}

void PageList::mouseReleaseEvent(QMouseEvent* event) {
    pressed_.reset();
    QAbstractScrollArea::mouseReleaseEvent(event);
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
    remove->setEnabled(panel_.pages_.names.size() >= 2);
    menu->popup(at);
    return menu;
}

void PageList::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<std::size_t> at = hit(event->pos());
    if (!at) return;
    open_menu(*at, event->globalPos());
}

void PageList::start_drag(std::size_t index) {
    const DraggedPage payload = panel_.payload_of(index);
    auto* drag = new QDrag(this);
    drag->setMimeData(payload.to_mime());
    drag->setPixmap(layers::drag_preview(shown_name(payload.label), devicePixelRatioF()));
    drag->setHotSpot(QPoint(kit::MEDIUM_SHADOW_MARGIN - 8, kit::MEDIUM_SHADOW_MARGIN - 8));
    drag->exec(Qt::MoveAction);
    panel_.clear_indicator();
}

void PageList::dragEnterEvent(QDragEnterEvent* event) {
    const std::optional<DraggedPage> payload = DraggedPage::from_mime(event->mimeData());
    if (!payload || !panel_.accepts(*payload)) return event->ignore();
    drag_over_ = true;
    event->acceptProposedAction();
}

void PageList::dragMoveEvent(QDragMoveEvent* event) {
    const std::optional<DraggedPage> payload = DraggedPage::from_mime(event->mimeData());
    if (!payload || !panel_.accepts(*payload)) {
        panel_.clear_indicator();
        return event->ignore();
    }
    drag_over_ = true;
    const QPoint at = event->position().toPoint();
    const std::optional<std::size_t> over = hit(at);
    if (!over) {
        panel_.clear_indicator();
        event->acceptProposedAction();
        return;
    }
    panel_.drag_over(*over, double(at.y() - row_rect(*over).top()), *payload);
    event->acceptProposedAction();
}

void PageList::dragLeaveEvent(QDragLeaveEvent*) {
    drag_over_ = false;
    panel_.clear_indicator();
}

void PageList::dropEvent(QDropEvent* event) {
    drag_over_ = false;
    const std::optional<DraggedPage> payload = DraggedPage::from_mime(event->mimeData());
    if (!payload || !panel_.accepts(*payload)) {
        panel_.clear_indicator();
        return event->ignore();
    }
    const std::optional<std::size_t> over = hit(event->position().toPoint());
    if (!over) {
        panel_.clear_indicator();
        return event->ignore();
    }
    panel_.drop(*payload, *over);
    event->acceptProposedAction();
}

bool PageList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_.rename_field_.data()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                panel_.end_rename();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            panel_.end_rename();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace olvik::pages
