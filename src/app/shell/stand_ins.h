#pragma once
// FIXME: what the window's shell reaches of views that are not built yet, in one place until each lands:
// the Home page, the agent orb and the agent connection dialog.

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

// The Home page: New Design and Open.
QWidget* home_page();
// The agent orb of tab `id`, 12 × 12.
QWidget* agent_orb(std::uint64_t id, QWidget* parent);
// The agent connection dialog: the server's address, when it runs.
void show_mcp_info(kit::WindowRoot& window);

}  // namespace olvik::shell::stand_in
