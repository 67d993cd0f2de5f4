#pragma once
// The unlock dialog: asks for the key of a design file that the key in force does not open, tries it
// in the background (an UnlockAttempt) and answers once: the opened design with its key and whether the
// key was stored, or nothing when the user cancels. Opened on a window; no close button, not dismissed
// by Escape or a click outside it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/onboarding/unlock_attempt.h"

class QWidget;

namespace olvik::onboarding {

class Unlock {
  public:
    // Shows the dialog on `window` for the file `name`; `answered` is called once (or never, when the
    // window closes first). The check box "Use this as my key and save it in my keyring" shows only
    // while no document key is set up.
    static void ask(QWidget* window, std::string name,
                    std::shared_ptr<const std::vector<std::uint8_t>> sealed, keys::Keyring* keyring,
                    UnlockAttempt::Done answered);
};

}  // namespace olvik::onboarding
