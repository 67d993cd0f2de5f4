#include "app/panels/layers_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "app/async/clock.h"
#include "app/controls/underlay.h"
#include "app/look/icons.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/menus/layer_menu.h"
#include "design-core/ops/insert.h"

namespace olvik::layers {

namespace {

constexpr int list_top = 6;     // 0.375 rem above the first row
constexpr int list_bottom = 8;  // 0.5 rem below the last
constexpr int outer_inset = 4;  // each row sits 0.25 rem in from either side
constexpr int indent = 14;
constexpr int chevron_width = 14;
constexpr int icon_size = 14;
constexpr int gap = 4;
constexpr int button_size = 20;
constexpr int button_gap = 2;
constexpr int dot_size = 6;
// Names longer than this are cut before they are measured: eliding a name of megabytes costs its width.
constexpr qsizetype name_prefix = 256;

bool has_children(const design_core::Node& node) {
    const auto* children = node.content.child_ids();
    return children != nullptr && !children->empty();
}

bool is_container(const design_core::Node& node) {
    return node.content.child_ids() != nullptr;
}

enum class ComponentKind : std::uint8_t { None, Main, Instance };

ComponentKind component_kind(const design_core::Node& node) {
    if (node.attr("data-component")) return ComponentKind::Main;
    if (node.attr("data-instance")) return ComponentKind::Instance;
    return ComponentKind::None;
}

kit::Hsla component_colour(const kit::Theme& theme) {
    return theme.mode == kit::Mode::Dark ? kit::hsla(270, 75, 72) : kit::hsla(270, 60, 50);
}

}  // namespace

const char* kind_icon(const Editor& editor, const design_core::Node& node, bool children) {
    switch (component_kind(node)) {
        case ComponentKind::Main:
            return "icons/component.svg";
        case ComponentKind::Instance:
            return "icons/diamond.svg";
        case ComponentKind::None:
            break;
    }
    switch (node.kind()) {
        case design_core::NodeKind::Text:
            return "icons/type.svg";
        case design_core::NodeKind::Image:
            return "icons/image.svg";
        case design_core::NodeKind::Svg:
            return "icons/spline.svg";
        case design_core::NodeKind::Frame:
            break;
    }
    if (!node.parent && children) return "icons/frame.svg";
    const design_core::Computed* computed = editor.layout ? editor.layout->computed(node.id) : nullptr;
    if (computed == nullptr) return "icons/square.svg";
    using D = design_core::Display;
    using F = design_core::FlexDirection;
    const D display = computed->display;
    if (display == D::Grid || display == D::InlineGrid) return "icons/layout-grid.svg";
    if (display == D::Flex || display == D::InlineFlex) {
        const F direction = computed->flex_direction;
        return direction == F::Row || direction == F::RowReverse ? "icons/columns-3.svg" : "icons/rows-3.svg";
    }
    return "icons/square.svg";
}

namespace {

bool selected(const Editor& editor, NodeId id) {
    return std::find(editor.selection.begin(), editor.selection.end(), id) != editor.selection.end();
}

void draw_icon(QPainter& painter, const QWidget& widget, const char* path, QRect box, kit::Hsla colour,
               int size) {
    const QPixmap picture = kit::icon(path, size, kit::qcolor(colour), widget.devicePixelRatioF());
    if (!picture.isNull())
        painter.drawPixmap(QPoint(box.x() + (box.width() - size) / 2, box.y() + (box.height() - size) / 2),
                           picture);
}

QFont row_font(const QFont& base) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace

QPixmap drag_preview(const QString& label, qreal dpr) {
    const kit::Theme& theme = kit::theme();
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString text = metrics.elidedText(label, Qt::ElideRight, 240);
    const int margin = kit::MEDIUM_SHADOW_MARGIN;
    const QSize box(metrics.horizontalAdvance(text) + 2 * 8 + 2, metrics.height() + 2 * 4 + 2);
    QPixmap picture((box + QSize(2 * margin, 2 * margin)) * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(margin, margin, box.width(), box.height());
    kit::paint_medium_shadow(painter, rect, 6);
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    painter.fillPath(shape, kit::qcolor(theme.popover));
    painter.strokePath(shape, QPen(kit::qcolor(theme.border), 1));
    painter.setFont(font);
    painter.setPen(kit::qcolor(theme.popover_foreground));
    painter.drawText(rect, Qt::AlignCenter, text);
    return picture;
}

namespace {

// ---- Accessibility: the rows in view as the list's children, named as shown, described by their id ----

class RowAccessible final : public QAccessibleInterface {
  public:
    RowAccessible(LayerList* list, NodeId id) : list_(list), id_(id) {}
    bool isValid() const override { return list_ && index().has_value(); }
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
        if (!list_) return {};
        if (kind == QAccessible::Description) return LayerList::part_id(RowPart::Row, id_);
        if (kind != QAccessible::Name) return {};
        const design_core::Node* node = list_->panel().editor()->document.get(id_);
        return node != nullptr ? QString::fromStdString(node->display_name()).left(name_prefix) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto at = index();
        if (!at) return {};
        const QRect box = list_->row_rect(*at);
        return QRect(list_->viewport()->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = list_ && selected(*list_->panel().editor(), id_);
        return state;
    }

  private:
    std::optional<std::size_t> index() const {
        if (!list_) return std::nullopt;
        const auto& rows = list_->panel().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id_) return i;
        return std::nullopt;
    }
    QPointer<LayerList> list_;
    NodeId id_;
};

class ListAccessible final : public QAccessibleWidget {
  public:
    ListAccessible(QWidget* viewport, LayerList* list)
        : QAccessibleWidget(viewport, QAccessible::List), list_(list) {}
    int childCount() const override { return list_ ? int(list_->in_view().second) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (!list_ || index < 0 || index >= childCount()) return nullptr;
        const NodeId id = list_->panel().rows()[list_->in_view().first + std::size_t(index)].id;
        auto found = ids_.find(id);
        if (found != ids_.end()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
        }
        auto* row = new RowAccessible(list_, id);
        ids_[id] = QAccessible::registerAccessibleInterface(row);
        return row;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }

  private:
    QPointer<LayerList> list_;
    mutable std::unordered_map<NodeId, QAccessible::Id> ids_;
};

QAccessibleInterface* accessible_list(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* list = widget != nullptr ? dynamic_cast<LayerList*>(widget->parentWidget()) : nullptr;
    if (list == nullptr || list->viewport() != widget) return nullptr;
    return new ListAccessible(widget, list);
}

}  // namespace

DropPosition drop_position(bool container, double offset, double height) {
    if (container) {
        if (offset < height / 4) return DropPosition::Above;
        if (offset > 3 * height / 4) return DropPosition::Below;
        return DropPosition::Into;
    }
    return offset < height / 2 ? DropPosition::Above : DropPosition::Below;
}

// ---- The payload ----

QMimeData* DraggedLayer::to_mime() const {
    auto* data = new QMimeData;
    const std::string text =
        std::to_string(process) + ' ' + std::to_string(editor) + ' ' + std::to_string(id.value);
    data->setData(layer_mime, QByteArray::fromStdString(text));
    data->setData(QStringLiteral("%1;label").arg(layer_mime), QByteArray::fromStdString(label));
    return data;
}

std::optional<DraggedLayer> DraggedLayer::from_mime(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(layer_mime)) return std::nullopt;
    const QList<QByteArray> parts = data->data(layer_mime).split(' ');
    if (parts.size() != 3) return std::nullopt;
    DraggedLayer layer;
    const auto read = [](const QByteArray& text, auto& value) {
        auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), value);
        return ec == std::errc() && end == text.constData() + text.size();
    };
    if (!read(parts[0], layer.process) || !read(parts[1], layer.editor) || !read(parts[2], layer.id.value))
        return std::nullopt;
    layer.label = data->data(QStringLiteral("%1;label").arg(layer_mime)).toStdString();
    return layer;
}

// ---- LayersPanel ----

LayersPanel::LayersPanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)), focus_(std::move(focus)) {
    setObjectName("layers-panel");
    auto* column = new QVBoxLayout(this);
    // The 1 px top border in the divider colour is painted by `paintEvent`.
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);
    list_ = new LayerList(*this);
    column->addWidget(list_, 1);
    empty_ = new QLabel(QString::fromUtf8(empty_text));
    empty_->setObjectName("layers-empty");
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    empty_->setContentsMargins(16, 16, 16, 16);
    empty_->setTextFormat(Qt::PlainText);
    column->addWidget(empty_, 1);

    for (NodeId root : editor_->document.roots()) expanded_.insert(root);
    subscription_ = editor_->subscribe([this](EditorEvent event) {
        switch (event) {
            case EditorEvent::Changed:
                if (!visible_) return;
                if (built_for != current_key()) rebuild();
                list_->viewport()->update();
                return;
            case EditorEvent::SelectionChanged:
                reveal_pending = true;
                if (!visible_) return;
                reveal_pending = false;
                reveal_selection();
                list_->viewport()->update();
                return;
            default:
                return;
        }
    });
    observer_ = editor_->observe([this] {
        if (visible_) list_->viewport()->update();
    });
    rebuild();
}

LayersPanel::~LayersPanel() = default;

LayersPanel::BuildKey LayersPanel::current_key() const {
    return BuildKey{editor_->reset_count, editor_->document.structure_revision()};
}

void LayersPanel::set_visible(bool visible) {
    visible_ = visible;
    if (!visible) return;
    if (built_for != current_key()) {
        rebuild();
        list_->viewport()->update();
    }
    if (reveal_pending) {
        reveal_pending = false;
        reveal_selection();
        list_->viewport()->update();
    }
}

void LayersPanel::rebuild() {
    const design_core::Document& document = editor_->document;
    std::vector<LayerRow> rows;
    // Depth first with its own stack: nesting may be deeper than the call stack allows. The last top-level
    // node is drawn on top and listed first; children likewise, last first.
    std::vector<std::pair<NodeId, unsigned>> stack;
    for (NodeId root : document.roots()) stack.emplace_back(root, 0);
    while (!stack.empty()) {
        const auto [id, depth] = stack.back();
        stack.pop_back();
        const design_core::Node* node = document.get(id);
        if (node == nullptr) continue;
        const bool children = has_children(*node);
        rows.push_back(LayerRow{id, depth, children});
        if (!children || !expanded_.contains(id)) continue;
        for (NodeId child : *node->content.child_ids()) stack.emplace_back(child, depth + 1);
    }
    rows_ = std::move(rows);
    built_for = current_key();
    ++builds_;
    sync_empty();
    list_->update_scroll_range();
    list_->viewport()->update();
}

void LayersPanel::sync_empty() {
    const bool empty = rows_.empty();
    if (list_->isHidden() != empty) list_->setVisible(!empty);
    if (empty_->isHidden() == empty) empty_->setVisible(empty);
}

void LayersPanel::reveal_selection() {
    const std::vector<NodeId>& selection = editor_->selection;
    if (selection.empty()) return;
    bool added = false;
    for (NodeId id : selection)
        for (NodeId ancestor : editor_->document.ancestors(id)) added |= expanded_.insert(ancestor).second;
    if (added) rebuild();
    const NodeId first = selection.front();
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const LayerRow& row) { return row.id == first; });
    if (found != rows_.end()) list_->scroll_to(static_cast<std::size_t>(found - rows_.begin()));
}

void LayersPanel::toggle_expanded(NodeId id) {
    if (!expanded_.erase(id)) expanded_.insert(id);
    rebuild();
}

void LayersPanel::click_row(NodeId id, Qt::KeyboardModifiers modifiers, int clicks) {
    if (clicks > 1) {
        start_rename(id);
        return;
    }
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))
        editor_->toggle_selected(id);
    else
        editor_->select({id});
    if (focus_) focus_->setFocus(Qt::MouseFocusReason);
}

void LayersPanel::start_rename(NodeId id) {
    const design_core::Node* node = editor_->document.get(id);
    const QString name = node != nullptr ? QString::fromStdString(node->display_name()) : QString();
    // A previous rename is dropped, not committed.
    if (rename_field_) {
        renaming_.reset();
        delete rename_field_.data();
    }
    auto* field = new QLineEdit(list_->viewport());
    field->setObjectName("layer-rename");
    field->setFrame(false);
    field->setFont(row_font(font()));
    field->setText(name);
    renaming_ = id;
    rename_field_ = field;
    field->installEventFilter(list_);
    const auto index =
        std::find_if(rows_.begin(), rows_.end(), [&](const LayerRow& row) { return row.id == id; });
    if (index != rows_.end()) {
        const std::size_t i = static_cast<std::size_t>(index - rows_.begin());
        list_->scroll_to(i);
        const QRect box = list_->row_rect(i);
        const int left =
            box.left() + int(rows_[i].depth) * indent + 8 + chevron_width + gap + icon_size + gap;
        field->setGeometry(left - 2, box.top() + 4, std::max(40, box.right() - 4 - 2 * button_size - left),
                           box.height() - 8);
    }
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    list_->viewport()->update();
}

void LayersPanel::end_rename() {
    if (!renaming_ || !rename_field_) return;
    const std::string text = rename_field_->text().toStdString();
    const NodeId id = *renaming_;
    // Cleared first: the loss of focus that follows cannot end the rename a second time.
    renaming_.reset();
    QLineEdit* field = rename_field_.data();
    rename_field_.clear();
    field->removeEventFilter(list_);
    field->hide();
    field->deleteLater();
    {
        Editor& editor = *editor_;
        Editor::Update update(editor);
        design_core::Document& document = editor.document;
        const design_core::Node* node = document.get(id);
        if (!(node != nullptr && node->display_name() == text)) {
            document.checkpoint();
            (void)design_core::ops::rename(document, id, text);
            if (!document.history_suspended() && document.unchanged_since_checkpoint())
                document.discard_checkpoint();
            else
                editor.changed();
        }
    }
    if (focus_) focus_->setFocus(Qt::OtherFocusReason);
    list_->viewport()->update();
}

DraggedLayer LayersPanel::payload_of(NodeId id) const {
    const design_core::Node* node = editor_->document.get(id);
    return DraggedLayer{node != nullptr ? node->display_name() : std::string(), id,
                        reinterpret_cast<std::uintptr_t>(editor_.get()), QCoreApplication::applicationPid()};
}

bool LayersPanel::accepts(const DraggedLayer& payload) const {
    return payload.process == QCoreApplication::applicationPid() &&
           payload.editor == reinterpret_cast<std::uintptr_t>(editor_.get());
}

void LayersPanel::drag_over(std::size_t row, double offset, const DraggedLayer& payload) {
    if (row >= rows_.size() || !accepts(payload)) return;
    if (offset < 0 || offset >= row_height) return;
    const design_core::Node* node = editor_->document.get(rows_[row].id);
    if (node == nullptr) return;
    const DropPosition position = drop_position(is_container(*node), offset, row_height);
    if (drop_target_ && drop_target_->id == rows_[row].id && drop_target_->position == position) return;
    drop_target_ = DropTarget{rows_[row].id, position};
    list_->viewport()->update();
}

void LayersPanel::clear_indicator() {
    if (!drop_target_) return;
    drop_target_.reset();
    list_->viewport()->update();
}

void LayersPanel::drop(const DraggedLayer& payload, NodeId id) {
    // The indicator is always gone after a drop.
    const std::optional<DropTarget> target = drop_target_;
    drop_target_.reset();
    if (!target || !target->position) return;
    list_->viewport()->update();
    // Only onto the row that showed the indicator, not onto the dragged row itself.
    if (!accepts(payload) || target->id != id || id == payload.id) return;
    Editor& editor = *editor_;
    Editor::Update update(editor);
    design_core::Document& document = editor.document;
    // A container cannot go into its own subtree; no step is opened for it.
    if (document.is_ancestor(payload.id, id) || document.get(payload.id) == nullptr) return;
    const std::vector<NodeId> nodes =
        selected(editor, payload.id) ? editor.selection : std::vector<NodeId>{payload.id};
    document.checkpoint();
    std::optional<NodeId> parent;
    std::optional<std::size_t> index;
    if (*target->position == DropPosition::Into) {
        parent = id;
    } else {
        const design_core::Node* node = document.get(id);
        parent = node != nullptr ? node->parent : std::nullopt;
        const std::size_t at = document.index_in_parent(id).value_or(0);
        index = *target->position == DropPosition::Above ? at + 1 : at;
    }
    editor.reparent(nodes, parent, index);
    if (!document.history_suspended() && document.unchanged_since_checkpoint())
        document.discard_checkpoint();
    else
        editor.changed();
    editor.select(nodes);
    // NOTE: the moved nodes were often selected already (the press on the row selected them), so the
    // selection need not change; their new rows are shown all the same, their container opened.
    if (visible_) reveal_selection();
}

// ---- LayerList ----

LayerList::LayerList(LayersPanel& panel) : QAbstractScrollArea(&panel), panel_(panel) {
    static const bool installed = (QAccessible::installFactory(accessible_list), true);
    (void)installed;
    setObjectName("layers");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(row_height);
}

QString LayerList::part_id(RowPart part, NodeId id) {
    const QString node = QString::fromStdString(id.to_string());
    switch (part) {
        case RowPart::Row:
            return "layer-" + node;
        case RowPart::Chevron:
            return "chevron-" + node;
        case RowPart::Lock:
            return "lock-" + node;
        case RowPart::Eye:
            return "eye-" + node;
    }
    return node;
}

void LayerList::update_scroll_range() {
    const int content = list_top + int(panel_.rows_.size()) * row_height + list_bottom;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, content - viewport()->height()));
}

void LayerList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_range();
}

void LayerList::scrollContentsBy(int, int) {
    viewport()->update();
}

QRect LayerList::row_rect(std::size_t index) const {
    const int top = list_top + int(index) * row_height - verticalScrollBar()->value();
    return QRect(outer_inset, top, viewport()->width() - 2 * outer_inset, row_height);
}

bool LayerList::shows_lock(std::size_t index) const {
    const Editor& editor = *panel_.editor_;
    const NodeId id = panel_.rows_[index].id;
    const design_core::Node* node = editor.document.get(id);
    return node != nullptr && (selected(editor, id) || node->locked || editor.hovered == id);
}

bool LayerList::shows_eye(std::size_t index) const {
    const Editor& editor = *panel_.editor_;
    const NodeId id = panel_.rows_[index].id;
    const design_core::Node* node = editor.document.get(id);
    return node != nullptr && (selected(editor, id) || node->hidden || editor.hovered == id);
}

bool LayerList::shows_agent_mark(std::size_t index) const {
    const Editor& editor = *panel_.editor_;
    const auto found = editor.agent.touched.find(panel_.rows_[index].id);
    return found != editor.agent.touched.end() && editor.now() - found->second < AgentActivity::touch_life;
}

QRect LayerList::part_rect(std::size_t index, RowPart part) const {
    const QRect box = row_rect(index);
    const LayerRow& row = panel_.rows_[index];
    switch (part) {
        case RowPart::Row:
            return box;
        case RowPart::Chevron:
            return QRect(box.left() + int(row.depth) * indent + 8, box.top(), chevron_width, box.height());
        case RowPart::Lock:
        case RowPart::Eye: {
            int right = box.right() + 1 - 4;
            const bool eye = shows_eye(index);
            const QRect eye_box(right - button_size, box.top() + (box.height() - button_size) / 2,
                                button_size, button_size);
            if (part == RowPart::Eye) return eye ? eye_box : QRect();
            if (eye) right -= button_size + button_gap;
            if (!shows_lock(index)) return QRect();
            return QRect(right - button_size, box.top() + (box.height() - button_size) / 2, button_size,
                         button_size);
        }
    }
    return box;
}

std::optional<LayersPanel::Hit> LayerList::hit(QPoint at) const {
    const int y = at.y() + verticalScrollBar()->value() - list_top;
    if (y < 0) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(y / row_height);
    if (index >= panel_.rows_.size()) return std::nullopt;
    if (!row_rect(index).contains(at)) return std::nullopt;
    for (RowPart part : {RowPart::Eye, RowPart::Lock}) {
        if (part_rect(index, part).contains(at)) return LayersPanel::Hit{index, part};
    }
    if (panel_.rows_[index].has_children && part_rect(index, RowPart::Chevron).contains(at))
        return LayersPanel::Hit{index, RowPart::Chevron};
    return LayersPanel::Hit{index, RowPart::Row};
}

std::pair<std::size_t, std::size_t> LayerList::in_view() const {
    const int top = std::max(0, verticalScrollBar()->value() - list_top);
    const std::size_t first = static_cast<std::size_t>(top / row_height);
    const std::size_t count = static_cast<std::size_t>(viewport()->height() / row_height + 2);
    return {first, std::min(count, panel_.rows_.size() > first ? panel_.rows_.size() - first : 0)};
}

void LayerList::scroll_to(std::size_t index) {
    update_scroll_range();
    QScrollBar* bar = verticalScrollBar();
    const int top = list_top + int(index) * row_height;
    const int bottom = top + row_height;
    // The least scrolling: up to the row's top when it is above the view, down to its bottom when below.
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

void LayerList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // A drag that ended elsewhere leaves no indicator behind.
    if (panel_.drop_target_ && !drag_over_) panel_.drop_target_.reset();
    const auto [first, count] = in_view();
    for (std::size_t i = first; i < first + count; ++i) paint_row(painter, i);
    // A mark in view lapses 1.6 s after its touch; the list paints again then.
    const Editor& editor = *panel_.editor_;
    std::optional<Duration> next;
    for (std::size_t i = first; i < first + count; ++i) {
        if (!shows_agent_mark(i)) continue;
        const Duration left =
            editor.agent.touched.at(panel_.rows_[i].id) + AgentActivity::touch_life - editor.now();
        next = next ? std::min(*next, left) : left;
    }
    if (next && !mark_repaint_) {
        mark_repaint_ = true;
        const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*next) + std::chrono::milliseconds(1);
        async::clock().after(delay, this, [this] {
            mark_repaint_ = false;
            viewport()->update();
        });
    }
}

void LayerList::paint_row(QPainter& painter, std::size_t index) {
    const Editor& editor = *panel_.editor_;
    const LayerRow& row = panel_.rows_[index];
    const design_core::Node* node = editor.document.get(row.id);
    // A node gone since the rows were built draws nothing until the next rebuild.
    if (node == nullptr) return;
    const kit::Theme& theme = kit::theme();
    const bool is_selected = selected(editor, row.id);
    const bool hovered = editor.hovered == row.id;
    const ComponentKind component = component_kind(*node);
    const QRect box = row_rect(index);

    if (is_selected) {
        const palette::AppPalette* app = palette::app_palette();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(app != nullptr ? app->highlight : theme.secondary_active));
        painter.drawRoundedRect(QRectF(box), 6, 6);
    } else if (hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(theme.sidebar_accent));
        painter.drawRoundedRect(QRectF(box), 6, 6);
    }
    if (panel_.drop_target_ && panel_.drop_target_->id == row.id && panel_.drop_target_->position) {
        const QColor blue = kit::qcolor(theme.highlight);
        switch (*panel_.drop_target_->position) {
            case DropPosition::Above:
                painter.fillRect(QRect(box.left(), box.top(), box.width(), 2), blue);
                break;
            case DropPosition::Below:
                painter.fillRect(QRect(box.left(), box.bottom() - 1, box.width(), 2), blue);
                break;
            case DropPosition::Into:
                painter.setPen(QPen(blue, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
                break;
        }
    }

    // The chevron.
    const QRect chevron = part_rect(index, RowPart::Chevron);
    if (row.has_children)
        draw_icon(painter, *viewport(),
                  panel_.expanded_.contains(row.id) ? "icons/chevron-down.svg" : "icons/chevron-right.svg",
                  chevron, theme.muted_foreground, 12);
    // The kind icon.
    const kit::Hsla icon_colour = is_selected                        ? theme.sidebar_foreground
                                  : component != ComponentKind::None ? component_colour(theme)
                                                                     : theme.muted_foreground;
    const QRect icon(chevron.right() + 1 + gap, box.top(), icon_size, box.height());
    draw_icon(painter, *viewport(), kind_icon(editor, *node, row.has_children), icon, icon_colour, icon_size);

    // The trailing buttons, then the agent mark before them.
    int right = box.right() + 1 - 4;
    const bool locked = node->locked;
    const bool hidden = node->hidden;
    for (RowPart part : {RowPart::Eye, RowPart::Lock}) {
        const QRect button = part_rect(index, part);
        if (button.isNull()) continue;
        right = std::min(right, button.left() - gap);
        const char* path = part == RowPart::Eye ? (hidden ? "icons/eye-off.svg" : "icons/eye.svg")
                                                : (locked ? "icons/lock.svg" : "icons/lock-open.svg");
        draw_icon(painter, *viewport(), path, button, theme.muted_foreground, 14);
    }
    if (shows_agent_mark(index)) {
        const QRect dot(right - dot_size, box.top() + (box.height() - dot_size) / 2, dot_size, dot_size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(theme.success));
        painter.drawEllipse(dot);
        right = dot.left() - gap;
    }

    // The name, unless it is being renamed.
    if (panel_.renaming_ == row.id) return;
    kit::Hsla name_colour = hidden ? theme.muted_foreground : theme.sidebar_foreground;
    if (!is_selected && component != ComponentKind::None) name_colour = component_colour(theme);
    painter.setFont(row_font(font()));
    painter.setPen(kit::qcolor(name_colour));
    const QRect name(icon.right() + 1 + gap, box.top(), std::max(0, right - icon.right() - 1 - gap),
                     box.height());
    QString text = QString::fromStdString(node->display_name()).left(name_prefix);
    text.replace('\n', ' ');
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, name.width()));
}

void LayerList::set_hovered(std::optional<NodeId> id) {
    Editor& editor = *panel_.editor_;
    if (editor.hovered == id) return;
    // Leaving a row clears the hover only while it still names that row's node.
    Editor::Update update(editor);
    editor.hovered = id;
    editor.notify();
    viewport()->update();
}

void LayerList::mousePressEvent(QMouseEvent* event) {
    const std::optional<LayersPanel::Hit> at = hit(event->position().toPoint());
    if (!at || event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const NodeId id = panel_.rows_[at->row].id;
    Editor& editor = *panel_.editor_;
    switch (at->part) {
        case RowPart::Chevron:
            panel_.toggle_expanded(id);
            return;
        case RowPart::Lock:
            editor.toggle_locked({id});
            viewport()->update();
            return;
        case RowPart::Eye:
            editor.toggle_hidden({id});
            viewport()->update();
            return;
        case RowPart::Row:
            pressed_ = id;
            press_at_ = event->position().toPoint();
            panel_.click_row(id, event->modifiers(), 1);
            viewport()->update();
            return;
    }
}

void LayerList::mouseDoubleClickEvent(QMouseEvent* event) {
    const std::optional<LayersPanel::Hit> at = hit(event->position().toPoint());
    if (!at || event->button() != Qt::LeftButton || at->part != RowPart::Row) return mousePressEvent(event);
    pressed_.reset();
    panel_.click_row(panel_.rows_[at->row].id, event->modifiers(), 2);
}

void LayerList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (at - press_at_).manhattanLength() >= QApplication::startDragDistance()) {
        const NodeId id = *pressed_;
        pressed_.reset();
        start_drag(id);
        return;
    }
    const std::optional<LayersPanel::Hit> over = hit(at);
    if (over)
        set_hovered(panel_.rows_[over->row].id);
    else if (panel_.editor_->hovered &&
             std::any_of(panel_.rows_.begin(), panel_.rows_.end(),
                         [&](const LayerRow& row) { return row.id == *panel_.editor_->hovered; }))
        set_hovered(std::nullopt);
}

void LayerList::mouseReleaseEvent(QMouseEvent* event) {
    pressed_.reset();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LayerList::leaveEvent(QEvent* event) {
    const auto& hovered = panel_.editor_->hovered;
    if (hovered && std::any_of(panel_.rows_.begin(), panel_.rows_.end(),
                               [&](const LayerRow& row) { return row.id == *hovered; }))
        set_hovered(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

void LayerList::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<LayersPanel::Hit> at = hit(event->pos());
    if (!at) return;
    const NodeId id = panel_.rows_[at->row].id;
    Editor& editor = *panel_.editor_;
    // The menu acts on the selection: a row outside it becomes the selection first.
    if (!selected(editor, id)) editor.select({id});
    auto* menu = new QMenu(this);
    menu->setObjectName("layer-row-menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<LayersPanel> panel(&panel_);
    menu->addAction(QStringLiteral("Rename"), menu, [panel, id] {
        if (panel) panel->start_rename(id);
    });
    menu->addSeparator();
    QWidget* target = panel_.focus_ ? panel_.focus_.data() : this;
    menus::layer_menu(menu, editor, target);
    menus::move_to_page_menu(menu, panel_.editor_);
    menu->popup(event->globalPos());
}

void LayerList::start_drag(NodeId id) {
    const DraggedLayer payload = panel_.payload_of(id);
    auto* drag = new QDrag(this);
    drag->setMimeData(payload.to_mime());
    const QPixmap preview = drag_preview(QString::fromStdString(payload.label), devicePixelRatioF());
    drag->setPixmap(preview);
    drag->setHotSpot(QPoint(kit::MEDIUM_SHADOW_MARGIN - 8, kit::MEDIUM_SHADOW_MARGIN - 8));
    drag->exec(Qt::MoveAction);
    panel_.clear_indicator();
}

void LayerList::dragEnterEvent(QDragEnterEvent* event) {
    const std::optional<DraggedLayer> payload = DraggedLayer::from_mime(event->mimeData());
    if (!payload || !panel_.accepts(*payload)) return event->ignore();
    drag_over_ = true;
    event->acceptProposedAction();
}

void LayerList::dragMoveEvent(QDragMoveEvent* event) {
    const std::optional<DraggedLayer> payload = DraggedLayer::from_mime(event->mimeData());
    if (!payload || !panel_.accepts(*payload)) {
        panel_.clear_indicator();
        return event->ignore();
    }
    drag_over_ = true;
    const QPoint at = event->position().toPoint();
    const std::optional<LayersPanel::Hit> over = hit(at);
    if (!over) {
        panel_.clear_indicator();
        event->acceptProposedAction();
        return;
    }
    panel_.drag_over(over->row, double(at.y() - row_rect(over->row).top()), *payload);
    event->acceptProposedAction();
}

void LayerList::dragLeaveEvent(QDragLeaveEvent*) {
    drag_over_ = false;
    panel_.clear_indicator();
}

void LayerList::dropEvent(QDropEvent* event) {
    drag_over_ = false;
    const std::optional<DraggedLayer> payload = DraggedLayer::from_mime(event->mimeData());
    if (!payload || !panel_.accepts(*payload)) {
        panel_.clear_indicator();
        return event->ignore();
    }
    const std::optional<LayersPanel::Hit> over = hit(event->position().toPoint());
    if (!over) {
        panel_.clear_indicator();
        return event->ignore();
    }
    panel_.drop(*payload, panel_.rows_[over->row].id);
    event->acceptProposedAction();
}

bool LayerList::eventFilter(QObject* watched, QEvent* event) {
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

bool LayerList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<LayersPanel::Hit> at = hit(help->pos());
        if (at && (at->part == RowPart::Lock || at->part == RowPart::Eye)) {
            const design_core::Node* node = panel_.editor_->document.get(panel_.rows_[at->row].id);
            QString tip;
            if (node != nullptr && at->part == RowPart::Lock) tip = node->locked ? "Unlock" : "Lock";
            if (node != nullptr && at->part == RowPart::Eye) tip = node->hidden ? "Show" : "Hide";
            QToolTip::showText(help->globalPos(), tip, viewport(), part_rect(at->row, at->part));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace olvik::layers
