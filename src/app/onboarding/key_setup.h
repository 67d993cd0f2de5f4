#pragma once
// The key set-up: the view through which a person chooses the document key, for the first time or in
// place of the key in force. It offers a generated key, shows or hides what was typed, copies the key,
// asks for a confirmation that a copy was saved elsewhere, checks the key against the keyring's rules and
// stores it through Keyring::set. It answers its opener once: true when a key was stored, false when the
// person declined; a view that goes without answering closes the channel.
//
// Shown as a dialog on a window's root (no close button, not dismissed by Escape, the close-window key or
// a click outside it) or embedded as the key step of the first-run welcome, which keeps the view and
// goes on when it has the answer.
//
// The typed key lives in the two line edits only; what the view reads from them for checking goes into
// wiping buffers, and the fields are emptied when the view goes (a QLineEdit's own copy cannot be wiped).
// UI thread only.

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/async/oneshot.h"
#include "app/kit/window_root.h"
#include "app/kit/window_side.h"
#include "design-file/secret.h"

class QKeyEvent;
class QLineEdit;

namespace olvik::keys {
class Keyring;
}
namespace olvik::controls {
class CheckBox;
class FieldFrame;
class PushButton;
}  // namespace olvik::controls
namespace olvik::workspace {
class Window;
}

namespace olvik::onboarding {

enum class KeySetupMode : std::uint8_t { SetUp = 0, Save = 1, Change = 2 };

// The texts that depend on the mode (the cancel button's also on whether the view is embedded).
struct KeySetupTexts {
    std::string_view title;
    std::string_view explanation;
    std::string_view cancel;
    std::string_view save;
};
KeySetupTexts key_setup_texts(KeySetupMode mode, bool embedded);

// How long a copied key may stay on the clipboard.
inline constexpr std::chrono::seconds kCopiedKeyLife{45};

// A key field: `input` (taken over, framed off, its surface clear) inside the program's field frame,
// which shows its focused look while the input has the focus, filling the width with 8 px inside at
// either side.
controls::FieldFrame* text_field(QLineEdit* input, QWidget* parent = nullptr);
// A key field's text in a wiping buffer.
design_file::SecretBytes field_text(const QLineEdit* input);
// Whether a key press counts as Enter in a key field: Return or keypad Enter, alone or with Ctrl.
bool is_enter(const QKeyEvent* event);
// The error colour of the key dialogs' messages, on `text`'s palette.
void show_as_error(QWidget* text);

class KeySetup final : public QWidget {
  public:
    struct Made {
        KeySetup* view;
        async::OneshotReceiver<bool> answer;
    };

    // The view, not yet placed: `root` shows its notices, `side` its prompts; `keyring` stores the key.
    static Made make(KeySetupMode mode, bool embedded, kit::WindowRoot& root, keys::Keyring* keyring,
                     std::shared_ptr<WindowSide> side);

    // Opens the view as a dialog on `root` (460 px wide, the theme's window background) and focuses the
    // key field.
    static async::OneshotReceiver<bool> open(KeySetupMode mode, kit::WindowRoot& root, keys::Keyring* keyring,
                                             std::shared_ptr<WindowSide> side);
    // The same on a window, with the installed Keyring.
    static async::OneshotReceiver<bool> open(KeySetupMode mode, kit::WindowRoot& window);
    // The mode as its byte (0 SetUp, 1 Save, 2 Change).
    static async::OneshotReceiver<bool> open(int mode, kit::WindowRoot& window);

    // The welcome's step: mode SetUp, nothing opened or closed by the view; the key field has the focus
    // once the view shows.
    static Made embedded(kit::WindowRoot& window);
    static Made embedded(kit::WindowRoot& root, keys::Keyring* keyring, std::shared_ptr<WindowSide> side);

    ~KeySetup() override;

    // The handlers of the view's buttons and fields.
    void toggle_reveal();
    void generate();
    void copy_key();
    void cancel();
    void submit();

    KeySetupMode mode() const { return mode_; }
    bool revealed() const { return revealed_; }
    bool saved_copy() const { return saved_copy_; }
    const std::optional<std::string>& error() const { return error_; }
    QLineEdit* key_input() const { return key_input_; }
    QLineEdit* confirm_input() const { return confirm_input_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    KeySetup(KeySetupMode mode, bool embedded, kit::WindowRoot& root, keys::Keyring* keyring,
             std::shared_ptr<WindowSide> side, async::OneshotSender<bool> done);

    void build();
    void apply_theme();
    void set_error(std::optional<std::string> error);
    void set_revealed(bool revealed);
    // Stores the checked key and answers, or shows why it could not.
    void store(std::string_view key);
    void answer(bool stored);

    KeySetupMode mode_;
    bool embedded_;
    QPointer<kit::WindowRoot> root_;
    kit::DialogHandle dialog_;  // while shown as a dialog
    keys::Keyring* keyring_;
    std::shared_ptr<WindowSide> side_;
    std::optional<async::OneshotSender<bool>> done_;
    std::optional<std::string> error_;
    bool revealed_ = false;
    bool saved_copy_ = false;
    bool focus_on_show_ = false;
    bool prompting_ = false;

    QLineEdit* key_input_ = nullptr;
    QLineEdit* confirm_input_ = nullptr;
    controls::PushButton* reveal_ = nullptr;
    controls::CheckBox* saved_copy_box_ = nullptr;
    kit::TextBlock* error_text_ = nullptr;
};

}  // namespace olvik::onboarding
