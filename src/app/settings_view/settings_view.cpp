#include "app/settings_view/settings_view.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/account/account.h"
#include "app/async/oneshot.h"
#include "app/async/task.h"
#include "app/controls/push_button.h"
#include "app/controls/switch.h"
#include "app/disk/user_dirs.h"
#include "app/keys/installed.h"
#include "app/kit/file_dialog.h"
#include "app/kit/settings_page.h"
#include "app/kit/window_root.h"
#include "app/mcp_host/start.h"
#include "app/settings/updates.h"
#include "app/onboarding/key_setup.h"
#include "app/program/globals.h"
#include "app/program/version.h"
#include "app/settings/settings.h"

namespace olvik::settings_view {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Where the key is kept, as both key descriptions name it.
constexpr std::string_view kKeyPlace = "your keyring";

bool same(const mcp_host::AgentCommands& a, const mcp_host::AgentCommands& b) {
    return a.url == b.url && a.codex == b.codex && a.claude == b.claude && a.cursor == b.cursor &&
           a.grok == b.grok && a.stdio == b.stdio;
}

controls::Switch* preference_switch(const QString& id, bool (Preferences::*field)) {
    auto* control = new controls::Switch(id, Settings::get().*field);
    control->on_change([field](bool on) { Settings::update([field, on](Preferences& preferences) { preferences.*field = on; }); });
    return control;
}

async::Task<async::Done> keep_folder(async::OneshotReceiver<std::vector<std::string>> chosen) {
    auto paths = co_await chosen;
    if (!paths.ok()) co_return async::Done{};
    std::vector<std::string> folders = std::move(paths).value();
    if (folders.empty()) co_return async::Done{};
    std::filesystem::path folder(folders.back());
    Settings::update([&folder](Preferences& preferences) { preferences.folder = folder; });
    co_return async::Done{};
}

}  // namespace

void choose_folder(QWidget* parent) {
    kit::FileRequest request;
    request.choice = kit::FileChoice::Folder;
    request.title = "Choose Designs Folder";
    request.accept = "Choose";
    keep_folder(kit::choose_files(parent != nullptr ? parent->window() : nullptr, std::move(request))).detach();
}

SettingsView::SettingsView(QWidget* parent) : QWidget(parent) {
    setObjectName("settings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    widget_ = new kit::SettingsWidget("settings");
    column->addWidget(widget_);
    setFocusPolicy(Qt::StrongFocus);

    build_general();
    build_account();
    build_encryption();
    build_agents();
    build_about();
    sync();
    widgets_made_ = 0;
    syncs_ = 0;

    Globals& globals = Globals::of_app();
    globals.observe<Settings>(this, [this] { sync(); });
    globals.observe<account::Account>(this, [this] { sync(); });
    globals.observe<std::shared_ptr<keys::Keyring>>(this, [this] { sync(); });
    globals.observe<mcp_host::McpServer>(this, [this] { sync(); });
}

void SettingsView::show_page(std::string_view name) {
    int index = 0;
    for (std::size_t i = 0; i < std::size(kPageNames); ++i) {
        if (name == kPageNames[i]) index = static_cast<int>(i);
    }
    widget_->select_page(index);
}

int SettingsView::page() const { return widget_->page(); }

void SettingsView::sync() {
    ++syncs_;
    sync_general();
    sync_account();
    sync_encryption();
    sync_agents();
}

// ---- General ----

void SettingsView::build_general() {
    kit::SettingsPage* page = widget_->add_page("general", "General");
    kit::SettingsGroup* saving = page->add_group("Saving");
    autosave_ = preference_switch("autosave", &Preferences::autosave);
    saving->add("Save automatically", "Edited designs save a moment after you stop.", {"autosave"}, autosave_);
    local_first_ = preference_switch("local-first", &Preferences::local_first);
    saving->add("Local first",
                "New designs are saved to the designs folder on this computer instead of Olvik Cloud. Designs "
                "already in the cloud stay there.",
                {"cloud", "offline", "sync", "storage", "upload"}, local_first_);
    auto* choose = new controls::PushButton("choose-folder", QString::fromUtf8("Choose…"));
    choose->on_click([choose] { choose_folder(choose); });
    folder_item_ = saving->add("Designs folder", {}, {"location", "directory", "export"}, choose);

    kit::SettingsGroup* updates = page->add_group("Updates");
    auto_update_ = preference_switch("auto-update", &Preferences::auto_update);
    updates->add("Install updates automatically",
                 QString::fromUtf8(updates::kInstallText.data(), qsizetype(updates::kInstallText.size())),
                 {"update", "upgrade", "version", "sparkle"}, auto_update_);

    kit::SettingsGroup* importing = page->add_group("Importing");
    fetch_from_web_ = preference_switch("fetch-from-web", &Preferences::fetch_from_web);
    importing->add("Load from the web",
                   "Pasted and imported code loads the stylesheets, fonts, icons, and shadcn/ui components it links "
                   "to. When off, only files on this computer are used.",
                   {"network", "internet", "fonts", "offline"}, fetch_from_web_);
}

void SettingsView::sync_general() {
    const Preferences preferences = Settings::get();
    auto follow = [](controls::Switch* control, bool on) {
        if (control->on() != on) control->set_on(on);
    };
    follow(autosave_, preferences.autosave);
    follow(local_first_, preferences.local_first);
    follow(auto_update_, preferences.auto_update);
    follow(fetch_from_web_, preferences.fetch_from_web);
    // Shown, not made: the folder appears when the first design is saved there.
    folder_item_->set_description(q(paths::display(Settings::folder(false).native())));
}

// ---- Account ----

void SettingsView::build_account() {
    kit::SettingsGroup* group = widget_->add_page("account", "Account")->add_group();
    account_button_ = new controls::PushButton("sign-in", {});
    account_item_ = group->add({}, {}, {"account", "sign in", "log in", "log out", "workspace", "email"},
                               account_button_);
}

void SettingsView::sync_account() {
    const account::Account* account = account::current();
    const bool signed_in = account != nullptr && account->token != nullptr;
    if (signed_in && account->profile) {
        // The service's texts, shown as outside text.
        account_item_->set_title(kit::outside_text(account->profile->user.email));
        account_item_->set_description(kit::outside_text(account->profile->organization.name));
    } else if (signed_in) {
        account_item_->set_title("Signed in");
        account_item_->set_description("Your designs are saved to your own workspace.");
    } else if (!account::has_service()) {
        account_item_->set_title("Olvik Cloud");
        account_item_->set_description(
            QString::fromUtf8(account::kNoServiceText.data(), qsizetype(account::kNoServiceText.size())));
    } else {
        account_item_->set_title("Olvik Cloud");
        QString offer = "Sign in to keep your designs in Olvik Cloud and open them on any computer.";
        if (account != nullptr && account->signing_in) offer = "Finish signing in in your browser.";
        if (account != nullptr && account->message) offer = kit::outside_text(*account->message);
        account_item_->set_description(offer);
    }
    const QString id = signed_in ? "sign-out" : "sign-in";
    if (account_button_->objectName() != id || account_button_->label().isEmpty()) {
        account_button_->setObjectName(id);
        account_button_->set_label(signed_in ? "Sign Out" : QString::fromUtf8("Sign In…"));
        if (signed_in) {
            account_button_->on_click([] { account::Account::sign_out(); });
        } else {
            account_button_->on_click([] { account::Account::start_sign_in(); });
        }
    }
    // Signing in needs a service; signing out never does.
    account_button_->setEnabled(signed_in || account::has_service());
}

// ---- Encryption ----

void SettingsView::build_encryption() {
    kit::SettingsGroup* group = widget_->add_page("encryption", "Encryption")->add_group();
    key_button_ = new controls::PushButton("change-key", {});
    key_button_->on_click([this] {
        kit::WindowRoot* root = kit::root_of(this);
        // The dialog stores a new key itself; the page hears of it through the keyring.
        if (root != nullptr) (void)onboarding::KeySetup::open(key_mode_, *root);
    });
    key_item_ = group->add("Encryption key", {}, {"password", "passphrase", "keychain", "keyring", "security"},
                           key_button_);
}

void SettingsView::sync_encryption() {
    const keys::Keyring* keyring = keys::installed_keyring();
    QString description;
    if (keyring != nullptr && keyring->has_key()) {
        description = q("Every design you save is sealed with your key. Olvik keeps it in " + std::string(kKeyPlace) + ".");
        key_mode_ = 2;
    } else if (keyring != nullptr && keyring->load_error()) {
        description = QString::fromUtf8("Your key couldn’t be read from ") + q(kKeyPlace) + ": " +
                      kit::outside_text(*keyring->load_error());
        key_mode_ = 0;
    } else {
        description = "Set up a key to save designs. Each file is sealed with it.";
        key_mode_ = 0;
    }
    key_item_->set_description(description);
    const QString label = QString::fromUtf8(key_mode_ == 2 ? "Change Key…" : "Set Up Key…");
    if (key_button_->label() != label) key_button_->set_label(label);
}

// ---- Agents ----

void SettingsView::build_agents() { agents_group_ = widget_->add_page("agents", "Agents")->add_group("MCP server"); }

void SettingsView::sync_agents() {
    std::optional<mcp_host::AgentCommands> commands = mcp_host::agent_commands();
    const bool unchanged =
        agents_built_ && commands.has_value() == agents_shown_.has_value() && (!commands || same(*commands, *agents_shown_));
    if (unchanged) return;
    agents_built_ = true;
    agents_shown_ = commands;
    agents_group_->clear();
    if (!commands) {
        agents_group_->add("Status", "Not running. Another app may be using its port; start Olvik with --port <n>.",
                           {}, nullptr);
        agents_group_->set_footer({});
        widgets_made_ += 1;
        return;
    }
    const struct {
        const char* title;
        const char* id;
        const std::string& text;
    } rows[] = {
        {"Claude Code", "copy-claude", commands->claude},
        {"Codex", "copy-codex", commands->codex},
        {"Cursor (~/.cursor/mcp.json)", "copy-cursor", commands->cursor},
        {"Grok", "copy-grok", commands->grok},
        {"Clients that launch stdio servers", "copy-stdio", commands->stdio},
        {"Endpoint (local HTTP, no sign-in)", "copy-url", commands->url},
    };
    for (const auto& row : rows) {
        auto* button = new controls::PushButton(row.id, "Copy");
        const std::string text = row.text;
        button->on_click([this, text] { copy(text); });
        kit::SettingsItem* item = agents_group_->add(row.title, q(row.text), {}, button);
        item->set_monospace(true);
        widgets_made_ += 2;
    }
    agents_group_->set_footer("Agents edit the open designs live. Everything they change can be undone.");
}

void SettingsView::copy(const std::string& text) {
    auto* data = new QMimeData;
    data->setText(q(text));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    kit::notify(kit::root_of(this), {NoticeKind::Plain, "Copied"});
}

// ---- About ----

void SettingsView::build_about() {
    kit::SettingsGroup* group = widget_->add_page("about", "About")->add_group();
    auto* shown = new kit::TextBlock(q(version()));
    shown->setObjectName("version");
    shown->setForegroundRole(QPalette::PlaceholderText);
    QFont font = shown->font();
    font.setPixelSize(14);
    shown->setFont(font);
    group->add("Version", {}, {}, shown);
}

}  // namespace olvik::settings_view
