#include "app/start/startup.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "app/account/account.h"
#include "app/account/mirror.h"
#include "app/actions/keymap.h"
#include "app/actions/menu_bar.h"
#include "app/cloud/cloud.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/disk/user_dirs.h"
#include "app/documents/app_actions.h"
#include "app/documents/list.h"
#include "app/documents/open.h"
#include "app/documents/recent.h"
#include "app/keys/installed.h"
#include "app/keys/keychain.h"
#include "app/look/appearance.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/mcp_host/start.h"
#include "app/onboarding/key_setup.h"
#include "app/onboarding/welcome.h"
#include "app/settings/settings.h"
#include "app/settings/updates.h"
#include "app/shell/decorations.h"
#include "app/shell/documents_binding.h"
#include "app/start/headless.h"
#include "app/start/ui_snapshot.h"
#include "design-core/html/writer.h"
#include "design-core/react/export.h"

namespace olvik::start {

namespace {

void print_error(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Creates or replaces `path` with `text`; a failure is printed as "could not write {path}: {error}".
bool write_or_say(const std::string& path, std::string_view text) {
    auto written = file::write_atomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (written.ok()) return true;
    std::string message = written.error();
    const std::string named = file::display(path) + ": ";
    if (message.rfind(named, 0) == 0) message.erase(0, named.size());
    print_error("could not write " + paths::display(path) + ": " + message);
    return false;
}

// `folder` and its missing parents, 0777 before the user's mask; a failure shows in the writes after it.
void make_folders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0777);
        if (slash == std::string::npos) break;
    }
}

}  // namespace

Outcome Startup::run(std::function<void(int status)> finish) {
    // The shared pieces of the user interface. A render run, which opens no window, keeps Qt's own
    // look: nothing it prints depends on it.
    step("widgets");
    step("chrome");
    chrome::init();
    step("palette");
    if (!args_.render) palette::apply();
    step("keys");
    actions::bind_keys();
    step("menus");
    actions::set_menus();
    // The program-wide actions.
    step("actions");
    documents::register_actions();
    // The document key store, read once: the desktop keyring, except for a headless run of no
    // design or of a page, which gets an empty memory store and never touches the keyring.
    step("key store");
    auto store = keys::choose_store(args_.headless(), args_.paths.empty()
                                                          ? std::nullopt
                                                          : std::optional<std::string_view>(args_.paths.front()));
    step("keyring");
    keys::install_keyring(std::move(store));
    return args_.headless() ? headless(std::move(finish)) : windowed();
}

Outcome Startup::headless(std::function<void(int status)> finish) {
    // The road goes on in a task: the design is read on the background executor, so that its sheets and
    // fonts may be fetched, and the run ends through `finish`.
    road_ = headless_road();
    road_.start([this, finish = std::move(finish)] { finish(road_.result()); });
    return Outcome{};
}

async::Task<int> Startup::headless_road() {
    step("editor");
    EditorHandle editor = Editor::create();
    if (!args_.paths.empty()) {
        step("load");
        const std::string path = args_.paths.front();
        std::optional<keys::KeyCopy> key = keys::current_key();  // wiped when it goes
        std::optional<design_file::SecretBytes> passphrase;
        if (key) passphrase = std::move(key->passphrase);
        key.reset();
        auto loading = headless_load(editor, path, std::move(passphrase));
        Result<design_core::Unit> loaded = co_await std::move(loading);
        if (!loaded.ok()) {
            print_error("could not open " + paths::display(path) + ": " + loaded.error());
            co_return 1;
        }
    }
    if (!args_.render) {
        step("ui snapshot");
        auto snapshot = ui_snapshot(editor, args_.snapshot->out, args_.snapshot->states, args_.snapshot->hide_panels);
        co_return co_await std::move(snapshot);
    }
    // The standalone page and the components are written before the render. A failed write is said and
    // makes the run end with status 1, but the render still runs, so that scripts see every failure.
    const std::string& font_family = editor->default_family;
    bool written = true;
    if (args_.export_html) {
        step("export");
        written &= write_or_say(*args_.export_html,
                                design_core::html::document_to_html(editor->document, {}, font_family, "Export", true));
    }
    if (args_.react) {
        step("react");
        make_folders(*args_.react);
        for (design_core::NodeId root : editor->document.roots()) {
            const design_core::react::ReactExport component =
                design_core::react::layer_to_react(editor->document, root, font_family);
            written &= write_or_say(*args_.react + "/" + component.name + ".tsx", component.tsx);
            written &= write_or_say(*args_.react + "/theme.css", component.css);
        }
    }
    step("render run");
    mcp_host::RenderCli run{args_.render->out, args_.render->boxes, std::nullopt, args_.render->scale};
    if (!args_.states.empty()) run.layer = args_.states.front();
    auto rendering = render(editor, std::move(run));
    Result<design_core::Unit> outcome = co_await std::move(rendering);
    if (!outcome.ok()) print_error("render failed: " + outcome.error());
    co_return outcome.ok() && written ? 0 : 1;
}

Outcome Startup::windowed() {
    step("documents");
    documents::Documents::install();
    documents::Documents::set_windowed(true);
    step("recents");
    // Designs in the cloud mirror are listed with the cloud's, never among the recent ones.
    set_cloud_paths(cloud::is_cloud_path);
    Recents::init();
    step("settings");
    Settings::install();
    palette::apply();
    step("mcp");
    if (auto address = mcp_host::start_with(args_.port, true)) print_error("Olvik MCP server: " + *address);
    step("updates");
    updates::start();
    step("account");
    account::Account::init(std::make_shared<keys::Keychain>("Olvik account", "session"));
    step("cloud");
    cloud::Cloud::init();
    step("window");
    const std::optional<documents::WindowEntry> opened = documents::open_window();
    kit::WindowRoot* window = opened ? documents::root_of(opened->window) : nullptr;
    // The window follows the desktop's appearance from here on; an answer that came while the program
    // started, before the window could hear of it, is taken now.
    if (kit::Appearance::of_app().mode() != kit::theme().mode) palette::apply();
    if (!args_.paths.empty()) {
        // The designs open after the start callback has returned, one after another.
        step("opening task");
        QTimer::singleShot(0, QCoreApplication::instance(), [paths = args_.paths] { open_designs(paths).detach(); });
    }
    step("first window");
    first_window_step(window);
    step("activate");
    if (window != nullptr && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
    return Outcome{};
}

FirstWindow first_window_plan(bool onboarded, bool has_key, const std::optional<std::string>& keyring_failure) {
    FirstWindow plan;
    if (keyring_failure) plan.warning = "Could not read your document key from the keyring: " + *keyring_failure;
    if (!onboarded) {
        plan.welcome = true;
    } else if (!has_key && !keyring_failure) {
        plan.key_setup = true;
    }
    return plan;
}

void first_window_step(kit::WindowRoot* window) {
    if (window == nullptr) return;
    const keys::Keyring* keyring = keys::installed_keyring();
    const FirstWindow plan = first_window_plan(Settings::get().onboarded, keys::has_key(),
                                               keyring != nullptr ? keyring->load_error() : std::nullopt);
    if (plan.warning) kit::notify(window, {NoticeKind::Warning, *plan.warning});
    // Nobody waits for the welcome's end.
    if (plan.welcome) (void)welcome::Welcome::open(welcome::Step::Intro, *window);
    if (plan.key_setup) onboarding::KeySetup::open(onboarding::KeySetupMode::SetUp, *window);
}

}  // namespace olvik::start
