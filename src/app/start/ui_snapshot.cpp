#include "app/start/ui_snapshot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "app/account/account.h"
#include "app/async/timer.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/disk/user_dirs.h"
#include "app/documents/list.h"
#include "app/export/snapshot.h"
#include "app/images/encode.h"
#include "app/keys/keyring.h"
#include "app/kit/grab.h"
#include "app/kit/window_root.h"
#include "app/look/appearance.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/mcp_host/start.h"
#include "app/onboarding/key_setup.h"
#include "app/paper/import.h"
#include "app/program/globals.h"
#include "app/settings/updates.h"
#include "app/settings_view/settings_view.h"
#include "app/shell/shell.h"
#include "app/workspace/mcp_dialog.h"
#include "app/workspace/workspace.h"

namespace olvik {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kSpace = " \t\n\r\f\v";
// Where the window opens off the offscreen platform: out of every screen.
constexpr QPoint kFarAway{-20000, -20000};
// The client tab's port of the agent dialog's server; its connection file is never written here.
constexpr std::uint16_t kAgentPort = 7331;
// How far the offscreen screen reaches past the window.
constexpr int kScreenMargin = 1024;

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A 32-bit float as Rust's `f32::from_str` reads it: an optional sign, digits with an optional fraction
// and exponent, or "inf", "infinity" and "nan" in any letter case; nothing else, no spaces.
std::optional<float> parse_f32(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    // NOTE: `from_chars` also takes "nan(…)", which Rust does not.
    if (text.empty() || text.find('(') != std::string_view::npos) return std::nullopt;
    const char* end = text.data() + text.size();
    float value = 0;
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc::result_out_of_range && stop == end) {
        // Past the float's range Rust gives an infinity (or zero), where `from_chars` gives up.
        double wide = 0;
        auto [wide_stop, wide_error] = std::from_chars(text.data(), end, wide);
        if (wide_error != std::errc() || wide_stop != end) return std::nullopt;
        if (std::fabs(wide) > double(FLT_MAX)) return wide > 0 ? INFINITY : -INFINITY;
        return float(wide);
    }
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Two floats split at the first `separator`.
std::optional<std::pair<float, float>> parse_pair(std::string_view text, char separator) {
    const std::size_t split = text.find(separator);
    if (split == std::string_view::npos) return std::nullopt;
    const std::optional<float> first = parse_f32(text.substr(0, split));
    const std::optional<float> second = parse_f32(text.substr(split + 1));
    if (!first || !second) return std::nullopt;
    return std::pair{*first, *second};
}

// A window side: whole pixels, rounded up, at most the limit; none when it is not finite or under 1.
std::optional<int> window_side(float value) {
    if (!std::isfinite(value) || value < 1) return std::nullopt;
    return int(std::min(std::ceil(double(value)), double(kUiSizeLimit)));
}

std::optional<unsigned> parse_tab(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
    return value;
}

workspace::LeftTab left_tab_named(std::string_view name) {
    if (name == "assets") return workspace::LeftTab::Assets;
    if (name == "theme") return workspace::LeftTab::Theme;
    return workspace::LeftTab::Layers;
}

welcome::Step welcome_step_named(std::string_view name) {
    if (name == "key") return welcome::Step::Key;
    if (name == "saving") return welcome::Step::Saving;
    if (name == "agents") return welcome::Step::Agents;
    return welcome::Step::Intro;
}

std::vector<std::string> page_names(std::string_view list) {
    std::vector<std::string> names;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        names.emplace_back(
            trimmed(list.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return names;
}

// The value after `prefix`, when `word` starts with it.
std::optional<std::string_view> after(std::string_view word, std::string_view prefix) {
    if (word.substr(0, prefix.size()) != prefix) return std::nullopt;
    return word.substr(prefix.size());
}

void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

async::Task<int> finished(int status) {
    co_return status;
}

// The format the path's extension names.
std::optional<exports::Format> picture_format(std::string_view path) {
    std::string extension = file::extension(path);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return exports::Format::Png;
    if (extension == "jpg" || extension == "jpeg") return exports::Format::Jpg;
    return std::nullopt;
}

// The window's picture with straight alpha: the read-back is premultiplied.
RgbaImage picture_of(const QImage& grabbed) {
    const QImage premultiplied = grabbed.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    RgbaImage picture =
        RgbaImage::blank(std::uint32_t(premultiplied.width()), std::uint32_t(premultiplied.height()));
    const std::size_t row = std::size_t(premultiplied.width()) * 4;
    for (int y = 0; y < premultiplied.height(); ++y) {
        std::memcpy(picture.pixels.data() + std::size_t(y) * row, premultiplied.constScanLine(y), row);
    }
    exports::unpremultiply(picture);
    return picture;
}

// Writes the picture to `out`; a failure is the text after "could not save {out}: ".
design_core::Result<design_core::Unit, std::string> save(const QImage& grabbed, const std::string& out) {
    const std::optional<exports::Format> format = picture_format(out);
    if (!format) {
        const std::string extension = file::extension(out);
        if (extension.empty())
            return design_core::err(
                std::string("the path names no picture format (use .png, .jpg or .jpeg)"));
        return design_core::err("`." + extension + "` names no picture format (use .png, .jpg or .jpeg)");
    }
    auto bytes = exports::encode(picture_of(grabbed), *format);
    if (!bytes.ok()) return design_core::err(std::move(bytes).error());
    auto written = file::write_atomic(out, bytes.value());
    if (written.ok()) return design_core::Unit{};
    std::string message = std::move(written).error();
    const std::string named = file::display(out) + ": ";
    if (message.rfind(named, 0) == 0) message.erase(0, named.size());
    return design_core::err(std::move(message));
}

// One run: the window and what the capture job needs of the states. The window goes with it.
struct Run {
    EditorHandle editor;
    std::string out;
    UiStates states;
    UiSnapshotHooks hooks;
    QPointer<kit::WindowRoot> window;

    ~Run() {
        if (window) delete window.data();
    }
};

// A frame drawn: what is posted (layouts, updates) is handled and the window paints.
void draw(kit::WindowRoot& window) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    window.repaint();
}

// A press, release or move of the pointer as the window system delivers a person's.
// NOTE: QTest's own overloads move a point (0, 0) to the window's centre; their common road does not.
void pointer(QWindow* window, QPoint at, Qt::MouseButtons buttons, Qt::MouseButton button,
             QEvent::Type type) {
    // Stamps far enough apart that no two events make a double click.
    QTest::lastMouseTimestamp += 1000;
    QTestPrivate::qtestMouseButtons = buttons;
    qt_handleMouseEvent(window, at, window->mapToGlobal(QPointF(at)), buttons, button, type, Qt::NoModifier,
                        QTest::lastMouseTimestamp);
    QCoreApplication::processEvents();
}

std::vector<QPointer<QWidget>> shown_popups() {
    std::vector<QPointer<QWidget>> popups;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowType() == Qt::Popup) popups.emplace_back(top);
    }
    return popups;
}

// The menus the click opened, placed as on a screen the window fills, whatever screen the platform has
// around the window: at the click, moved left where they would pass the window's right edge and flipped
// above the click where they would pass its bottom, so that the picture shows them whole.
void place_in_window(const std::vector<QPointer<QWidget>>& before, QPoint click, const QRect& window) {
    for (const QPointer<QWidget>& popup : shown_popups()) {
        if (std::find(before.begin(), before.end(), popup) != before.end()) continue;
        const QSize size = popup->frameGeometry().size();
        QPoint at = click;
        if (at.x() + size.width() > window.x() + window.width()) at.setX(window.x() + window.width() - size.width());
        if (at.y() + size.height() > window.y() + window.height()) at.setY(click.y() - size.height());
        at.setX(std::max(at.x(), window.x()));
        at.setY(std::max(at.y(), window.y()));
        if (popup->pos() != at) popup->move(at);
    }
}

// Menus opened without a parent (the canvas's) name no window of their own, and a picture of a window
// composes only its own; in this mode every menu is the one window's.
void claim_popups(kit::WindowRoot& window) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->parentWidget() != nullptr) continue;
        if (top->windowType() != Qt::Popup && top->windowType() != Qt::ToolTip) continue;
        QWindow* handle = top->windowHandle();
        if (handle != nullptr && handle->transientParent() == nullptr)
            handle->setTransientParent(window.windowHandle());
    }
}

// True while a workspace of `window` shows, or is about to hide, the zoom label.
bool zoom_label_due(const kit::WindowRoot& window) {
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (const auto* shown = dynamic_cast<const workspace::Workspace*>(child); shown && shown->zoom_flash_until())
            return true;
    }
    return false;
}

async::Task<int> capture(std::shared_ptr<Run> run) {
    const UiStates& states = run->states;
    // The window has its size since it opened; the views settle.
    co_await async::sleep_for(300ms);
    // The appearance as a window takes it: the desktop portal's answer, or the end of its wait. The
    // answer may have come while the design loaded, before the window could hear of it.
    const kit::Appearance& appearance = kit::Appearance::of_app();
    while (!appearance.portal_settled()) co_await async::sleep_for(50ms);
    if (appearance.color_scheme() && appearance.mode() != kit::theme().mode) palette::apply();
    // The Paper imports, each given a fixed time.
    if (states.paper && run->window) {
        file::import_from_paper(run->editor, documents::window_side(run->window.data()));
        co_await async::sleep_for(6000ms);
    }
    if (states.paper_link && run->window) {
        file::import_paper_link(run->editor, *states.paper_link, documents::window_side(run->window.data()));
        co_await async::sleep_for(6000ms);
    }
    // The layout brought up to date, the selection made.
    if (run->window) {
        run->editor->ensure_layout();
        run->editor->select(states.selection);
        draw(*run->window);
    }
    // One right-click, then the pointer moved on, as a person's hand does.
    if (states.right_click && run->window && run->window->windowHandle() != nullptr) {
        const QPoint at(int(std::lround(states.right_click->x)), int(std::lround(states.right_click->y)));
        QPointer<QWindow> handle = run->window->windowHandle();
        const std::vector<QPointer<QWidget>> before = shown_popups();
        pointer(handle, at, Qt::RightButton, Qt::RightButton, QEvent::MouseButtonPress);
        if (handle) pointer(handle, at, Qt::NoButton, Qt::RightButton, QEvent::MouseButtonRelease);
        if (run->window)
            place_in_window(before, run->window->mapToGlobal(at),
                            QRect(run->window->mapToGlobal(QPoint(0, 0)), run->window->size()));
        if (run->window) draw(*run->window);
        co_await async::sleep_for(300ms);
        if (handle) pointer(handle, at + QPoint(40, 75), Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
        if (run->window) draw(*run->window);
        co_await async::sleep_for(200ms);
    }
    // The last wait, a frame and its picture.
    co_await async::sleep_for(200ms);
    // A change of zoom shows the zoom label for 0.9 s: the picture waits until it has gone (2 s at most),
    // since whether it caught the label would depend on how long the steps before took.
    for (int turn = 0; turn < 40 && run->window && zoom_label_due(*run->window); ++turn)
        co_await async::sleep_for(50ms);
    if (!run->window) {
        say("render failed: window not found");
        co_return 1;
    }
    draw(*run->window);
    if (run->hooks.before_capture) run->hooks.before_capture(*run->window);
    claim_popups(*run->window);
    const QImage grabbed = kit::grab_window(run->window.data());
    if (grabbed.isNull()) {
        say("render failed: the window gave no picture");
        co_return 1;
    }
    // The file, by its extension.
    auto saved = save(grabbed, run->out);
    if (!saved.ok()) {
        say("could not save " + paths::display(run->out) + ": " + saved.error());
        co_return 1;
    }
    co_return 0;
}

// The workspace of the front tab, if it is a design's.
workspace::Workspace* front_workspace(shell::Shell& view) {
    const std::optional<std::uint64_t> front = view.active();
    const shell::Tab* tab = front ? view.tab(*front) : nullptr;
    return tab != nullptr && tab->kind == shell::TabKind::Document ? tab->workspace.data() : nullptr;
}

}  // namespace

UiStates read_ui_states(std::span<const std::string> words) {
    UiStates states;
    bool sized = false, clicked = false, agent = false;
    for (const std::string& word : words) {
        if (auto value = after(word, "size:")) {
            if (sized) continue;
            sized = true;
            if (auto pair = parse_pair(*value, 'x')) {
                const std::optional<int> width = window_side(pair->first), height = window_side(pair->second);
                if (width && height) states.size = UiSize{*width, *height};
            }
        } else if (auto value = after(word, "tab:")) {
            if (!states.tab) states.tab = left_tab_named(*value);
        } else if (auto value = after(word, "pages:")) {
            if (!states.pages) states.pages = page_names(*value);
        } else if (word == "home") {
            states.home = true;
        } else if (auto value = after(word, "settings:")) {
            if (!states.settings) states.settings = std::string(*value);
        } else if (word == "rename-tab") {
            states.rename_tab = true;
        } else if (auto value = after(word, "agent:")) {
            if (agent) continue;
            agent = true;
            states.agent_tab = parse_tab(*value);
        } else if (auto value = after(word, "welcome:")) {
            if (!states.welcome) states.welcome = welcome_step_named(*value);
        } else if (auto value = after(word, "update:")) {
            if (!states.update) states.update = std::string(*value);
        } else if (word == "agent-working") {
            states.agent_working = true;
        } else if (word == "onboarding") {
            states.onboarding = true;
        } else if (auto value = after(word, "right-click:")) {
            if (clicked) continue;
            clicked = true;
            auto pair = parse_pair(*value, ',');
            if (pair && std::isfinite(pair->first) && std::isfinite(pair->second)) {
                states.right_click = design_core::Point{pair->first, pair->second};
            }
        } else if (word == "paper") {
            states.paper = true;
        } else if (auto value = after(word, "paper-link:")) {
            if (!states.paper_link) states.paper_link = paper::parse_link(*value);
        } else if (auto id = design_core::NodeId::parse(word)) {
            states.selection.push_back(*id);
        }
    }
    return states;
}

async::Task<int> ui_snapshot(EditorHandle editor, std::string out, std::vector<std::string> words,
                             bool hide_panels, UiSnapshotHooks hooks) {
    auto run = std::make_shared<Run>();
    run->editor = std::move(editor);
    run->out = std::move(out);
    run->states = read_ui_states(words);
    run->hooks = std::move(hooks);
    const UiStates& states = run->states;
    Editor& design = *run->editor;

    // Pages appended to the document itself: no undo step, no event.
    if (states.pages) {
        for (const std::string& name : *states.pages) design.document.add_page(name, std::nullopt);
    }
    // The account page shows a signed-out account that sends nothing.
    if (Globals::of_app().get<account::Account>() == nullptr) {
        account::Account::init(std::make_shared<keys::MemoryStore>());
    }

    // The window, with the shell as its root view.
    QGuiApplication::setDesktopFileName(
        QString::fromUtf8(documents::kApplicationId.data(), qsizetype(documents::kApplicationId.size())));
    auto* window = new kit::WindowRoot;
    run->window = window;
    auto* view = new shell::Shell(window);
    window->set_content(view);
    const QPoint origin =
        QGuiApplication::platformName() == QLatin1String("offscreen") ? QPoint(0, 0) : kFarAway;
    window->setGeometry(QRect(origin, QSize(states.size.width, states.size.height)));
    // NOTE: window managers keep part of every window they manage on a screen (openbox a tenth of it);
    // unmanaged, the window stays where it was put, out of sight.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        window->setWindowFlag(Qt::X11BypassWindowManagerHint);
    window->show();
    // The front window, as a person's is when they click in it; on a desktop it would take the keyboard
    // from whoever is typing there.
    if (origin != kFarAway) window->activateWindow();
    if (window->windowHandle() == nullptr || !window->isVisible()) {
        say("render failed: could not open a window");
        return finished(1);
    }
    design.window = window;

    // The shell: the design's tab, the panels, the settings tab, the rename.
    if (!states.home) view->add_document(1, run->editor);
    if (workspace::Workspace* front = front_workspace(*view)) {
        if (hide_panels) {
            if (front->show_layers()) front->toggle_layers();
            if (front->show_inspector()) front->toggle_inspector();
        }
        if (states.tab) front->choose_left_tab(*states.tab);
    }
    if (states.settings) {
        view->open_settings(2);
        const shell::Tab* tab = view->tab(2);
        auto* settings =
            tab != nullptr ? dynamic_cast<settings_view::SettingsView*>(tab->settings.data()) : nullptr;
        if (settings != nullptr) settings->show_page(*states.settings);
    }
    if (states.rename_tab) view->start_rename(1);
    // The agent dialog over a server that writes no connection file.
    if (states.agent_tab) {
        (void)mcp_host::start_with(kAgentPort, false);
        workspace::AGENT_TAB = *states.agent_tab;
        (void)workspace::show_mcp_dialog(*window);
    }
    // The welcome, the update, an agent at work, the key set-up.
    if (states.welcome) (void)welcome::Welcome::open(*states.welcome, *window);
    if (states.update) Globals::of_app().set(Updates{*states.update});
    if (states.agent_working) {
        Editor::Update update(design);
        design.agent.record_call("write_html", design.now());
        design.notify();
    }
    if (states.onboarding) (void)onboarding::KeySetup::open(onboarding::KeySetupMode::SetUp, *window);
    // The rest waits for the capture job.
    return capture(std::move(run));
}

SnapshotScreen::SnapshotScreen(std::span<const std::string> states) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen != nullptr && std::string_view(chosen) != "offscreen") return;
    // Room beyond the window's right and bottom edges, so that a menu opened near them opens at the click
    // first; the capture then places it inside the window, as on a screen the window fills.
    const UiSize window = read_ui_states(states).size;
    const UiSize size{window.width + kScreenMargin, window.height + kScreenMargin};
    std::string pattern = (std::filesystem::temp_directory_path() / "olvik-screen-XXXXXX.json").string();
    const int fd = ::mkstemps(pattern.data(), 5);
    if (fd < 0) return;  // the platform's own screen: menus near its edge may move
    const std::string text =
        "{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": false, "
        "\"screens\": [{\"name\": \"snapshot\", \"x\": 0, \"y\": 0, \"width\": " +
        std::to_string(size.width) + ", \"height\": " + std::to_string(size.height) +
        ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    file_ = pattern;
    if (!written) return;
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file_).c_str(), 1);
}

SnapshotScreen::~SnapshotScreen() {
    if (!file_.empty()) ::unlink(file_.c_str());
}

}  // namespace olvik
