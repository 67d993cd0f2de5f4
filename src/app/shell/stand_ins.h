#pragma once
// FIXME: what the window's shell reaches of views and documents-list work that is not built yet, in one
// place until each lands: the closing road with its questions, renaming and revealing a design, the Home
// page, the settings window, the agent orb and the agent connection dialog,
// and the program-wide New Design, Open and Settings actions.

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

// The documents list as the Shell reaches it. Closing removes unchanged designs and Settings and keeps a
// changed design, saying that asking about it is not built; a window with no changed design closes.
// Renaming and revealing say they are not built.
std::shared_ptr<olvik::shell::ShellDocuments> program_documents();

// The Home page: New Design and Open.
QWidget* home_page();
// The Settings tab's view: a focusable placeholder.
QWidget* settings_view();
// The agent orb of tab `id`, 12 × 12.
QWidget* agent_orb(std::uint64_t id, QWidget* parent);
// The agent connection dialog: the server's address, when it runs.
void show_mcp_info(kit::WindowRoot& window);

// The handlers of New Design (a design in a new tab), Open (the file dialog) and Settings (the Settings
// tab of the front window), program-wide.
void install_app_actions();

}  // namespace olvik::shell::stand_in
