#pragma once
// The view behind a window's Settings tab: five pages of the settings widget (General, Account,
// Encryption, Agents, About) showing the preferences, the signed-in account, the document key, the
// commands that connect an agent and the program's version. It keeps no copy of any setting: its
// controls are synced from the application globals (`Settings`, `Account`, the `Keyring`, the MCP
// server) whenever one of them changes, and every control changes a global or opens a dialog. A sync
// changes only what differs from what is shown: no widget is made while its data stays the same, and
// the page, the search text and the focus stay. UI thread only.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/mcp_host/agent_commands.h"

namespace olvik::kit {
class SettingsGroup;
class SettingsItem;
class SettingsWidget;
class TextBlock;
}  // namespace olvik::kit
namespace olvik::controls {
class PushButton;
class Switch;
}  // namespace olvik::controls

namespace olvik::settings_view {

// The pages in sidebar order, by the names `show_page` takes.
inline constexpr std::string_view kPageNames[] = {"general", "account", "encryption", "agents", "about"};

class SettingsView final : public QWidget {
  public:
    // The root element "settings", which takes the focus when the Shell brings the tab to the front.
    explicit SettingsView(QWidget* parent = nullptr);

    // The page named `name` by exact match ("general" … "about"); any other name shows General.
    void show_page(std::string_view name);
    int page() const;

    kit::SettingsWidget* widget() const { return widget_; }
    // Brings every control in line with the globals (what the observers call).
    void sync();
    // How many syncs ran, and how many widgets they made.
    std::uint64_t syncs() const { return syncs_; }
    std::uint64_t widgets_made() const { return widgets_made_; }

  private:
    void build_general();
    void build_account();
    void build_encryption();
    void build_agents();
    void build_about();
    void sync_general();
    void sync_account();
    void sync_encryption();
    void sync_agents();
    void copy(const std::string& text);

    kit::SettingsWidget* widget_;

    controls::Switch* autosave_ = nullptr;
    controls::Switch* local_first_ = nullptr;
    controls::Switch* auto_update_ = nullptr;
    controls::Switch* fetch_from_web_ = nullptr;
    kit::SettingsItem* folder_item_ = nullptr;

    kit::SettingsItem* account_item_ = nullptr;
    controls::PushButton* account_button_ = nullptr;

    kit::SettingsItem* key_item_ = nullptr;
    controls::PushButton* key_button_ = nullptr;
    int key_mode_ = 0;

    kit::SettingsGroup* agents_group_ = nullptr;
    bool agents_built_ = false;
    std::optional<mcp_host::AgentCommands> agents_shown_;

    std::uint64_t syncs_ = 0;
    std::uint64_t widgets_made_ = 0;
};

// The "Choose…" button's action: a folders-only chooser over `parent`'s window; a chosen folder becomes
// the designs folder as given (it is checked only when read). A cancelled chooser changes nothing.
void choose_folder(QWidget* parent);

}  // namespace olvik::settings_view
