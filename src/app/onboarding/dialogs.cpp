#include "app/onboarding/dialogs.h"

#include <string>

#include "app/kit/window_root.h"

namespace olvik::onboarding {

namespace {

kit::DialogHandle open_placeholder(kit::WindowRoot& window, QString id, std::string_view title) {
    kit::DialogOptions options;
    options.id = std::move(id);
    options.title = std::string(title);
    return kit::open_dialog(window, std::move(options), new kit::TextBlock("Not available yet."));
}

}  // namespace

void Welcome::open(int, kit::WindowRoot& window) { open_placeholder(window, "welcome", kTitle); }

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

async::OneshotReceiver<bool> KeySetup::open(int mode, kit::WindowRoot& window) {
    auto [sender, receiver] = async::oneshot<bool>();
    kit::DialogHandle dialog = open_placeholder(window, "key-setup", title(mode));
    // The sending end goes with the dialog: its channel closes without an answer.
    auto answer = std::make_shared<async::OneshotSender<bool>>(std::move(sender));
    if (dialog.panel() != nullptr) QObject::connect(dialog.panel(), &QObject::destroyed, [answer] {});
    return std::move(receiver);
}

}  // namespace olvik::onboarding
