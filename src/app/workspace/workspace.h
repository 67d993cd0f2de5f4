#pragma once
// The view of one open design inside a document tab: for now only its canvas, which takes the focus.
// FIXME: the panels, the inspector, autosave and the workspace's actions are not built.

#include <QWidget>

#include "app/editor/editor.h"

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::canvas {
class CanvasView;
}

namespace olvik::workspace {

class Workspace : public QWidget {
  public:
    Workspace(EditorHandle editor, kit::WindowRoot* window, QWidget* parent = nullptr);

    const EditorHandle& editor() const { return editor_; }
    // The design canvas; the shell focuses it when the tab comes to the front.
    canvas::CanvasView* canvas() const { return canvas_; }

  private:
    EditorHandle editor_;
    canvas::CanvasView* canvas_;
};

}  // namespace olvik::workspace
