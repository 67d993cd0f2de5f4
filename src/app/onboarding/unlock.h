#pragma once
// The unlock dialog: asks for the key of a design file that the key in force does not open, tries it
// in the background (an UnlockAttempt) and answers once: the opened design with its key and whether the
// key was stored, or nothing when the person cancels; a dialog that goes without answering (its window
// closed) closes the channel. Opened on a window's root; no close button, not dismissed by Escape, the
// close-window key or a click outside it.
//
// The typed key lives in the line edit and in the attempt's wiping buffers; the field is emptied when the
// view goes. UI thread only.

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/async/oneshot.h"
#include "app/kit/window_root.h"
#include "app/onboarding/unlock_attempt.h"

class QLineEdit;

namespace olvik::controls {
class CheckBox;
class PushButton;
}  // namespace olvik::controls

namespace olvik::onboarding {

class Unlock final : public QWidget {
  public:
    using Answer = std::optional<UnlockAttempt::Answer>;

    // Shows the dialog on `root` for the file `name` and focuses the key field. The check box "Use this
    // as my key and save it in my keyring" shows, ticked, only while `keyring` holds no key.
    static async::OneshotReceiver<Answer> ask(std::string name,
                                              std::shared_ptr<const std::vector<std::uint8_t>> sealed,
                                              kit::WindowRoot& root, keys::Keyring* keyring);

    ~Unlock() override;

    // The handlers of the two buttons (and of Enter in the field).
    void submit();
    void cancel();

    const UnlockAttempt& attempt() const { return *attempt_; }
    const std::optional<bool>& remember() const { return remember_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    Unlock(std::string name, std::shared_ptr<const std::vector<std::uint8_t>> sealed, keys::Keyring* keyring,
           async::OneshotSender<Answer> done);

    // Shows the attempt's state: the button's label and whether it is enabled, and the message.
    void redraw();
    void apply_theme();

    std::shared_ptr<UnlockAttempt> attempt_;
    std::shared_ptr<std::optional<async::OneshotSender<Answer>>> done_;
    std::optional<bool> remember_;
    kit::DialogHandle dialog_;
    QLineEdit* key_input_ = nullptr;
    controls::CheckBox* remember_box_ = nullptr;
    kit::TextBlock* error_text_ = nullptr;
    controls::PushButton* open_ = nullptr;
};

}  // namespace olvik::onboarding
