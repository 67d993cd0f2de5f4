#include "app/onboarding/unlock.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace olvik::onboarding {

namespace {

// A dialog that Escape does not close.
class KeyDialog final : public QDialog {
  public:
    using QDialog::QDialog;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) return;
        QDialog::keyPressEvent(event);
    }
};

}  // namespace

void Unlock::ask(QWidget* window, std::string name, std::shared_ptr<const std::vector<std::uint8_t>> sealed,
                 keys::Keyring* keyring, UnlockAttempt::Done answered) {
    auto* dialog = new KeyDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setWindowTitle(QString::fromStdString("\u201c" + name + "\u201d is locked"));
    dialog->setFixedWidth(420);
    auto* column = new QVBoxLayout(dialog);
    column->setSpacing(12);
    column->addWidget(
        new QLabel(QStringLiteral("It was saved with a different key. Enter that key to open it.")));
    auto* key = new QLineEdit;
    key->setEchoMode(QLineEdit::Password);
    key->setPlaceholderText(QStringLiteral("Key"));
    column->addWidget(key);
    // 2. Offered only while no document key is set up, ticked at first.
    QCheckBox* remember = nullptr;
    if (keyring == nullptr || !keyring->has_key()) {
        remember = new QCheckBox(QStringLiteral("Use this as my key and save it in my keyring"));
        remember->setObjectName(QStringLiteral("remember-key"));
        remember->setChecked(true);
        column->addWidget(remember);
    }
    auto* error = new QLabel;
    error->setStyleSheet(QStringLiteral("font-size: 12px; color: #dc2626"));
    error->hide();
    column->addWidget(error);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("unlock-cancel"));
    auto* open = new QPushButton(QStringLiteral("Unlock"));
    open->setObjectName(QStringLiteral("unlock-open"));
    open->setDefault(true);
    footer->addWidget(cancel);
    footer->addWidget(open);
    column->addLayout(footer);

    QPointer<KeyDialog> view(dialog);
    auto attempt = UnlockAttempt::make(
        std::move(name), std::move(sealed), keyring,
        [view, answered = std::move(answered)](std::optional<UnlockAttempt::Answer> answer) {
            if (view) view->close();
            answered(std::move(answer));
        });
    // Shows the attempt's state; polled while an attempt runs, since its result arrives on its own.
    auto refresh = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> again = refresh;
    *refresh = [view, attempt = std::weak_ptr<UnlockAttempt>(attempt), error, open, again] {
        auto shown = attempt.lock();
        if (!view || !shown) return;
        open->setEnabled(!shown->busy());
        open->setText(shown->busy() ? QStringLiteral("Unlocking\u2026") : QStringLiteral("Unlock"));
        if (shown->error() && !shown->busy()) {
            error->setText(QString::fromStdString(*shown->error()));
            error->show();
        }
        if (shown->busy())
            QTimer::singleShot(50, view, [again] {
                if (auto next = again.lock()) (*next)();
            });
    };
    auto submit = [attempt, key, remember, refresh] {
        const QByteArray typed = key->text().toUtf8();
        if (attempt->submit(std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())),
                            remember != nullptr && remember->isChecked()))
            (*refresh)();
    };
    QObject::connect(open, &QPushButton::clicked, dialog, submit);
    QObject::connect(key, &QLineEdit::returnPressed, dialog, submit);
    QObject::connect(key, &QLineEdit::textChanged, dialog, [error] { error->hide(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [attempt] { attempt->cancel(); });
    // The attempt lives as long as the dialog's buttons; a dialog closed without an answer drops it, and
    // the opener sees its channel closed.
    dialog->open();
    key->setFocus();
}

}  // namespace olvik::onboarding
