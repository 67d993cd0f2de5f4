/*
 * Draws the rows of the layers panel and turns pointer, menu and drag events on them into calls on
 * the panel and the editor. The rows belong to the panel and are read by index; the node behind a
 * row is looked up by id and may be missing until the rows are rebuilt. Painting, hit tests and
 * tooltips take their rectangles from the same functions, so a button is clicked where it is
 * drawn. Those rectangles depend on selection, hover and the node's flags, so they are computed on
 * demand.
 */
#include "app/panels/layer_list.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <charconv>

#include "app/async/clock.h"
#include "app/look/theme.h"
#include "app/menus/layer_menu.h"
#include "app/look/palette.h"
#include "app/panels/layers_panel.h"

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
// The row's fixed parts beside the indent: the left padding, chevron, icon and their gaps; at the right the
// agent's mark, the lock and eye buttons and their gaps.
constexpr int lead = 8 + chevron_width + gap + icon_size + gap;
// Comes to 60 pixels, as `lead` comes to 44. deepest_indent() takes both off the row's width, so a
// part added to a row has to be counted here as well.
constexpr int trail = gap + dot_size + gap + button_size + button_gap + button_size + 4;
// A name keeps room for this many average characters however deep its row.
constexpr int readable_chars = 8;
// Names longer than this are cut before they are measured: eliding a name of megabytes costs its width.
constexpr qsizetype name_prefix = 256;

enum class ComponentKind : std::uint8_t { None, Main, Instance };

// The order decides for a node that carries both attributes: it counts as a main component.
ComponentKind component_kind(const design_core::Node& node) {
    if (node.attr("data-component")) return ComponentKind::Main;
    if (node.attr("data-instance")) return ComponentKind::Instance;
    return ComponentKind::None;
}

kit::Hsla component_colour(const kit::Theme& theme) {
    return theme.mode == kit::Mode::Dark ? kit::hsla(270, 75, 72) : kit::hsla(270, 60, 50);
}

}  // namespace

// The first match wins: component, then node kind, then, for frames, the layout's display.
// `children` matters just for a node without a parent.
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
    // A parentless frame with children gets the frame icon whatever its display; without children
    // it is judged by its layout like the others.
    if (!node.parent && children) return "icons/frame.svg";
    // Before there is a layout, or when it has no entry for this node, the plain square stands in.
    const design_core::Computed* computed = editor.layout ? editor.layout->computed(node.id) : nullptr;
    if (computed == nullptr) return "icons/square.svg";
    using D = design_core::Display;
    using F = design_core::FlexDirection;
    const D display = computed->display;
    if (display == D::Grid || display == D::InlineGrid) return "icons/layout-grid.svg";
    if (display == D::Flex || display == D::InlineFlex) {
        const F direction = computed->flex_direction;
        // The icon follows the main axis and ignores reversal: row-reverse still shows columns,
        // column-reverse rows.
        return direction == F::Row || direction == F::RowReverse ? "icons/columns-3.svg" : "icons/rows-3.svg";
    }
    return "icons/square.svg";
}

LayerList::LayerList(LayersPanel& panel)
    : RowList(&panel, "layers", Metrics{row_height, list_top, list_bottom, outer_inset}, true), panel_(panel) {}

std::size_t LayerList::row_count() const {
    return panel_.rows_.size();
}

// The ids are built from the node and not from the row's index, so a layer keeps its id when rows
// move.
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

// deepest_indent() measures with this font and paint_row() draws with it; if the two differed, the
// room kept for a name would be wrong.
QFont LayerList::name_font(const QFont& base) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    return font;
}

// A locked layer keeps its lock in view; an unlocked one shows it while selected or hovered.
// `index` must be a valid row. A row whose node is gone shows no button.
bool LayerList::shows_lock(std::size_t index) const {
    const Editor& editor = *panel_.editor_;
    const NodeId id = panel_.rows_[index].id;
    const design_core::Node* node = editor.document.get(id);
    return node != nullptr && (panel_.is_selected(id) || node->locked || editor.hovered == id);
}

bool LayerList::shows_eye(std::size_t index) const {
    const Editor& editor = *panel_.editor_;
    const NodeId id = panel_.rows_[index].id;
    const design_core::Node* node = editor.document.get(id);
    return node != nullptr && (panel_.is_selected(id) || node->hidden || editor.hovered == id);
}

// The comparison is strict, so the mark is gone as soon as a touch is exactly `touch_life` old.
bool LayerList::shows_agent_mark(std::size_t index) const {
    const Editor& editor = *panel_.editor_;
    const auto found = editor.agent.touched.find(panel_.rows_[index].id);
    return found != editor.agent.touched.end() && editor.now() - found->second < AgentActivity::touch_life;
}

// A null rectangle means that the button isn't shown, and callers test for that. The chevron's
// rectangle is returned for childless rows too, since the kind icon is placed from it.
QRect LayerList::part_rect(std::size_t index, RowPart part) const {
    const QRect box = row_rect(index);
    const LayerRow& row = panel_.rows_[index];
    switch (part) {
        case RowPart::Row:
            return box;
        case RowPart::Chevron:
            return QRect(box.left() + indent_of(row.depth) + 8, box.top(), chevron_width, box.height());
        case RowPart::Lock:
        case RowPart::Eye: {
            // QRect::right() is the last pixel inside, hence the + 1. For a row with left 4 and
            // width 240, `right` is 240 and the eye starts at 220.
            int right = box.right() + 1 - 4;
            const bool eye = shows_eye(index);
            const QRect eye_box(right - button_size, box.top() + (box.height() - button_size) / 2,
                                button_size, button_size);
            if (part == RowPart::Eye) return eye ? eye_box : QRect();
            // The lock moves left only for an eye that shows. In the same row it starts at 198
            // beside an eye, and at 220 when a locked, visible layer is neither selected nor
            // hovered.
            if (eye) right -= button_size + button_gap;
            if (!shows_lock(index)) return QRect();
            return QRect(right - button_size, box.top() + (box.height() - button_size) / 2, button_size,
                         button_size);
        }
    }
    return box;
}

// The number of indent steps that still leave a name its readable width. With a row 240 wide and
// characters averaging 7 pixels, 240 - 44 - 60 - 56 leaves 80, so 5 steps of 14 fit. A panel too
// narrow for one step gives 0. Row 0 stands for the width of the others.
int LayerList::deepest_indent() const {
    const int room = row_rect(0).width() - lead - trail -
                     readable_chars * QFontMetrics(name_font(font())).averageCharWidth();
    return std::max(0, room / indent);
}

// With a deepest indent of 5, depth 3 gives 42 pixels, while depths 5 and 9 both give 70.
int LayerList::indent_of(std::size_t depth) const {
    return int(std::min<std::size_t>(depth, std::size_t(deepest_indent()))) * indent;
}

// True for rows drawn further left than their depth asks; these get a level number and a tooltip
// with their path.
bool LayerList::indent_capped(std::size_t depth) const {
    return depth > std::size_t(deepest_indent());
}

// Runs from the icon to the leftmost button shown, less the agent's mark. In a top-level row with
// left 4 and width 240 and both buttons, it spans 48 to 194, or to 184 with the mark. The width
// stops at 0 when nothing is left.
QRect LayerList::name_rect(std::size_t index) const {
    const QRect box = row_rect(index);
    const int left = box.left() + indent_of(panel_.rows_[index].depth) + lead;
    int right = box.right() + 1 - 4;
    for (RowPart part : {RowPart::Eye, RowPart::Lock}) {
        const QRect button = part_rect(index, part);
        if (!button.isNull()) right = std::min(right, button.left() - gap);
    }
    if (shows_agent_mark(index)) right -= dot_size + gap;
    return QRect(left, box.top(), std::max(0, right - left), box.height());
}

// The names come in the order ancestors() gives, with the row's own node last. A link no longer in
// the document is left out.
QString LayerList::path_of(std::size_t index) const {
    const design_core::Document& document = panel_.editor_->document;
    const NodeId id = panel_.rows_[index].id;
    QStringList names;
    std::vector<NodeId> chain = document.ancestors(id);
    chain.push_back(id);
    for (NodeId link : chain) {
        const design_core::Node* node = document.get(link);
        if (node != nullptr) names << QString::fromStdString(node->display_name()).left(name_prefix);
    }
    return names.join(" › ");
}

// Takes off both buttons whether they show or not, so hovering doesn't change the field's width.
// The field is at least 40 wide, even if that runs under the buttons.
QRect LayerList::rename_rect(std::size_t index) const {
    const QRect box = row_rect(index);
    const int left = box.left() + indent_of(panel_.rows_[index].depth) + lead;
    return QRect(left - 2, box.top() + 4, std::max(40, box.right() - 4 - 2 * button_size - left),
                 box.height() - 8);
}

// The buttons and the chevron lie inside the row, so they are tested before it. A hidden button's
// null rectangle contains no point, and a childless row's chevron counts as the row.
std::optional<LayerList::Hit> LayerList::hit(QPoint at) const {
    const std::optional<std::size_t> index = row_at(at);
    if (!index) return std::nullopt;
    for (RowPart part : {RowPart::Eye, RowPart::Lock}) {
        if (part_rect(*index, part).contains(at)) return Hit{*index, part};
    }
    if (panel_.rows_[*index].has_children && part_rect(*index, RowPart::Chevron).contains(at))
        return Hit{*index, RowPart::Chevron};
    return Hit{*index, RowPart::Row};
}

// ---- Accessibility: the rows in view, keyed by their node ----

int LayerList::entry_count() const {
    return int(in_view().second);
}

std::string LayerList::entry_key(int index) const {
    // `index` counts from the first row in view, not from the first row of the panel. The key is
    // the id's number in decimal, which entry() parses back.
    return std::to_string(panel_.rows_[in_view().first + std::size_t(index)].id.value);
}

std::optional<panels::PaintedList::Entry> LayerList::entry(const std::string& key) const {
    NodeId id;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id.value);
    // The whole key has to be a number: "12x" parses as 12 but stops before the end, so it is
    // refused.
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    const auto& rows = panel_.rows_;
    // Searches all the rows and not just those in view, as the list may have scrolled since the
    // key was given out.
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const LayerRow& row) { return row.id == id; });
    if (found == rows.end()) return std::nullopt;
    const design_core::Node* node = panel_.editor_->document.get(id);
    // A row that outlived its node still gets an entry, with an empty name.
    return Entry{node != nullptr ? QString::fromStdString(node->display_name()).left(name_prefix) : QString(),
                 part_id(RowPart::Row, id), row_rect(std::size_t(found - rows.begin())), QAccessible::ListItem,
                 true, panel_.is_selected(id)};
}

// ---- Painting ----

void LayerList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // A drag that ended elsewhere leaves no indicator behind.
    if (panel_.drop_target_ && !dragging_over()) panel_.drop_target_.reset();
    const auto [first, count] = in_view();
    for (std::size_t i = first; i < first + count; ++i) paint_row(painter, i);
    // A mark in view lapses 1.6 s after its touch; the list paints again then.
    const Editor& editor = *panel_.editor_;
    // Finds the mark in view that lapses first: with 900 ms and 300 ms left, it is 300.
    std::optional<Duration> next;
    for (std::size_t i = first; i < first + count; ++i) {
        if (!shows_agent_mark(i)) continue;
        const Duration left =
            editor.agent.touched.at(panel_.rows_[i].id) + AgentActivity::touch_life - editor.now();
        next = next ? std::min(*next, left) : left;
    }
    // One timer is pending at a time, however often the list paints. When it fires it clears the
    // flag and repaints, and that paint arms the next timer if marks remain.
    if (next && !mark_repaint_) {
        mark_repaint_ = true;
        // Rounding up and adding 1 ms makes the repaint come after the lapse: 300.4 ms waits 302.
        // Rounded down, it could come while the mark still shows.
        const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*next) + std::chrono::milliseconds(1);
        async::clock().after(delay, this, [this] {
            mark_repaint_ = false;
            viewport()->update();
        });
    }
}

// Paints from back to front: the row's fill, the drop mark, chevron and icon, buttons and agent
// mark, then the name.
void LayerList::paint_row(QPainter& painter, std::size_t index) {
    const Editor& editor = *panel_.editor_;
    const LayerRow& row = panel_.rows_[index];
    const design_core::Node* node = editor.document.get(row.id);
    // A node gone since the rows were built draws nothing until the next rebuild.
    if (node == nullptr) return;
    const kit::Theme& theme = kit::theme();
    const bool is_selected = panel_.is_selected(row.id);
    const bool hovered = editor.hovered == row.id;
    const ComponentKind component = component_kind(*node);
    const QRect box = row_rect(index);

    // Selection wins over hover, so a selected row looks the same under the pointer.
    if (is_selected) {
        const palette::AppPalette* app = palette::app_palette();
        fill_entry(painter, box, kit::qcolor(app != nullptr ? app->highlight : theme.secondary_active));
    } else if (hovered) {
        fill_entry(painter, box, kit::qcolor(theme.sidebar_accent));
    }
    // A drop target without a position draws no mark.
    if (panel_.drop_target_ && panel_.drop_target_->id == row.id && panel_.drop_target_->position) {
        switch (*panel_.drop_target_->position) {
            case DropPosition::Above:
                paint_mark(painter, box, Mark::Top);
                break;
            case DropPosition::Below:
                paint_mark(painter, box, Mark::Bottom);
                break;
            case DropPosition::Into:
                paint_mark(painter, box, Mark::Outline);
                break;
        }
    }

    // The chevron, and before it, when the row is deeper than the indent goes, its level drawn faintly.
    const QRect chevron = part_rect(index, RowPart::Chevron);
    if (indent_capped(row.depth)) {
        QFont small = font();
        small.setPixelSize(9);
        painter.setFont(small);
        QColor faint = kit::qcolor(theme.muted_foreground);
        faint.setAlphaF(0.6F);
        painter.setPen(faint);
        painter.drawText(QRect(box.left() + 1, box.top(), chevron.left() - box.left() - 1, box.height()),
                         Qt::AlignVCenter | Qt::AlignRight, QString::number(row.depth));
    }
    if (row.has_children)
        draw_icon(painter,
                  panel_.expanded_.contains(row.id) ? "icons/chevron-down.svg" : "icons/chevron-right.svg",
                  chevron, kit::qcolor(theme.muted_foreground), 12);
    // The kind icon.
    const kit::Hsla icon_colour = is_selected                        ? theme.sidebar_foreground
                                  : component != ComponentKind::None ? component_colour(theme)
                                                                     : theme.muted_foreground;
    // Chevron and icon use up the 44 pixels of `lead`, which is where name_rect() begins; a change
    // to one needs the other.
    const QRect icon(chevron.right() + 1 + gap, box.top(), icon_size, box.height());
    draw_icon(painter, kind_icon(editor, *node, row.has_children), icon, kit::qcolor(icon_colour), icon_size);

    // The trailing buttons, then the agent mark before them.
    int right = box.right() + 1 - 4;
    const bool locked = node->locked;
    const bool hidden = node->hidden;
    for (RowPart part : {RowPart::Eye, RowPart::Lock}) {
        const QRect button = part_rect(index, part);
        if (button.isNull()) continue;
        // Narrows `right` just as name_rect() does, so the agent's mark lands in the gap left for
        // it. In the 240-pixel row with both buttons, the dot spans 188 to 194 and the name ends
        // at 184.
        right = std::min(right, button.left() - gap);
        const char* path = part == RowPart::Eye ? (hidden ? "icons/eye-off.svg" : "icons/eye.svg")
                                                : (locked ? "icons/lock.svg" : "icons/lock-open.svg");
        draw_icon(painter, path, button, kit::qcolor(theme.muted_foreground), 14);
    }
    if (shows_agent_mark(index)) {
        const QRect dot(right - dot_size, box.top() + (box.height() - dot_size) / 2, dot_size, dot_size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(theme.success));
        painter.drawEllipse(dot);
    }

    // The name, unless it is being renamed.
    if (panel_.renaming_ == row.id) return;
    kit::Hsla name_colour = hidden ? theme.muted_foreground : theme.sidebar_foreground;
    // Overrides the muted colour of a hidden layer too: an unselected hidden component keeps the
    // component colour, and its crossed-out eye tells that it is hidden.
    if (!is_selected && component != ComponentKind::None) name_colour = component_colour(theme);
    painter.setFont(name_font(font()));
    painter.setPen(kit::qcolor(name_colour));
    const QRect name = name_rect(index);
    QString text = QString::fromStdString(node->display_name()).left(name_prefix);
    // A name may hold line breaks, and the row has one line.
    text.replace('\n', ' ');
    // The text is elided with the painter's own metrics, so the font has to be set before this.
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, name.width()));
}

std::optional<panels::PaintedList::Tip> LayerList::tip_at(QPoint at) const {
    const std::optional<Hit> over = hit(at);
    if (!over) return std::nullopt;
    // A row deeper than the indent goes tells where it stands.
    if (over->part == RowPart::Row && indent_capped(panel_.rows_[over->row].depth))
        return Tip{path_of(over->row), name_rect(over->row)};
    if (over->part != RowPart::Lock && over->part != RowPart::Eye) return std::nullopt;
    const design_core::Node* node = panel_.editor_->document.get(panel_.rows_[over->row].id);
    QString tip;
    // The tip names what a click will do, not the present state.
    if (node != nullptr && over->part == RowPart::Lock) tip = node->locked ? "Unlock" : "Lock";
    if (node != nullptr && over->part == RowPart::Eye) tip = node->hidden ? "Show" : "Hide";
    return Tip{tip, part_rect(over->row, over->part)};
}

// ---- Pointer ----

void LayerList::set_hovered(std::optional<NodeId> id) {
    Editor& editor = *panel_.editor_;
    // Moving the pointer within a row ends here, without notifying the editor each time.
    if (editor.hovered == id) return;
    // Leaving a row clears the hover only while it still names that row's node.
    Editor::Update update(editor);
    editor.hovered = id;
    editor.notify();
    viewport()->update();
}

void LayerList::mousePressEvent(QMouseEvent* event) {
    const std::optional<Hit> at = hit(event->position().toPoint());
    if (!at || event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    // The id is copied out first, because the calls below may change the rows and leave the index
    // pointing at another layer.
    const NodeId id = panel_.rows_[at->row].id;
    Editor& editor = *panel_.editor_;
    switch (at->part) {
        case RowPart::Chevron:
            panel_.toggle_expanded(id);
            return;
        case RowPart::Lock:
            // Lock and eye act on this row's layer alone, even when it is part of a larger
            // selection. Neither they nor the chevron arm a drag.
            editor.toggle_locked({id});
            viewport()->update();
            return;
        case RowPart::Eye:
            editor.toggle_hidden({id});
            viewport()->update();
            return;
        case RowPart::Row:
            // The drag is armed with the node's id, so it still names this layer if the click
            // changes the rows.
            arm_drag(event->position().toPoint(), id.value);
            panel_.click_row(id, event->modifiers(), 1);
            viewport()->update();
            return;
    }
}

void LayerList::mouseDoubleClickEvent(QMouseEvent* event) {
    const std::optional<Hit> at = hit(event->position().toPoint());
    // Qt sends a double click in place of the second press. Handing it on as a press makes two
    // quick clicks on an eye toggle it twice.
    if (!at || event->button() != Qt::LeftButton || at->part != RowPart::Row) return mousePressEvent(event);
    // Keeps a small move after the double click from starting a drag.
    disarm_drag();
    panel_.click_row(panel_.rows_[at->row].id, event->modifiers(), 2);
}

void LayerList::mouseMoveEvent(QMouseEvent* event) {
    if (drag_if_moved(event)) return;
    // Off the rows, the hover is cleared only if it names a node of this list. The editor's hover
    // is shared, and one set elsewhere for a node without a row here must stay.
    const std::optional<Hit> over = hit(event->position().toPoint());
    if (over)
        set_hovered(panel_.rows_[over->row].id);
    else if (panel_.editor_->hovered &&
             std::any_of(panel_.rows_.begin(), panel_.rows_.end(),
                         [&](const LayerRow& row) { return row.id == *panel_.editor_->hovered; }))
        set_hovered(std::nullopt);
}

// Applies the same test as mouseMoveEvent(), for a pointer that leaves the list without first
// crossing an empty part of it.
void LayerList::leaveEvent(QEvent* event) {
    const auto& hovered = panel_.editor_->hovered;
    if (hovered && std::any_of(panel_.rows_.begin(), panel_.rows_.end(),
                               [&](const LayerRow& row) { return row.id == *hovered; }))
        set_hovered(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

void LayerList::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<Hit> at = hit(event->pos());
    if (!at) return;
    // Taken before select(), after which the row index may no longer fit.
    const NodeId id = panel_.rows_[at->row].id;
    Editor& editor = *panel_.editor_;
    // The menu acts on the selection: a row outside it becomes the selection first.
    if (!panel_.is_selected(id)) editor.select({id});
    auto* menu = new QMenu(this);
    menu->setObjectName("layer-row-menu");
    // popup() returns at once, so the menu has to live on the heap and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu stays open after this function returns, so its action checks that the panel still
    // exists.
    QPointer<LayersPanel> panel(&panel_);
    menu->addAction(QStringLiteral("Rename"), menu, [panel, id] {
        if (panel) panel->start_rename(id);
    });
    menu->addSeparator();
    // The list itself stands in when the panel's focus widget is unset or already destroyed.
    QWidget* target = panel_.focus_ ? panel_.focus_.data() : this;
    menus::layer_menu(menu, editor, target);
    menus::move_to_page_menu(menu, panel_.editor_);
    menu->popup(event->globalPos());
}

// ---- Drag and drop ----

void LayerList::start_drag(std::uint64_t key) {
    // `key` is the node id given to arm_drag() on the press.
    const DraggedLayer payload = panel_.payload_of(NodeId{key});
    run_drag(payload.to_mime(), QString::fromStdString(payload.label));
}

// Data that isn't a dragged layer is refused here; whether a layer is welcome is the panel's
// decision.
bool LayerList::takes(const QMimeData* data) const {
    const std::optional<DraggedLayer> payload = DraggedLayer::from_mime(data);
    return payload && panel_.accepts(*payload);
}

void LayerList::drag_over_row(std::size_t row, double offset, const QMimeData* data) {
    // The payload is decoded again for each event, so nothing about the drag is kept in the list.
    if (const std::optional<DraggedLayer> payload = DraggedLayer::from_mime(data))
        panel_.drag_over(row, offset, *payload);
}

void LayerList::drop_on_row(std::size_t row, const QMimeData* data) {
    // The row index is turned into a node id here, before the panel's drop() can change the rows.
    if (const std::optional<DraggedLayer> payload = DraggedLayer::from_mime(data))
        panel_.drop(*payload, panel_.rows_[row].id);
}

void LayerList::clear_mark() {
    panel_.clear_indicator();
}

}  // namespace olvik::layers
