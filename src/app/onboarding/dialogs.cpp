#include "app/onboarding/dialogs.h"

#include <string>

namespace olvik::onboarding {

void Welcome::open(int, workspace::Window& window) {
    window.dialogs.emplace_back(kTitle);
}

std::string_view KeySetup::title(int mode) {
    switch (mode) {
        case 1:
            return "Set a key to save";
        case 2:
            return "Change your key";
        default:
            return "Lock your designs with a key";
    }
}

void KeySetup::open(int mode, workspace::Window& window) {
    window.dialogs.emplace_back(title(mode));
}

}  // namespace olvik::onboarding
