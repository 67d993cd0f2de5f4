#pragma once
// Window decorations of the program's own: on desktops that leave them to the program (client-side
// decorations, `kit::window_system`), the caption buttons (minimise, maximise or restore, close) at the
// top right of every window and 6 px edges to resize by. UI thread only.

#include <QWidget>

#include "app/kit/window_system.h"

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::chrome {

// Registers the caption buttons (and, client-side, the resize edges) as an overlay of every window root
// made from now on; a second call replaces the first. Called once at start-up, before any window opens.
void init();

// The caption buttons of one window, drawn over everything at its top right: "window-minimize",
// "window-maximize" (the restore icon while maximised) and "window-close", as far as they are shown.
// Nothing with server-side decorations.
class CaptionButtons final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 40;
    static constexpr int kButton = 24;

    explicit CaptionButtons(kit::WindowRoot& root);
    // Places the row at the window's top right again and repaints its icons.
    void refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    kit::WindowRoot* root_;
};

// The width of the caption-button row for `controls`: 8 + 24·n + 12·(n − 1) + 6 px, n the buttons shown
// (close, and minimise and maximise where offered); 0 with server-side decorations.
int caption_width(kit::Decorations decorations, const kit::Controls& controls);
// Gives `space` (an empty item of the top bar) the width of the caption buttons of its window, so that
// nothing else lies under them.
void caption_buttons(QWidget* space);

}  // namespace olvik::chrome
