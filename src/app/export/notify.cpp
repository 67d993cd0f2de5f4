#include "app/export/notify.h"

#include "app/workspace/reach.h"

namespace olvik::exports {

void notify(const QPointer<workspace::Window>& window, NoticeKind, std::string text) {
    if (workspace::window_unavailable(window.data())) return;
    window->push_notice(std::move(text));
}

}  // namespace olvik::exports
