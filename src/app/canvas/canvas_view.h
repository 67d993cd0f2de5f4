#pragma once
// The canvas view of one editor, as far as its effect images need it: a frame paints the current page
// through the painter, which records a request for every effect image it misses, and then hands the
// requests to the canvas's effect task, one task per editor at a time.
//
// FIXME: the rest of the canvas (the page background, overlays, pointer and keyboard input, the frame's
// statistics and upkeep of retired images and shader results) is not built; a frame paints into the scene
// it is given, and `update` asks for nothing more than a repaint of the widget.

#include <QWidget>

#include "app/editor/editor.h"
#include "app/paint/scene.h"

namespace olvik::canvas {

class CanvasView : public QWidget {
  public:
    explicit CanvasView(EditorHandle editor, QWidget* parent = nullptr);

    const EditorHandle& editor() const { return editor_; }

    // One frame into `scene`: the layout brought up to date, every root of the current page painted at the
    // editor's camera over the view's size, then `render_effects` for the window that shows the view.
    void paint_frame(paint::Scene& scene);

    // Takes the effect requests that painting recorded, unless the editor's effect task runs, and starts
    // the task for them: each request is rendered at its quality and closed, the editor is notified after
    // each and at the end, and the frame after the end takes what piled up meanwhile. The task holds the
    // editor, the window and this view weakly; nothing starts when nothing is pending.
    void render_effects(QWidget* window);

  private:
    EditorHandle editor_;
};

}  // namespace olvik::canvas
