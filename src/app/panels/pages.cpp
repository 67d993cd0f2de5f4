/*
 * Mirrors the document's page names into a plain text list, once at construction and again on each
 * change the editor reports.
 */
#include "app/panels/pages.h"

namespace olvik::panels {

PagesPanel::PagesPanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* parent)
    : ListView("pages-panel", "Pages", parent), editor_(std::move(editor)), focus_(std::move(focus)) {
    subscription_ = editor_->subscribe([this](EditorEvent event) {
        if (event == EditorEvent::Changed) sync();
    });
    sync();
}

void PagesPanel::sync() {
    std::vector<std::string> names;
    QStringList lines;
    for (const design_core::Page& page : editor_->document.pages()) {
        names.push_back(page.name);
        lines << QString::fromStdString(page.name);
    }
    // Built in the same pass as the lines, so index i means the same page in both.
    names_ = std::move(names);
    set_lines(std::move(lines));
}

}  // namespace olvik::panels
