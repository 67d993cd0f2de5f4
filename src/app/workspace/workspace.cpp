#include "app/workspace/workspace.h"

#include <QVBoxLayout>

#include "app/canvas/canvas_view.h"
#include "app/kit/window_root.h"

namespace olvik::workspace {

Workspace::Workspace(EditorHandle editor, kit::WindowRoot* window, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)), canvas_(new canvas::CanvasView(editor_, this)) {
    setObjectName("workspace");
    editor_->window = window;
    canvas_->setObjectName("canvas");
    canvas_->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas_);
}

}  // namespace olvik::workspace
