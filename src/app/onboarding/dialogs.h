#pragma once
// The two dialogs the first window may open at start-up: the first-run welcome and the key set-up.
// FIXME: stand-ins until their views exist: each opens a closable placeholder dialog on the window.

#include <string_view>

#include "app/async/oneshot.h"
#include "app/kit/window_root.h"

namespace olvik::onboarding {

struct Welcome {
    static constexpr std::string_view kTitle = "Welcome to Olvik";
    // `step` 0 starts from the beginning.
    static void open(int step, kit::WindowRoot& window);
};

struct KeySetup {
    // The dialog's title by mode: 0 the first set-up, 1 a key to save with, 2 a new key.
    static std::string_view title(int mode);
    // Answers once whether a key was stored; the stand-in never stores one, so its channel closes
    // without an answer when the dialog closes.
    static async::OneshotReceiver<bool> open(int mode, kit::WindowRoot& window);
};

}  // namespace olvik::onboarding
