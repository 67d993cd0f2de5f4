#pragma once
// The pages panel of one editor: the document's pages, read again whenever the editor reports a change.
//
// FIXME: a stand-in of the panel: the page names are painted as plain text; adding, renaming, reordering
// and switching pages are not built.

#include <string>
#include <vector>

#include <QPointer>

#include "app/editor/editor.h"
#include "app/panels/list_view.h"

namespace olvik::panels {

class PagesPanel : public ListView {
  public:
    // `focus`: where the keyboard focus goes back to (the canvas).
    PagesPanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* parent = nullptr);

    // Reads the page list.
    void sync();
    const std::vector<std::string>& names() const { return names_; }

  private:
    EditorHandle editor_;
    QPointer<QWidget> focus_;
    std::vector<std::string> names_;
    Subscription subscription_;
};

}  // namespace olvik::panels
