#include "app/panels/layers_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "app/async/clock.h"
#include "app/controls/underlay.h"
#include "app/look/icons.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/menus/layer_menu.h"
#include "app/panels/rename_editor.h"
#include "design-core/ops/insert.h"

namespace olvik::layers {

namespace {

bool has_children(const design_core::Node& node) {
    const auto* children = node.content.child_ids();
    return children != nullptr && !children->empty();
}

bool is_container(const design_core::Node& node) {
    return node.content.child_ids() != nullptr;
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
    auto* field = new panels::RenameEditor(list_->viewport(), "layer-rename", LayerList::name_font(font()), name,
                                           [this] { end_rename(); });
    renaming_ = id;
    rename_field_ = field;
    const auto index =
        std::find_if(rows_.begin(), rows_.end(), [&](const LayerRow& row) { return row.id == id; });
    if (index != rows_.end()) {
        const std::size_t i = static_cast<std::size_t>(index - rows_.begin());
        list_->scroll_to(i);
        field->setGeometry(list_->rename_rect(i));
    }
    field->open();
    list_->viewport()->update();
}

void LayersPanel::end_rename() {
    if (!renaming_ || !rename_field_) return;
    const NodeId id = *renaming_;
    // Cleared first: the loss of focus that follows cannot end the rename a second time.
    renaming_.reset();
    const std::string text = rename_field_->finish();
    rename_field_.clear();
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

bool LayersPanel::is_selected(NodeId id) const {
    const std::vector<NodeId>& selection = editor_->selection;
    return std::find(selection.begin(), selection.end(), id) != selection.end();
}

DraggedLayer LayersPanel::payload_of(NodeId id) const {
    const design_core::Node* node = editor_->document.get(id);
    const panels::DraggedRow row =
        panels::DraggedRow::of(editor_, id.value, node != nullptr ? node->display_name() : std::string());
    return DraggedLayer{row.label, id, row.editor, row.process};
}

bool LayersPanel::accepts(const DraggedLayer& payload) const {
    return panels::from_editor(payload.editor, payload.process, editor_);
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
        is_selected(payload.id) ? editor.selection : std::vector<NodeId>{payload.id};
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

}  // namespace olvik::layers
