#pragma once
// The first-run welcome the first window may open at start-up (the key set-up is key_setup.h).
// FIXME: a stand-in until its view exists: it opens a closable placeholder dialog on the window.

#include <string_view>

#include "app/kit/window_root.h"

namespace olvik::onboarding {

struct Welcome {
    static constexpr std::string_view kTitle = "Welcome to Olvik";
    // `step` 0 starts from the beginning.
    static void open(int step, kit::WindowRoot& window);
};

}  // namespace olvik::onboarding
