#pragma once
// The assets panel of one editor: the design's components, images and fonts, read again whenever the
// editor reports a change of the document or of its loaded resources.
//
// FIXME: a stand-in of the panel: the components are painted as plain text; images, fonts, inserting and
// renaming are not built.

#include "app/editor/editor.h"
#include "app/panels/list_view.h"

namespace olvik::panels {

class AssetsPanel : public ListView {
  public:
    explicit AssetsPanel(EditorHandle editor, QWidget* parent = nullptr);

    void sync();

  private:
    EditorHandle editor_;
    Subscription subscription_;
};

}  // namespace olvik::panels
