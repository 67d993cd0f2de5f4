#pragma once
// The inspector of one editor: the right-hand "Design" panel. Its header's hide button
// ("hide-inspector") calls `hide_inspector`, which the workspace gives it.
//
// FIXME: a stand-in of the panel: it names the selected layers; the sections and their fields are not
// built.

#include <functional>

#include <QPointer>
#include <QWidget>

#include "app/editor/editor.h"

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::inspector {

class Inspector : public QWidget {
  public:
    // `focus`: where the keyboard focus goes back to (the canvas); `window`: the window it shows in.
    Inspector(EditorHandle editor, QPointer<QWidget> focus, std::function<void()> hide_inspector,
              kit::WindowRoot* window, QWidget* parent = nullptr);
    ~Inspector() override;

    // What the body says: the selected layers' names, or "No selection".
    QString summary() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    EditorHandle editor_;
    QPointer<QWidget> focus_;
    std::function<void()> hide_inspector_;
    QPointer<kit::WindowRoot> window_;
    Subscription subscription_;
};

}  // namespace olvik::inspector
