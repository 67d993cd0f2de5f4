#include "app/panels/rename_editor.h"

#include <QKeyEvent>

namespace olvik::panels {

RenameEditor::RenameEditor(QWidget* parent, const QString& id, const QFont& font, const QString& text,
                           std::function<void()> ended)
    : QLineEdit(parent), ended_(std::move(ended)) {
    setObjectName(id);
    setFrame(false);
    setFont(font);
    setText(text);
}

void RenameEditor::open() {
    show();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

std::string RenameEditor::finish() {
    finished_ = true;
    const std::string typed = text().toStdString();
    hide();
    deleteLater();
    return typed;
}

void RenameEditor::end() {
    if (!finished_ && ended_) ended_();
}

void RenameEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return end();
    QLineEdit::keyPressEvent(event);
}

void RenameEditor::focusOutEvent(QFocusEvent* event) {
    end();
    QLineEdit::focusOutEvent(event);
}

}  // namespace olvik::panels
