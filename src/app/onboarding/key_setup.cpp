/*
 * Shows the form in which a person types, generates or copies a key, and stores the accepted key
 * in the keyring. The open and embedded calls both go through make, which gives the view the
 * sending half of a one-shot channel and the caller the receiving half. Button clicks and Enter
 * lead to submit, which checks the fields, may ask before replacing a key, and passes on to store;
 * store and cancel end in answer, which sends true or false at most once. The clipboard part
 * stands apart, with one timer shared by all views.
 */
#include "app/onboarding/key_setup.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <sodium.h>

#include <array>

#include "app/async/clock.h"
#include "app/controls/check_box.h"
#include "app/controls/frames.h"
#include "app/controls/push_button.h"
#include "app/keys/installed.h"
#include "app/keys/keyring.h"
#include "app/kit/window_lookup.h"
#include "app/look/theme.h"
#include "design-file/passphrase.h"
#include "design-file/secret.h"

namespace olvik::onboarding {

namespace {

using design_file::SecretBytes;

constexpr std::string_view kKeyringText =
    "Everything you save is encrypted with this key before it reaches the disk. It's kept in your keyring, "
    "so "
    "you won't need to type it here again.";
constexpr std::string_view kChangeText =
    "New saves use the new key. Open designs sealed with your old key move to the new key when you next save "
    "them. Files you open later with the old key keep it, so keep a copy of your old key.";
constexpr std::string_view kReminderText =
    "Without the key, your .olvik files can't be opened by anyone, including you. Keep a copy in your "
    "password "
    "manager.";

// The length is passed along because a string_view need not end in a zero byte.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont sized(QFont font, int pixels, int weight = QFont::Normal) {
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The tinted box around the reminder.
class ReminderBox final : public QWidget {
  public:
    explicit ReminderBox(QString text) {
        setObjectName("key-reminder");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        auto* block = new kit::TextBlock(std::move(text));
        block->setFont(sized(font(), 12));
        column->addWidget(block);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(kit::theme().group_box));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// ---- The copied key on the clipboard ----

// What the clear timer knows of the copied text: a keyed hash under a key of its own, never the text.
struct CopiedMark {
    // Filled with fresh random bytes for each copy, so a digest means nothing without the key
    // beside it and equal texts get different digests.
    std::array<unsigned char, crypto_generichash_KEYBYTES> key{};
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
};

// Digests can be compared only when both were made with the same mark's key; the digest stored in
// the mark is not read here.
std::array<unsigned char, crypto_generichash_BYTES> mark_of(std::span<const std::uint8_t> text,
                                                            const CopiedMark& mark) {
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), text.data(), text.size(), mark.key.data(),
                       mark.key.size());
    return digest;
}

// The one clear timer of the process, whichever view did the copying; 0 stands for none pending.
async::TimerId pending_clear = 0;

// Puts `text` on the clipboard as plain text, marked as a secret for clipboard histories, and clears the
// clipboard after kCopiedKeyLife when it still holds that text.
void copy_secret(const SecretBytes& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), QByteArray(reinterpret_cast<const char*>(text.data()),
                                                           static_cast<qsizetype>(text.size())));
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of the data object here, so it is not deleted in this
    // function.
    clipboard->setMimeData(data);

    auto mark = std::make_shared<CopiedMark>();
    randombytes_buf(mark->key.data(), mark->key.size());
    mark->digest = mark_of(text.bytes(), *mark);
    // Only the newest copy may have a timer. If the same key were copied twice, the first timer's
    // mark would still match the text and clear the clipboard before the second copy had had its
    // full time.
    async::clock().cancel(pending_clear);
    pending_clear = async::clock().after(kCopiedKeyLife, clipboard, [clipboard, mark] {
        pending_clear = 0;
        const QMimeData* held = clipboard->mimeData();
        // By now the clipboard may hold something else, or nothing with text in it, and that is
        // left alone.
        if (held == nullptr || !held->hasText()) return;
        QByteArray bytes = held->text().toUtf8();
        const auto digest = mark_of(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size())),
                                    *mark);
        // Wiped before the comparison, so that this copy of the clipboard's text goes whether or
        // not it matches.
        design_file::wipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
        // A result of 0 means equal. Both digests were made under the same mark, so equality means
        // the copied text is still there, and anything copied since is kept.
        if (sodium_memcmp(digest.data(), mark->digest.data(), digest.size()) == 0) clipboard->clear();
    });
}

}  // namespace

// The SetUp case leaves the switch for the return below it, which also covers a value outside the
// enum. The embedded flag changes only the cancel label of that case; Save and Change ignore it.
KeySetupTexts key_setup_texts(KeySetupMode mode, bool embedded) {
    switch (mode) {
        case KeySetupMode::Save:
            return {"Set a key to save", kKeyringText, "Cancel", "Save to Keyring"};
        case KeySetupMode::Change:
            return {"Change your key", kChangeText, "Cancel", "Change Key"};
        case KeySetupMode::SetUp:
            break;
    }
    return {"Lock your designs with a key", kKeyringText, embedded ? "Skip for Now" : "Not Now",
            "Save to Keyring"};
}

SecretBytes field_text(const QLineEdit* input) {
    // The UTF-8 copy made on the way is wiped too.
    QByteArray utf8 = input->text().toUtf8();
    SecretBytes text(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    design_file::wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return text;
}

// Control and the keypad flag are masked out before the test, so Ctrl+Return and the Enter of the
// number pad both count, while Shift+Return leaves Shift standing and does not.
bool is_enter(const QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier);
    return others == Qt::NoModifier;
}

void show_as_error(QWidget* text) {
    // Starts from the widget's own palette, so that only the text colour changes and the other
    // roles stay as they are.
    QPalette colours = text->palette();
    colours.setColor(QPalette::WindowText, kit::qcolor(kit::theme().danger));
    text->setPalette(colours);
}

controls::FieldFrame* text_field(QLineEdit* input, QWidget* parent) { return controls::text_field(input, parent); }

// ---- KeySetup ----

KeySetup::Made KeySetup::make(KeySetupMode mode, bool embedded, kit::WindowRoot& root, keys::Keyring* keyring,
                              std::shared_ptr<WindowSide> side) {
    auto [sender, receiver] = async::oneshot<bool>();
    auto* view = new KeySetup(mode, embedded, root, keyring, std::move(side), std::move(sender));
    return Made{view, std::move(receiver)};
}

// Opens the form as a dialog with the close button, Escape and outside clicks turned off, which
// leaves the form's own buttons to end it and so to send the answer the caller waits for.
async::OneshotReceiver<bool> KeySetup::open(KeySetupMode mode, kit::WindowRoot& root, keys::Keyring* keyring,
                                            std::shared_ptr<WindowSide> side) {
    Made made = make(mode, false, root, keyring, std::move(side));
    kit::DialogOptions options;
    options.id = QStringLiteral("key-setup");
    options.title = std::string(key_setup_texts(mode, false).title);
    options.width = 460;
    options.background = kit::DialogBackground::Window;
    options.close_button = false;
    options.close_on_outside_click = false;
    options.close_on_escape = false;
    // The handle exists only after the view has been built, so code that runs during construction
    // finds dialog_ without a panel; set_error tests for that.
    made.view->dialog_ = kit::open_dialog(root, std::move(options), made.view);
    // Done after the dialog is opened, once the field is part of a window that can give it the
    // focus.
    made.view->key_input_->setFocus(Qt::OtherFocusReason);
    return std::move(made.answer);
}

async::OneshotReceiver<bool> KeySetup::open(KeySetupMode mode, kit::WindowRoot& window) {
    return open(mode, window, keys::installed_keyring(), kit::window_side_of(&window));
}

// Maps a plain number to a mode: 1 is Save, 2 is Change, and 0 or anything else is SetUp.
async::OneshotReceiver<bool> KeySetup::open(int mode, kit::WindowRoot& window) {
    const KeySetupMode chosen = mode == 1   ? KeySetupMode::Save
                                : mode == 2 ? KeySetupMode::Change
                                            : KeySetupMode::SetUp;
    return open(chosen, window);
}

KeySetup::Made KeySetup::embedded(kit::WindowRoot& window) {
    return embedded(window, keys::installed_keyring(), kit::window_side_of(&window));
}

KeySetup::Made KeySetup::embedded(kit::WindowRoot& root, keys::Keyring* keyring,
                                  std::shared_ptr<WindowSide> side) {
    Made made = make(KeySetupMode::SetUp, true, root, keyring, std::move(side));
    // The caller places the view later, so the focus cannot be set here; showEvent does it the
    // first time the view appears.
    made.view->focus_on_show_ = true;
    return made;
}

KeySetup::KeySetup(KeySetupMode mode, bool embedded, kit::WindowRoot& root, keys::Keyring* keyring,
                   std::shared_ptr<WindowSide> side, async::OneshotSender<bool> done)
    : mode_(mode),
      embedded_(embedded),
      root_(&root),
      keyring_(keyring),
      side_(std::move(side)),
      done_(std::move(done)) {
    setObjectName("key-setup-view");
    // build creates key_input_, so it has to run before the focus proxy is set to that field.
    build();
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(key_input_);
}

KeySetup::~KeySetup() {
    // The line edits' text cannot be wiped; emptying them at least drops it (and their undo history).
    key_input_->setText(QString());
    confirm_input_->setText(QString());
}

void KeySetup::build() {
    setFont(sized(font(), 14));
    const KeySetupTexts texts = key_setup_texts(mode_, embedded_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* explanation = new kit::TextBlock(qtext(texts.explanation));
    explanation->setObjectName("key-explanation");
    column->addWidget(explanation);
    column->addWidget(new ReminderBox(qtext(kReminderText)));

    auto make_input = [this](const char* id, const char* placeholder) {
        auto* input = new QLineEdit;
        input->setObjectName(id);
        input->setEchoMode(QLineEdit::Password);
        input->setPlaceholderText(QString::fromUtf8(placeholder));
        input->installEventFilter(this);
        // textEdited fires for the person's typing and not for setText, so an old error goes as
        // soon as a field is edited, while code that fills the fields has to clear it itself, as
        // generate does.
        QObject::connect(input, &QLineEdit::textEdited, this, [this] { set_error(std::nullopt); });
        return input;
    };
    auto label = [this](const char* text) {
        auto* shown = new kit::TextBlock(QString::fromUtf8(text));
        shown->setFont(sized(font(), 12, QFont::Medium));
        return shown;
    };
    key_input_ = make_input("key-input", "At least 12 characters");
    confirm_input_ = make_input("confirm-input", "Type it again");

    auto* group = new QVBoxLayout;
    group->setSpacing(6);
    group->addWidget(label("Key"));
    group->addWidget(text_field(key_input_));
    group->addSpacing(4);
    group->addWidget(label("Confirm key"));
    group->addWidget(text_field(confirm_input_));
    auto* tools = new QHBoxLayout;
    tools->setSpacing(4);
    // Takes the handler as a member pointer, so the three small buttons share one set-up; the
    // button is returned because the reveal button's label changes later.
    auto tool = [&](const char* id, const char* text, void (KeySetup::*handler)()) {
        auto* button = new controls::PushButton(id, text);
        button->set_style(controls::ButtonStyle::Subtle).set_compact(true);
        button->on_click([this, handler] { (this->*handler)(); });
        tools->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    tool("generate-key", "Generate a Strong Key", &KeySetup::generate);
    reveal_ = tool("reveal-key", "Show", &KeySetup::toggle_reveal);
    tool("copy-key", "Copy", &KeySetup::copy_key);
    tools->addStretch();
    group->addLayout(tools);
    column->addLayout(group);

    saved_copy_box_ = new controls::CheckBox("saved-copy", "I've saved a copy of my key", false);
    // saved_copy_ is the value submit reads; the box is set to the same state, so the two stay in
    // step.
    saved_copy_box_->on_change([this](bool checked) {
        saved_copy_ = checked;
        saved_copy_box_->set_checked(checked);
        set_error(std::nullopt);
    });
    column->addWidget(saved_copy_box_);

    error_text_ = new kit::TextBlock(QString());
    error_text_->setObjectName("key-error");
    error_text_->setFont(sized(font(), 12));
    error_text_->hide();
    column->addWidget(error_text_);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch();
    auto* cancel_button = new controls::PushButton("key-cancel", qtext(texts.cancel));
    cancel_button->on_click([this] { cancel(); });
    auto* save_button = new controls::PushButton("key-save", qtext(texts.save));
    save_button->set_style(controls::ButtonStyle::Accent).on_click([this] { submit(); });
    footer->addWidget(cancel_button, 0, Qt::AlignVCenter);
    footer->addWidget(save_button, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    // Comes last because it colours error_text_, which has to exist by then.
    apply_theme();
}

void KeySetup::apply_theme() {
    show_as_error(error_text_);
}

// The error colour is a fixed value in the label's palette and would stay that of the old theme,
// so it is set again on a palette change. That changes the label's palette and not this widget's,
// so it does not lead back here.
void KeySetup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        apply_theme();
    QWidget::changeEvent(event);
}

void KeySetup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The exchange clears the flag, so only the first show takes the focus and a later one leaves
    // it where it is.
    if (std::exchange(focus_on_show_, false)) key_input_->setFocus(Qt::OtherFocusReason);
}

bool KeySetup::eventFilter(QObject* watched, QEvent* event) {
    // A click on the view's buttons or between them gives the focus back to the field last typed in,
    // rather than to the dialog around the view.
    if (event->type() == QEvent::FocusIn && (watched == key_input_ || watched == confirm_input_))
        setFocusProxy(static_cast<QWidget*>(watched));
    // The event type is tested first, which is what makes the cast to a key event valid.
    if (event->type() == QEvent::KeyPress && is_enter(static_cast<QKeyEvent*>(event))) {
        if (watched == key_input_) {
            confirm_input_->setFocus(Qt::TabFocusReason);
            // Returning true swallows the key, so that neither the field nor the dialog around it
            // acts on the same Enter. The first field moves on to the second, and the second
            // submits.
            return true;
        }
        if (watched == confirm_input_) {
            submit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KeySetup::set_error(std::optional<std::string> error) {
    // Handlers call this on every edit, mostly with no error before or after; leaving early spares
    // a new layout each time.
    if (error == error_) return;
    error_ = std::move(error);
    if (error_) {
        error_text_->set_text(qtext(*error_));
        apply_theme();
    }
    error_text_->setVisible(error_.has_value());
    // The message changes the height the form needs, so the dialog's panel has to measure again;
    // an embedded view has no panel and tells only its own parent layout.
    if (dialog_.panel() != nullptr) dialog_.panel()->updateGeometry();
    updateGeometry();
}

// The one place that changes the echo mode, which keeps both fields and the button's label in line
// with revealed_.
void KeySetup::set_revealed(bool revealed) {
    revealed_ = revealed;
    const QLineEdit::EchoMode echo = revealed ? QLineEdit::Normal : QLineEdit::Password;
    key_input_->setEchoMode(echo);
    confirm_input_->setEchoMode(echo);
    reveal_->set_label(revealed ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

void KeySetup::toggle_reveal() {
    set_revealed(!revealed_);
}

void KeySetup::generate() {
    auto generated = design_file::generate_passphrase();
    // On failure the fields keep what was typed and nothing is reported.
    if (!generated.ok()) return;
    // Both fields share this one copy of the text; the generated buffer wipes itself on return.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(generated.value().data()),
                                           static_cast<qsizetype>(generated.value().size()));
    key_input_->setText(text);
    confirm_input_->setText(text);
    // Shown in plain text, so the person can see the key they are about to save a copy of.
    set_revealed(true);
    set_error(std::nullopt);
}

void KeySetup::copy_key() {
    SecretBytes key = field_text(key_input_);
    // Copies the first field as it stands, without the length or match checks of submit; an empty
    // field leaves the clipboard untouched.
    if (key.empty()) return;
    copy_secret(key);
    if (root_) kit::notify(root_.data(), {NoticeKind::Success, "Key copied"});
}

void KeySetup::cancel() {
    // An embedded view has no dialog of its own, so it only sends the answer and leaves it to the
    // caller to move on.
    if (!embedded_) dialog_.close();
    answer(false);
}

void KeySetup::submit() {
    // While the replace question is open, another Enter or click must not ask it a second time.
    if (prompting_) return;
    SecretBytes key = field_text(key_input_);
    SecretBytes confirmation = field_text(confirm_input_);
    // The checks run from the key itself to the match to the tick box, and the first that fails
    // supplies the message: a key that breaks the rule is reported as such even when the two
    // fields also differ.
    std::optional<std::string> message = keys::passphrase_rule_broken(key.text());
    if (!message && key.text() != confirmation.text()) message = "The keys don't match.";
    if (!message && !saved_copy_) message = "Confirm that you've saved a copy of your key.";
    if (message) {
        set_error(std::move(message));
        return;
    }
    if (keyring_ != nullptr && keyring_->load_error()) {
        // A key that could not be read may still be stored: replacing it is the person's choice, and
        // without a window to ask in nothing is replaced.
        if (!side_ || !side_->alive()) return;
        prompting_ = true;
        // The key has to outlast this call until the question is answered, so the callback shares
        // ownership of it, and the buffer goes when the callback does.
        auto held = std::make_shared<SecretBytes>(std::move(key));
        // The view may be destroyed while the question is open; the pointer then turns null and
        // the callback does nothing.
        QPointer<KeySetup> self(this);
        side_->prompt(
            PromptLevel::Warning, "Replace the key in your keyring?",
            "Your key couldn\u2019t be read from your keyring: " + *keyring_->load_error() +
                ". If a key is stored there, it is replaced, and designs sealed with it will open only "
                "when you type it.",
            {"Replace", "Cancel"}, [self, held](std::optional<int> chosen) {
                if (!self) return;
                self->prompting_ = false;
                // The choice is an index into the buttons above: 0 is Replace, while 1 or no
                // choice stores nothing. The flag is cleared first, so the person can submit again
                // after either outcome.
                if (chosen == 0) self->store(held->text());
            });
        return;
    }
    store(key.text());
}

// A failure is shown in the form and sends no answer, so the dialog stays open for another try;
// only a stored key closes it and answers true.
void KeySetup::store(std::string_view key) {
    if (keyring_ == nullptr) {
        set_error("Keyring: no keyring is available");
        return;
    }
    auto stored = keyring_->set(key);
    if (!stored.ok()) {
        set_error(stored.error());
        return;
    }
    if (!embedded_) dialog_.close();
    answer(true);
}

void KeySetup::answer(bool stored) {
    // The exchange leaves done_ empty before sending, so a second answer, from an embedded view
    // that stays on screen for example, finds nothing to send with and is ignored.
    if (auto done = std::exchange(done_, std::nullopt)) std::move(*done).send(stored);
}

}  // namespace olvik::onboarding
