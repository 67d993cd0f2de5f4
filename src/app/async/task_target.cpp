/*
 * Decides whether a task that has waited can still touch its design. Both functions ask about the
 * application object first, so a quitting or destroyed application is reported ahead of a lost
 * window. The closure from `reach_of` owns neither editor nor window and keeps neither alive.
 */
#include "app/async/task_target.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace olvik::async {

namespace {

std::optional<std::string> app_unavailable() {
    if (QCoreApplication::instance() == nullptr) return "app was released";
    if (QCoreApplication::closingDown()) return "app is quitting";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> window_unavailable(const QWidget* window) {
    if (auto why = app_unavailable()) return why;
    if (window == nullptr) return "window not found";
    return std::nullopt;
}

Reach reach_of(const std::shared_ptr<Editor>& editor, QWidget* window) {
    // `windowed` is captured apart because an empty QPointer alone cannot tell a destroyed window
    // from none given at the start.
    return [weak = std::weak_ptr<Editor>(editor), window = QPointer<QWidget>(window),
            windowed = window != nullptr]() -> std::optional<Unreachable> {
        const bool released = weak.expired();
        if (auto why = app_unavailable()) return Unreachable{*why, released};
        if (released || (windowed && window.isNull())) return Unreachable{"window not found", released};
        return std::nullopt;
    };
}

}  // namespace olvik::async
