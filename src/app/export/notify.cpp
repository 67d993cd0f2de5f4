/*
 * Passes a notice to the window toolkit, after a check that drops it for unavailable windows.
 */
#include "app/export/notify.h"

#include "app/async/task_target.h"

namespace olvik::exports {

void notify(const QPointer<kit::WindowRoot>& window, NoticeKind kind, std::string text) {
    if (async::window_unavailable(window.data())) return;
    kit::notify(window.data(), {kind, std::move(text)});
}

}  // namespace olvik::exports
