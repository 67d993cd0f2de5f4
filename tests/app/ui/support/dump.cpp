/*
 * Turns live widgets into JSON by walking down from a widget: dump() writes one node and
 * add_children() calls it again for the children. Text and property values pass through small
 * converters that pick a JSON form by type. Keys keep the order in which they are written, so
 * dumps of the same state read alike. Hidden widgets are included and marked as not visible.
 */
#include "dump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include "elements.h"

namespace olvik::ui_test {

namespace {

using nlohmann::ordered_json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The first matching class decides. An empty optional means the widget has no notion of text, so
// the "text" key is left out, while an empty line edit still gives an empty string.
std::optional<QString> text_of(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return plain_label(button->text());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return line->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return rich->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
    // Testing for the abstract base takes in QDoubleSpinBox and the date editors as well as
    // QSpinBox.
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return spin->text();
    // A menu is a window itself, so it has to be tested before the window title below.
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) return plain_label(menu->title());
    if (widget->isWindow()) return widget->windowTitle();
    return std::nullopt;
}

// Booleans and numbers keep their JSON type. A type not listed goes through QVariant's string
// conversion, which gives an empty string where none exists.
ordered_json value_of(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
            return value.toLongLong();
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toULongLong();
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QStringList: {
            ordered_json list = ordered_json::array();
            for (const QString& item : value.toStringList()) list.push_back(utf8(item));
            return list;
        }
        default:
            return utf8(value.toString());
    }
}

void add_children(const QWidget* widget, ordered_json& children) {
    for (const QObject* child : widget->children()) {
        const auto* child_widget = qobject_cast<const QWidget*>(child);
        // A dialog can be the child of another widget, but it is a window of its own and would
        // appear twice in dump_windows() if it were followed here.
        if (child_widget != nullptr && !child_widget->isWindow()) children.push_back(dump(child_widget));
    }
}

}  // namespace

ordered_json dump(const QWidget* widget) {
    ordered_json node;
    node["id"] = utf8(widget->objectName());
    node["class"] = widget->metaObject()->className();
    // A window gives its place on the screen; any other widget gives its place inside its window,
    // so moving the window leaves the children's numbers unchanged.
    const QRect box = widget->isWindow()
                          ? QRect(widget->geometry())
                          : QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    node["geometry"] = {box.x(), box.y(), box.width(), box.height()};
    node["visible"] = widget->isVisible();
    node["enabled"] = widget->isEnabled();
    node["focus"] = widget->hasFocus();
    if (std::optional<QString> text = text_of(widget)) node["text"] = utf8(*text);
    // The "checked" key is missing for a plain push button, which differs from being unchecked.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && button->isCheckable()) {
        node["checked"] = button->isChecked();
    }
    ordered_json marked = ordered_json::object();
    for (const QByteArray& name : widget->dynamicPropertyNames()) {
        if (name.startsWith("_q_")) continue;
        marked[name.toStdString()] = value_of(widget->property(name.constData()));
    }
    if (!marked.empty()) node["props"] = std::move(marked);
    ordered_json children = ordered_json::array();
    add_children(widget, children);
    if (!children.empty()) node["children"] = std::move(children);
    return node;
}

ordered_json dump_windows() {
    ordered_json windows = ordered_json::array();
    for (QWidget* window : visible_windows()) windows.push_back(dump(window));
    return windows;
}

ordered_json dump_clipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ordered_json clip;
    clip["text"] = utf8(QGuiApplication::clipboard()->text());
    ordered_json formats = ordered_json::array();
    // The clipboard may offer no data object; the "formats" list is then written empty rather than
    // left out.
    if (data != nullptr) {
        for (const QString& format : data->formats()) formats.push_back(utf8(format));
    }
    clip["formats"] = std::move(formats);
    return clip;
}

}  // namespace olvik::ui_test
