// `ui_snapshot` in the test process on the offscreen platform: each state word, with a design loaded as
// the command line loads it, gives the window the dump (taken just before the capture) says it should
// have, and its picture lands in build/ui-shots/snapshot/. The agent dialog's server answers while the
// run lasts and writes no connection file; a right-click opens the layer menu placed as on a screen the
// window fills, whole in the picture; Paper's frames come from the stand-in Paper server.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/fake_paper.h"
#include "app/async/clock.h"
#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/mcp_host/start.h"
#include "app/onboarding/key_setup.h"
#include "app/onboarding/welcome.h"
#include "app/paper_client/session.h"
#include "app/program/globals.h"
#include "app/settings/updates.h"
#include "app/settings_view/settings_view.h"
#include "app/shell/shell.h"
#include "app/start/headless.h"
#include "app/start/ui_snapshot.h"
#include "app/workspace/mcp_dialog.h"
#include "app/workspace/workspace.h"
#include "ui_test.h"
#include "window_probe.h"
#include "app/support/qt_loop.h"

namespace olvik::ui_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using design_core::NodeId;
using nlohmann::ordered_json;

const fs::path kDesign = fs::path(OLVIK_APP_DATA) / "ui-snapshot" / "design.html";

fs::path shots() {
    const char* scale = std::getenv("OLVIK_UI_SCALE");
    fs::path folder = fs::path(OLVIK_UI_SHOTS) / "snapshot";
    if (scale != nullptr && std::string_view(scale) != "1") folder /= std::string("scale-") + scale;
    fs::create_directories(folder);
    return folder;
}

// The body of a GET on the loopback port, or nothing when nobody answers.
std::optional<std::string> get(std::uint16_t port, const std::string& path) {
    std::string answer;
    CURL* easy = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 3000L);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
            static_cast<std::string*>(user)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    if (code != CURLE_OK) return std::nullopt;
    return answer;
}

// The first element `id` of a dump, depth first; null when there is none.
const ordered_json* find_in(const ordered_json& node, std::string_view id) {
    if (node.is_array()) {
        for (const ordered_json& item : node) {
            if (const ordered_json* found = find_in(item, id)) return found;
        }
        return nullptr;
    }
    if (node.value("id", "") == id) return &node;
    if (node.contains("children")) return find_in(node["children"], id);
    return nullptr;
}

bool shows(const ordered_json& dump, std::string_view id) {
    const ordered_json* found = find_in(dump, id);
    return found != nullptr && found->value("visible", false);
}

// What a run left to look at: the dump of every window just before the capture, what the window's
// views said then, the status and the picture.
struct Seen {
    ordered_json dump;
    QSize window;
    std::optional<std::uint64_t> front_tab;  // none: Home
    std::vector<std::uint64_t> tabs;
    std::optional<workspace::LeftTab> left_tab;
    bool layers_shown = false, inspector_shown = false;
    int settings_page = -1;
    std::optional<std::string> renaming;  // the rename input's text
    std::vector<std::string> dialogs;
    std::optional<welcome::Step> welcome;
    std::optional<std::string> update;
    std::optional<std::uint16_t> server_port;
    std::optional<std::string> health;  // the server's /health while the run lasts
    unsigned agent_tab = 0;
    QRect menu;           // the open popup menu in window coordinates
    QImage menu_picture;  // its own picture
    std::size_t undo_steps = 0;
    std::size_t roots = 0;
    std::vector<NodeId> selection;
    std::vector<std::string> pages;
    bool agent_live = false;
    int status = -1;
    QImage picture;
};

class UiSnapshot : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        workspace::AGENT_TAB = 0;
    }
    void TearDown() override {
        async::install_clock(nullptr);
        Globals::of_app().remove<mcp_host::McpServer>();
        Globals::of_app().remove<Updates>();
        workspace::AGENT_TAB = 0;
        settle();
    }

    EditorHandle load() {
        EditorHandle editor = Editor::create();
        auto loading = start::headless_load(editor, kDesign.string());
        bool done = false;
        loading.start([&] { done = true; });
        EXPECT_TRUE(testing::run_until([&] { return done; }));
        EXPECT_TRUE(loading.result().ok()) << loading.result().error();
        return editor;
    }

    // Runs the snapshot of `states` to its end: on a fake clock moved in small steps, or, for the runs
    // that wait on real background work (the Paper imports), on the system's.
    Seen run(const std::string& name, const std::vector<std::string>& states, bool hide_panels = false,
             bool real_time = false) {
        EditorHandle editor = load();
        return run_on(editor, name, states, hide_panels, real_time);
    }

    Seen run_on(EditorHandle editor, const std::string& name, const std::vector<std::string>& states,
                bool hide_panels = false, bool real_time = false) {
        std::shared_ptr<async::FakeClock> clock;
        if (!real_time) {
            clock = std::make_shared<async::FakeClock>();
            async::install_clock(clock);
        }
        Seen seen;
        UiSnapshotHooks hooks;
        hooks.before_capture = [&](kit::WindowRoot& window) { look(window, *editor, seen); };
        const fs::path out = shots() / (name + ".png");
        auto task = ui_snapshot(editor, out.string(), states, hide_panels, std::move(hooks));
        bool done = false;
        task.start([&] { done = true; });
        const auto end = std::chrono::steady_clock::now() + 40s;
        while (!done && std::chrono::steady_clock::now() < end) {
            settle();
            if (clock) {
                clock->advance(10ms);
            } else {
                QEventLoop turn;
                QTimer::singleShot(5, &turn, &QEventLoop::quit);
                turn.exec();
            }
        }
        EXPECT_TRUE(done) << name << ": the snapshot did not end";
        if (done) seen.status = task.result();
        task.reset();
        settle();
        async::install_clock(nullptr);
        seen.picture = QImage(QString::fromStdString(out.string()));
        return seen;
    }

    static void look(kit::WindowRoot& window, Editor& editor, Seen& seen) {
        seen.dump = dump_windows();
        seen.window = window.size();
        auto* view = qobject_cast<shell::Shell*>(window.content());
        if (view != nullptr) {
            seen.front_tab = view->active();
            for (const shell::Tab& tab : view->tabs()) seen.tabs.push_back(tab.id);
            if (const shell::Tab* front = view->active() ? view->tab(*view->active()) : nullptr) {
                if (front->workspace) {
                    seen.left_tab = front->workspace->left_tab();
                    seen.layers_shown = front->workspace->show_layers();
                    seen.inspector_shown = front->workspace->show_inspector();
                }
            }
            if (const shell::Tab* settings = view->tab(2)) {
                if (auto* page = dynamic_cast<settings_view::SettingsView*>(settings->settings.data())) {
                    seen.settings_page = page->page();
                }
            }
            if (view->rename() && view->rename()->input) {
                seen.renaming = view->rename()->input->text().toStdString();
            }
        }
        seen.dialogs = window.dialog_titles();
        if (auto* shown = window.findChild<welcome::Welcome*>()) seen.welcome = shown->step();
        if (const Updates* updates = Globals::of_app().get<Updates>()) seen.update = updates->available;
        if (const auto* server = Globals::of_app().get<mcp_host::McpServer>(); server && server->server) {
            seen.server_port = server->port();
            seen.health = get(server->port(), "/health");
        }
        seen.agent_tab = workspace::agent_tab();
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            seen.menu =
                QRect(menu->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), menu->size());
            seen.menu_picture = menu->grab().toImage();
        }
        seen.selection = editor.selection;
        for (const design_core::Page& page : editor.document.pages()) seen.pages.push_back(page.name);
        seen.agent_live = editor.agent.live(editor.now());
        seen.undo_steps = editor.document.undo_steps().size();
        seen.roots = editor.document.roots().size();
    }
};

const QSize kDefault{1280, 800};

// The picture's size for a window of `size`: the screen's device pixel ratio times it.
QSize in_pixels(QSize size) {
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    return QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
}

// Where the menu's own picture lies in the window's picture, within `slack` pixels of `at` (device
// pixels): the offset at which a patch of its top-left corner matches pixel for pixel.
std::optional<QPoint> menu_corner_in(const QImage& picture, const QImage& menu, QPoint at, int slack) {
    const QImage shot = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage own = menu.convertToFormat(QImage::Format_ARGB32);
    const int patch = std::min({24, own.width(), own.height()});
    for (int dy = -slack; dy <= slack; ++dy) {
        for (int dx = -slack; dx <= slack; ++dx) {
            const QPoint corner = at + QPoint(dx, dy);
            // The menu's rounded corner leaves its outermost pixels (partly) clear: there the picture
            // shows what lies behind the menu, so only the menu's opaque pixels are compared.
            bool same = true;
            int opaque = 0;
            for (int y = 0; y < patch && same; ++y) {
                for (int x = 0; x < patch && same; ++x) {
                    if (qAlpha(own.pixel(x, y)) != 255) continue;
                    ++opaque;
                    const QPoint p = corner + QPoint(x, y);
                    same = shot.rect().contains(p) && shot.pixel(p) == own.pixel(x, y);
                }
            }
            if (same && opaque * 4 >= patch * patch * 3) return corner;
        }
    }
    return std::nullopt;
}

struct Case {
    std::string name;
    std::vector<std::string> states;
    std::function<void(const Seen&)> check;
    bool hide_panels = false;
};

// The design's tab in front with its workspace, as every run without "home" or "settings:" has it.
void design_in_front(const Seen& seen) {
    EXPECT_EQ(seen.front_tab, std::optional<std::uint64_t>(1));
    EXPECT_TRUE(shows(seen.dump, "workspace"));
    EXPECT_TRUE(shows(seen.dump, "tab-1"));
}

TEST_F(UiSnapshot, EachStateShowsInTheDumpAndThePicture) {
    const fs::path connection = run_folder() / "config" / "olvik" / "mcp-connection.json";
    // Other runs on the machine may hold 7331 for a while; it counts only when it was free just before.
    bool port_was_free = false;
    const std::vector<Case> cases = {
        {"none",
         {},
         [](const Seen& seen) {
             EXPECT_EQ(seen.window, kDefault);
             EXPECT_EQ(seen.picture.size(), in_pixels(kDefault));
             design_in_front(seen);
             EXPECT_EQ(seen.tabs, std::vector<std::uint64_t>{1});
             EXPECT_TRUE(seen.selection.empty());
             EXPECT_TRUE(seen.dialogs.empty());
             EXPECT_EQ(seen.left_tab, workspace::LeftTab::Layers);
             EXPECT_TRUE(seen.layers_shown && seen.inspector_shown);
             EXPECT_FALSE(seen.server_port.has_value());
             EXPECT_FALSE(seen.agent_live);
         }},
        {"size-800x600",
         {"size:800x600"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.window, QSize(800, 600));
             EXPECT_EQ(seen.picture.size(), in_pixels(QSize(800, 600)));
             const ordered_json* root = find_in(seen.dump, "window-root");
             ASSERT_NE(root, nullptr);
             EXPECT_EQ((*root)["geometry"], ordered_json::parse("[0, 0, 800, 600]"));
             design_in_front(seen);
         }},
        {"size-capital-x", {"size:800X600"}, [](const Seen& seen) { EXPECT_EQ(seen.window, kDefault); }},
        {"size-no-height", {"size:800x"}, [](const Seen& seen) { EXPECT_EQ(seen.window, kDefault); }},
        {"size-space", {"size: 800x600"}, [](const Seen& seen) { EXPECT_EQ(seen.window, kDefault); }},
        {"size-two",
         {"size:800x600", "size:1024x768"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.window, QSize(800, 600));
             EXPECT_EQ(seen.picture.size(), in_pixels(QSize(800, 600)));
         }},
        {"tab-assets",
         {"tab:assets"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.left_tab, workspace::LeftTab::Assets);
             EXPECT_TRUE(shows(seen.dump, "assets-panel"));
             EXPECT_FALSE(shows(seen.dump, "layers-panel"));
         }},
        {"tab-theme",
         {"tab:theme"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.left_tab, workspace::LeftTab::Theme);
             EXPECT_TRUE(shows(seen.dump, "theme-panel"));
             EXPECT_FALSE(shows(seen.dump, "layers-panel"));
         }},
        {"tab-pages",
         {"tab:pages"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.left_tab, workspace::LeftTab::Layers);
             EXPECT_TRUE(shows(seen.dump, "layers-panel"));
         }},
        {"hide-panels",
         {},
         [](const Seen& seen) {
             EXPECT_FALSE(seen.layers_shown);
             EXPECT_FALSE(seen.inspector_shown);
             EXPECT_FALSE(shows(seen.dump, "left-panel"));
             EXPECT_FALSE(shows(seen.dump, "inspector"));
             design_in_front(seen);
         },
         true},
        {"pages",
         {"pages:Home, About ,Contact"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.pages, (std::vector<std::string>{"Page 1", "Home", "About", "Contact"}));
             EXPECT_EQ(seen.undo_steps, 0u);
             design_in_front(seen);
         }},
        {"home-tab-assets",
         {"home", "tab:assets"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.front_tab, std::nullopt);
             EXPECT_TRUE(seen.tabs.empty());
             EXPECT_TRUE(shows(seen.dump, "home"));
             EXPECT_EQ(find_in(seen.dump, "workspace"), nullptr);
             EXPECT_EQ(find_in(seen.dump, "assets-panel"), nullptr);
         }},
        {"settings-account",
         {"settings:account"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.front_tab, std::optional<std::uint64_t>(2));
             EXPECT_EQ(seen.tabs, (std::vector<std::uint64_t>{1, 2}));
             EXPECT_EQ(seen.settings_page, 1);
             EXPECT_TRUE(shows(seen.dump, "settings"));
             EXPECT_FALSE(shows(seen.dump, "workspace"));
         }},
        {"settings-zzz",
         {"settings:zzz"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.front_tab, std::optional<std::uint64_t>(2));
             EXPECT_EQ(seen.settings_page, 0);
         }},
        {"rename-tab",
         {"rename-tab"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.renaming, std::optional<std::string>("design"));
             const ordered_json* input = find_in(seen.dump, "rename-tab");
             ASSERT_NE(input, nullptr);
             EXPECT_TRUE(input->value("visible", false));
             EXPECT_EQ(input->value("text", ""), "design");
         }},
        {"agent-2",
         {"agent:2"},
         [&](const Seen& seen) {
             EXPECT_EQ(seen.dialogs, std::vector<std::string>{"Work with an agent"});
             EXPECT_TRUE(shows(seen.dump, "mcp-dialog"));
             EXPECT_EQ(seen.agent_tab, 2u);
             ASSERT_TRUE(seen.server_port.has_value());
             // The first free port of the ten from 7331.
             EXPECT_GE(*seen.server_port, 7331);
             EXPECT_LT(*seen.server_port, 7341);
             if (port_was_free) {
                 EXPECT_EQ(*seen.server_port, 7331);
             }
             EXPECT_TRUE(seen.health.has_value()) << "nothing answered /health during the run";
             EXPECT_FALSE(fs::exists(connection));
         }},
        {"agent-x2",
         {"agent:x2"},
         [&](const Seen& seen) {
             EXPECT_TRUE(seen.dialogs.empty());
             EXPECT_FALSE(shows(seen.dump, "mcp-dialog"));
             // No server of this run: the global was never installed.
             EXPECT_FALSE(seen.server_port.has_value());
         }},
        {"welcome-key",
         {"welcome:key"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.welcome, welcome::Step::Key);
             EXPECT_TRUE(shows(seen.dump, "welcome"));
         }},
        {"welcome-saving",
         {"welcome:saving"},
         [](const Seen& seen) { EXPECT_EQ(seen.welcome, welcome::Step::Saving); }},
        {"welcome-agents",
         {"welcome:agents"},
         [](const Seen& seen) { EXPECT_EQ(seen.welcome, welcome::Step::Agents); }},
        {"welcome-other",
         {"welcome:other"},
         [](const Seen& seen) { EXPECT_EQ(seen.welcome, welcome::Step::Intro); }},
        {"update",
         {"update:9.9.9"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.update, std::optional<std::string>("9.9.9"));
             EXPECT_TRUE(shows(seen.dump, "update"));
         }},
        {"agent-working",
         {"agent-working"},
         [](const Seen& seen) {
             EXPECT_TRUE(seen.agent_live);
             EXPECT_TRUE(shows(seen.dump, "agent-orb-1"));
         }},
        {"onboarding",
         {"onboarding"},
         [](const Seen& seen) {
             ASSERT_EQ(seen.dialogs.size(), 1u);
             EXPECT_TRUE(shows(seen.dump, "key-setup-view"));
         }},
        {"right-click",
         {"n9", "right-click:400,300"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.selection, std::vector<NodeId>{NodeId{9}});
             ASSERT_FALSE(seen.menu.isNull()) << "no menu opened";
             // At the click where it fits below it; a menu taller than the room below flips above the
             // click, and one that fits neither way stands at the window's top, as on a screen the
             // window fills.
             const int below = kDefault.height() - 300;
             const int y = seen.menu.height() <= below ? 300 : std::max(0, 300 - seen.menu.height());
             EXPECT_LE(std::abs(seen.menu.x() - 400), 2);
             EXPECT_LE(std::abs(seen.menu.y() - y), 2);
             EXPECT_LE(seen.menu.y() + seen.menu.height(), kDefault.height());
             const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
             const std::optional<QPoint> corner =
                 menu_corner_in(seen.picture, seen.menu_picture, QPoint(int(400 * ratio), int(y * ratio)),
                                int(std::ceil(2 * ratio)));
             EXPECT_TRUE(corner.has_value())
                 << "the menu's corner is not within 2 px of where it stands in the picture";
         }},
        // Near the window's corner the menu is placed as on a screen the window fills: moved left to end
        // at the right edge, flipped above the click; the picture shows it whole.
        {"right-click-at-the-corner",
         {"n9", "right-click:1270,790"},
         [](const Seen& seen) {
             ASSERT_FALSE(seen.menu.isNull()) << "no menu opened";
             EXPECT_EQ(seen.menu.x() + seen.menu.width(), kDefault.width());
             EXPECT_LE(std::abs(seen.menu.y() + seen.menu.height() - 790), 2);
             EXPECT_GE(seen.menu.y(), 0);
             const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
             const QPoint corner(int(std::lround(seen.menu.x() * ratio)), int(std::lround(seen.menu.y() * ratio)));
             EXPECT_TRUE(menu_corner_in(seen.picture, seen.menu_picture, corner, int(std::ceil(2 * ratio))))
                 << "the picture does not show the menu where it stands";
         },
         true},
        {"select",
         {"n12", "7"},
         [](const Seen& seen) {
             EXPECT_EQ(seen.selection, (std::vector<NodeId>{NodeId{12}, NodeId{7}}));
             EXPECT_TRUE(seen.menu.isNull());
         }},
        {"select-nothing", {"n", "+"}, [](const Seen& seen) { EXPECT_TRUE(seen.selection.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port_was_free = !get(7331, "/health").has_value();
        const Seen seen = run(c.name, c.states, c.hide_panels);
        EXPECT_EQ(seen.status, 0);
        EXPECT_FALSE(seen.picture.isNull()) << "no picture written";
        c.check(seen);
        // What the run started goes with it: the server, the update.
        Globals::of_app().remove<mcp_host::McpServer>();
        Globals::of_app().remove<Updates>();
        workspace::AGENT_TAB = 0;
        settle();
    }
}

// The frames selected in Paper, and the one a link names, come from the stand-in Paper server into the
// design before the picture.
TEST_F(UiSnapshot, PaperFramesComeInBeforeThePicture) {
    testing::FakePaper paper;
    paper.set({{"files", {{{"id", "F1"}, {"active", true}}}},
               {"tokens", {{"F1", ":root { --brand: #7c3aed; }"}}},
               {"selection", {{"F1", {"A"}}}},
               {"frames",
                {{"F1/A", "<div style=\"width: 420px; height: 260px; background: var(--brand)\"></div>"},
                 {"F1/L7", "<div style=\"width: 300px; height: 180px; background: #f59e0b\"></div>"}}}});
    const paper::Endpoint before = paper::endpoint();
    paper::Endpoint where;
    where.port = paper.port();
    where.timeout = 5000ms;
    paper::set_endpoint(where);
    for (const auto& [name, state] : std::vector<std::pair<std::string, std::string>>{
             {"paper", "paper"}, {"paper-link", "paper-link:https://app.paper.design/file/F1/L7"}}) {
        SCOPED_TRACE(name);
        const Seen seen = run(name, {state}, false, true);
        EXPECT_EQ(seen.status, 0);
        EXPECT_EQ(seen.roots, 2u) << "the imported frame is not in the design";
    }
    paper::set_endpoint(before);
}

// The same states in the dark appearance.
TEST_F(UiSnapshot, DarkPictures) {
    palette::apply(kit::Mode::Dark);
    for (const auto& [name, states] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"dark-none", {}},
             {"dark-welcome", {"welcome:key"}},
             {"dark-settings", {"settings:account"}},
             {"dark-right-click", {"n9", "right-click:400,300"}}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(name, states).status, 0);
    }
    palette::apply(kit::Mode::Light);
}

// A path whose extension names no picture format is said and ends the run with status 1; nothing is
// written.
TEST_F(UiSnapshot, AnExtensionOfNoPictureFormatFails) {
    EditorHandle editor = load();
    const fs::path out = shots() / "out.txt";
    fs::remove(out);
    ::testing::internal::CaptureStderr();
    auto task = ui_snapshot(editor, out.string(), {}, false);
    bool done = false;
    task.start([&] { done = true; });
    EXPECT_TRUE(testing::run_until([&] { return done; }));
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    EXPECT_EQ(task.result(), 1);
    EXPECT_EQ(said, "could not save " + out.string() +
                        ": `.txt` names no picture format (use .png, .jpg or .jpeg)\n");
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace olvik::ui_test
