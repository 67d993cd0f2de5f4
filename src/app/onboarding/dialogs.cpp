/*
 * Opens the welcome as a kit dialog with one line of text, through a helper that fills in the id
 * and title; the step is ignored.
 */
#include "app/onboarding/dialogs.h"

#include <string>

#include "app/kit/window_root.h"

namespace olvik::onboarding {

namespace {

void open_placeholder(kit::WindowRoot& window, QString id, std::string_view title) {
    kit::DialogOptions options;
    options.id = std::move(id);
    options.title = std::string(title);
    kit::open_dialog(window, std::move(options), new kit::TextBlock("Not available yet."));
}

}  // namespace

void Welcome::open(int, kit::WindowRoot& window) { open_placeholder(window, "welcome", kTitle); }

}  // namespace olvik::onboarding
