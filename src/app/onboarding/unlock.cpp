/*
 * Builds the unlock dialog and connects it to an UnlockAttempt that does the work. Enter or the
 * accent button copies the field into a wiping buffer and hands it to the attempt, whose change
 * notices come back through redraw(). The attempt's single answer, given on success or on cancel,
 * closes the dialog and goes out through the channel that ask() returned. If the view is destroyed
 * first, the attempt's callback and the sender in it go too, which closes that channel.
 */
#include "app/onboarding/unlock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/controls/check_box.h"
#include "app/controls/frames.h"
#include "app/controls/push_button.h"
#include "app/keys/keyring.h"
#include "app/onboarding/key_setup.h"

namespace olvik::onboarding {

async::OneshotReceiver<Unlock::Answer> Unlock::ask(std::string name,
                                                   std::shared_ptr<const std::vector<std::uint8_t>> sealed,
                                                   kit::WindowRoot& root, keys::Keyring* keyring) {
    auto [sender, receiver] = async::oneshot<Answer>();
    // Built before `name` is moved into the view below. For the name Logo the title reads “Logo”
    // is locked.
    const std::string title = "\u201c" + name + "\u201d is locked";
    auto* view = new Unlock(std::move(name), std::move(sealed), keyring, std::move(sender));
    kit::DialogOptions options;
    options.id = QStringLiteral("unlock");
    options.title = title;
    options.width = 420;
    options.background = kit::DialogBackground::Window;
    options.close_button = false;
    options.close_on_outside_click = false;
    options.close_on_escape = false;
    // The handle is kept in the view because the answer callback closes the dialog through it.
    view->dialog_ = kit::open_dialog(root, std::move(options), view);
    view->key_input_->setFocus(Qt::OtherFocusReason);
    return std::move(receiver);
}

Unlock::Unlock(std::string name, std::shared_ptr<const std::vector<std::uint8_t>> sealed,
               keys::Keyring* keyring, async::OneshotSender<Answer> done) {
    setObjectName("unlock-view");
    // Offered only while no document key is set up, ticked at first.
    if (keyring == nullptr || !keyring->has_key()) remember_ = true;

    // std::function needs a copyable callable, so the sender sits behind a shared pointer that
    // copies of the callback share. Exchanging it for nullopt lets it send at most once.
    auto sender = std::make_shared<std::optional<async::OneshotSender<Answer>>>(std::move(done));
    QPointer<Unlock> self(this);
    attempt_ =
        UnlockAttempt::make(std::move(name), std::move(sealed), keyring, [self, sender](Answer answer) {
            if (self) self->dialog_.close();
            // A receiver gone meanwhile releases the answer, whose key material wipes itself.
            if (auto held = std::exchange(*sender, std::nullopt)) std::move(*held).send(std::move(answer));
        });
    attempt_->listen([this] { redraw(); });

    // Set before the children are made: `small` below is derived from this font, changing just its
    // size from 14 to 12.
    QFont base = font();
    base.setPixelSize(14);
    setFont(base);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        new kit::TextBlock(QStringLiteral("It was saved with a different key. Enter that key to open it.")));

    key_input_ = new QLineEdit;
    key_input_->setObjectName("unlock-key");
    key_input_->setEchoMode(QLineEdit::Password);
    key_input_->setPlaceholderText(QStringLiteral("Key"));
    key_input_->installEventFilter(this);
    // textEdited fires for typing but not for setText(), so emptying the field in the destructor
    // does not call the attempt.
    QObject::connect(key_input_, &QLineEdit::textEdited, this, [this] { attempt_->clear_error(); });
    column->addWidget(text_field(key_input_));

    // Tests whether the option is offered, not whether it is ticked: unticking stores false and
    // leaves the optional filled.
    if (remember_) {
        remember_box_ =
            new controls::CheckBox("remember-key", "Use this as my key and save it in my keyring", true);
        remember_box_->on_change([this](bool checked) {
            remember_ = checked;
            remember_box_->set_checked(checked);
        });
        column->addWidget(remember_box_);
    }

    error_text_ = new kit::TextBlock(QString());
    error_text_->setObjectName("unlock-error");
    QFont small = font();
    small.setPixelSize(12);
    error_text_->setFont(small);
    // Hidden, the message takes no room in the column until redraw() has an error to show.
    error_text_->hide();
    column->addWidget(error_text_);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch();
    auto* cancel_button = new controls::PushButton("unlock-cancel", QStringLiteral("Cancel"));
    cancel_button->on_click([this] { cancel(); });
    open_ = new controls::PushButton("unlock-open", QStringLiteral("Unlock"));
    open_->set_style(controls::ButtonStyle::Accent).on_click([this] { submit(); });
    footer->addWidget(cancel_button, 0, Qt::AlignVCenter);
    footer->addWidget(open_, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    apply_theme();
    // A click on the view's buttons or between them leaves the focus in the field, not on the dialog.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(key_input_);
}

Unlock::~Unlock() {
    // The attempt's later changes no longer reach this view.
    attempt_->listen({});
    // The field still exists here, since QWidget's destructor deletes the children after this
    // body.
    key_input_->setText(QString());
}

void Unlock::submit() {
    // The buffer lasts for this call; the attempt makes its own copies. An empty field gets as far
    // as the attempt, which refuses it without a message.
    design_file::SecretBytes key = field_text(key_input_);
    attempt_->submit(key.text(), remember_.value_or(false));
}

void Unlock::cancel() {
    attempt_->cancel();
}

void Unlock::redraw() {
    const bool busy = attempt_->busy();
    open_->set_label(busy ? QStringLiteral("Unlocking\u2026") : QStringLiteral("Unlock"));
    open_->set_disabled(busy);
    const std::optional<std::string>& error = attempt_->error();
    // Without an error the old text stays in the block, which is merely hidden.
    if (error) error_text_->set_text(QString::fromStdString(*error));
    error_text_->setVisible(error.has_value());
    // Showing or hiding the message changes the height the view needs, so the panel is told to lay
    // itself out again.
    if (dialog_.panel() != nullptr) dialog_.panel()->updateGeometry();
}

void Unlock::apply_theme() {
    show_as_error(error_text_);
}

void Unlock::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        apply_theme();
    QWidget::changeEvent(event);
}

bool Unlock::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested before the cast, as other events are not QKeyEvents. Returning true
    // keeps Enter from reaching the line edit as well.
    if (watched == key_input_ && event->type() == QEvent::KeyPress &&
        is_enter(static_cast<QKeyEvent*>(event))) {
        submit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace olvik::onboarding
