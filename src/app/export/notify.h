#pragma once
// The push of a command's outcome into the window it came from, which may have gone away meanwhile.

#include <string>

#include <QPointer>

#include "app/kit/window_root.h"
#include "app/kit/window_side.h"

namespace olvik::exports {

// Shows `text` in `window`; nothing when the window is gone or the program is quitting or released.
void notify(const QPointer<kit::WindowRoot>& window, NoticeKind kind, std::string text);

}  // namespace olvik::exports
