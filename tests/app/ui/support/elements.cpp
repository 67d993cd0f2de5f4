/*
 * Finds widgets by object name among the windows on show. visible_windows() sorts the windows
 * front first, and both the lookup and the id listing walk down from them, skipping hidden widgets
 * and nested windows. A failed lookup uses the listing to build its message.
 */
#include "elements.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <set>

namespace olvik::ui_test {

namespace {

void collect_ids(const QWidget* widget, std::set<std::string>& ids) {
    // A hidden widget hides its children, so the whole branch can be skipped.
    if (!widget->isVisible()) return;
    // Qt gives some of its internal widgets names with this prefix. They are left out of the
    // listing, though a lookup can still find them.
    if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_")) {
        ids.insert(widget->objectName().toStdString());
    }
    for (const QObject* child : widget->children()) {
        if (const auto* child_widget = qobject_cast<const QWidget*>(child);
            child_widget && !child_widget->isWindow()) {
            collect_ids(child_widget, ids);
        }
    }
}

// Searches depth first, so where an id occurs twice in a window the parent or the earlier child
// wins.
QWidget* find_in(QWidget* widget, const QString& id) {
    if (!widget->isVisible()) return nullptr;
    if (widget->objectName() == id) return widget;
    for (QObject* child : widget->children()) {
        auto* child_widget = qobject_cast<QWidget*>(child);
        if (child_widget == nullptr || child_widget->isWindow()) continue;
        if (QWidget* found = find_in(child_widget, id)) return found;
    }
    return nullptr;
}

// A lower rank is nearer the front; the active popup comes before other open popups.
int front_rank(const QWidget* window) {
    if (window == QApplication::activePopupWidget()) return 0;
    if (window->windowType() == Qt::Popup) return 1;
    if (window == QApplication::activeModalWidget()) return 2;
    if (window->isModal()) return 3;
    return 4;
}

}  // namespace

std::vector<QWidget*> visible_windows() {
    std::vector<QWidget*> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) windows.push_back(top);
    }
    // The sort has to be stable to keep windows of equal rank in the order Qt lists them.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QWidget* a, const QWidget* b) { return front_rank(a) < front_rank(b); });
    return windows;
}

Result<QWidget*> element(std::string_view id) {
    const QString wanted = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
    // An empty id would match the first widget without a name.
    if (!wanted.isEmpty()) {
        for (QWidget* window : visible_windows()) {
            if (QWidget* found = find_in(window, wanted)) return found;
        }
    }
    std::string message = "no element \"" + std::string(id) + "\"; ids:";
    const std::vector<std::string> ids = element_ids();
    for (std::size_t i = 0; i < ids.size(); ++i) message += (i == 0 ? " " : ", ") + ids[i];
    if (ids.empty()) message += " none";
    return design_core::err(message);
}

std::vector<std::string> element_ids() {
    std::set<std::string> ids;
    for (QWidget* window : visible_windows()) collect_ids(window, ids);
    return {ids.begin(), ids.end()};
}

QString plain_label(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // A doubled mark gives one "&" and a single one is dropped: "Save && &Quit" becomes
            // "Save & Quit".
            if (i + 1 < text.size() && text[i + 1] == '&') {
                plain += '&';
                ++i;
            }
            continue;
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace olvik::ui_test
