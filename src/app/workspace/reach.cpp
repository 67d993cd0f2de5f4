#include "app/workspace/reach.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace olvik::workspace {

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

async::Reach reach_of(const EditorHandle& editor, QWidget* window) {
    return [weak = WeakEditor(editor), window = QPointer<QWidget>(window),
            windowed = window != nullptr]() -> std::optional<async::Unreachable> {
        const bool released = weak.expired();
        if (auto why = app_unavailable()) return async::Unreachable{*why, released};
        if (released || (windowed && window.isNull())) return async::Unreachable{"window not found", released};
        return std::nullopt;
    };
}

}  // namespace olvik::workspace
