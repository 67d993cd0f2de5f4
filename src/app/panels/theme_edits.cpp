#include "app/panels/theme_edits.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolTip>

#include "app/controls/frames.h"
#include "app/editor/edits.h"
#include "app/panels/theme_panel.h"
#include "app/panels/theme_rows.h"

namespace olvik::theme_panel {

namespace {

bool taken(const std::vector<Token>& tokens, std::string_view name) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const Token& token) { return token.name == name; });
}

const Token* find_token(const std::vector<Token>& tokens, std::string_view name) {
    for (const Token& token : tokens)
        if (token.name == name) return &token;
    return nullptr;
}

// The keys that confirm an edit: Return or Enter, alone or with the secondary modifier.
bool confirms(const QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    return held == Qt::NoModifier || held == Qt::ControlModifier;
}

void retire(const QPointer<controls::FieldFrame>& frame) {
    if (!frame) return;
    frame->hide();
    frame->deleteLater();
}

}  // namespace

std::string typed_name(std::string_view text) {
    if (text.starts_with("--")) return std::string(text);
    return "--" + std::string(text);
}

std::string free_name(const std::vector<Token>& tokens, std::string_view base, bool with_base) {
    if (with_base && !taken(tokens, base)) return std::string(base);
    for (std::size_t n = 2;; ++n) {
        std::string candidate = std::string(base) + "-" + std::to_string(n);
        if (!taken(tokens, candidate)) return candidate;
    }
}

// ---- The inline edit ----

std::optional<Editing> ThemePanel::take_edit() {
    std::optional<Editing> edit = std::move(editing_);
    editing_.reset();
    if (edit && edit->input) edit->input->removeEventFilter(this);
    return edit;
}

void ThemePanel::start_edit(std::string name, bool is_value) {
    // The edit in progress is committed first; a rename of the very token follows it to its new name.
    if (std::optional<Editing> old = take_edit()) {
        const std::string text = old->input ? old->input->text().trimmed().toStdString() : std::string();
        const std::optional<std::string> renamed = commit(old->name, old->is_value, text);
        if (renamed && old->name == name) name = *renamed;
        retire(old->frame);
    }
    const std::vector<Token> current = tokens();
    const Token* token = find_token(current, name);
    if (token == nullptr) {
        render();
        return;
    }
    // The input in the focused field frame, watched for Enter and the loss of focus.
    auto* frame = controls::field_frame(true, false, list_);
    frame->setObjectName("token-edit-field");
    frame->setFixedHeight(field_height);
    frame->row()->setContentsMargins(6, 0, 6, 0);
    auto* input = new QLineEdit(frame);
    input->setObjectName("token-edit");
    input->setFrame(false);
    input->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = input->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    input->setPalette(clear);
    QFont font = input->font();
    font.setPixelSize(13);
    input->setFont(font);
    input->setText(QString::fromStdString(is_value ? token->value : token->name));
    frame->row()->addWidget(input, 1);
    input->installEventFilter(this);
    // Typing again withdraws a refusal.
    connect(input, &QLineEdit::textEdited, frame, [frame, input] {
        if (!frame->invalid()) return;
        frame->set_invalid(false);
        frame->setToolTip({});
        input->setToolTip({});
        input->setAccessibleDescription({});
        QToolTip::hideText();
    });
    // Stored and shown in its row, scrolled into view.
    editing_ = Editing{name, is_value, frame, input};
    render();
    frame->show();
    if (TokenRow* row = list_->row(name)) scroll_->ensureWidgetVisible(row, 0, 4);
    input->setFocus(Qt::OtherFocusReason);
    input->selectAll();
}

void ThemePanel::end_edit(QLineEdit* input, EndedBy how) {
    // Only the edit in progress ends: an older input may report its loss of focus late.
    if (!editing_ || editing_->input != input) return;
    const std::string text = input->text().trimmed().toStdString();
    // A name another token has is refused in place: the edit stays open, ringed, saying why.
    if (!editing_->is_value && !text.empty()) {
        const std::string renamed = typed_name(text);
        if (renamed != editing_->name && find_token(tokens(), renamed) != nullptr)
            return refuse(*editing_, "A token named " + renamed + " already exists.");
    }
    std::optional<Editing> edit = take_edit();
    (void)commit(edit->name, edit->is_value, text);
    // Enter hands the keyboard to the panel; a loss of focus leaves it where it went.
    if (how == EndedBy::Enter) setFocus(Qt::OtherFocusReason);
    retire(edit->frame);
    render();
}

void ThemePanel::refuse(const Editing& edit, const std::string& reason) {
    const QString text = QString::fromStdString(reason);
    if (edit.frame) {
        edit.frame->set_invalid(true);
        edit.frame->setToolTip(text);
    }
    if (!edit.input) return;
    edit.input->setToolTip(text);
    edit.input->setAccessibleDescription(text);
    if (edit.input->hasFocus())
        QToolTip::showText(edit.input->mapToGlobal(QPoint(0, edit.input->height())), text, edit.input);
}

bool ThemePanel::eventFilter(QObject* watched, QEvent* event) {
    auto* input = qobject_cast<QLineEdit*>(watched);
    if (input == nullptr || !editing_ || editing_->input != input) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Return with the secondary modifier is the input's, not an action's.
            if (confirms(static_cast<QKeyEvent&>(*event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (confirms(static_cast<QKeyEvent&>(*event))) {
                end_edit(input, EndedBy::Enter);
                return true;
            }
            break;
        case QEvent::FocusOut:
            // The input's own context menu takes the focus for a while only.
            if (static_cast<QFocusEvent&>(*event).reason() != Qt::PopupFocusReason) end_edit(input, EndedBy::FocusLost);
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<std::string> ThemePanel::commit(const std::string& name, bool is_value, const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (is_value) {
        set_value(name, text);
        return std::nullopt;
    }
    std::string renamed = typed_name(text);
    if (renamed == name) return std::nullopt;
    if (!edit(theme_changes::rename_token(name, renamed))) return std::nullopt;
    selected_ = renamed;
    return renamed;
}

// ---- Token actions ----

void ThemePanel::set_value(const std::string& name, const std::string& value) {
    (void)edit(theme_changes::set_token(name, value));
}

void ThemePanel::add_token(TokenKind kind) {
    const KindInfo& kind_info = info(kind);
    const std::string name = free_name(tokens(), std::string(kind_info.prefix) + "new", true);
    if (!edit(theme_changes::set_token(name, std::string(kind_info.default_value)))) return;
    selected_ = name;
    start_edit(name, false);
}

void ThemePanel::duplicate(const std::string& name) {
    const std::vector<Token> current = tokens();
    const Token* token = find_token(current, name);
    if (token == nullptr) return;
    const std::string copy = free_name(current, name, false);
    if (!edit(theme_changes::set_token(copy, token->value))) return;
    selected_ = copy;
    start_edit(copy, false);
}

void ThemePanel::remove(const std::string& name) { (void)edit(theme_changes::remove_token(name)); }

void ThemePanel::select_users(const std::string& name) {
    const auto found = usage_.find(name);
    editor_->select(found == usage_.end() ? std::vector<design_core::NodeId>{} : found->second);
}

}  // namespace olvik::theme_panel
