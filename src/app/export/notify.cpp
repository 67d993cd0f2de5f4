#include "app/export/notify.h"

#include "app/workspace/reach.h"

namespace olvik::exports {

void notify(const QPointer<workspace::Window>& window, NoticeKind kind, std::string text) {
    if (workspace::window_unavailable(window.data())) return;
    window->push_notice(kind, std::move(text));
}

}  // namespace olvik::exports
