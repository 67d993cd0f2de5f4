/*
 * Fills a plain text list with the display names of the document's component nodes, once at
 * construction and again on each change or resource event. Ids that no longer resolve to a node
 * are skipped.
 */
#include "app/panels/assets.h"

namespace olvik::panels {

AssetsPanel::AssetsPanel(EditorHandle editor, QWidget* parent)
    : ListView("assets-panel", "Components", parent), editor_(std::move(editor)) {
    subscription_ = editor_->subscribe([this](EditorEvent event) {
        if (event == EditorEvent::Changed || event == EditorEvent::ResourcesLoaded) sync();
    });
    sync();
}

void AssetsPanel::sync() {
    QStringList lines;
    for (design_core::NodeId id : editor_->document.component_nodes()) {
        if (const design_core::Node* node = editor_->document.get(id)) lines << QString::fromStdString(node->display_name());
    }
    set_lines(std::move(lines));
}

}  // namespace olvik::panels
