#include "app/panels/layers.h"

namespace olvik::panels {

using design_core::NodeId;

LayersPanel::LayersPanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* parent)
    : ListView("layers-panel", "Layers", parent), editor_(std::move(editor)), focus_(std::move(focus)) {
    subscription_ = editor_->subscribe([this](EditorEvent event) {
        if (event == EditorEvent::SelectionChanged) pending_reveal = true;
    });
    for (NodeId root : editor_->document.roots()) expanded_.insert(root);
    rebuild();
}

LayersPanel::BuildKey LayersPanel::current_key() const {
    return BuildKey{editor_->reset_count, editor_->document.structure_revision()};
}

void LayersPanel::rebuild() {
    const design_core::Document& document = editor_->document;
    rows_.clear();
    QStringList lines;
    // Depth first, children only under expanded rows; an explicit stack keeps deep trees off the call stack.
    std::vector<Row> stack;
    for (auto it = document.roots().rbegin(); it != document.roots().rend(); ++it) stack.push_back({*it, 0});
    while (!stack.empty()) {
        Row row = stack.back();
        stack.pop_back();
        const design_core::Node* node = document.get(row.id);
        if (node == nullptr) continue;
        rows_.push_back(row);
        lines << QString(row.depth * 2, ' ') + QString::fromStdString(node->display_name());
        if (!expanded_.contains(row.id)) continue;
        const auto children = document.children(row.id);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, row.depth + 1});
    }
    last_build = current_key();
    ++builds_;
    set_lines(std::move(lines));
}

void LayersPanel::reveal_selection() {
    for (NodeId id : editor_->selection) {
        for (NodeId ancestor : editor_->document.ancestors(id)) expanded_.insert(ancestor);
    }
    rebuild();
}

}  // namespace olvik::panels
