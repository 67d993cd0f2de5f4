#pragma once
// FIXME: what the window's shell reaches of views that are not built yet, in one place until each lands:
// the settings window.

#include <QWidget>

#include <cstdint>
#include <memory>

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::shell {
class ShellDocuments;
}

namespace olvik::shell::stand_in {

// The documents list as the Shell reaches it: the closing operations.
std::shared_ptr<olvik::shell::ShellDocuments> program_documents();

// The Settings tab's view: a focusable placeholder.
QWidget* settings_view();

}  // namespace olvik::shell::stand_in
