/*
 * Prepares the process and builds the QApplication so that UI runs look the same on different
 * machines. The environment has to be set first, because Qt reads its platform and scale variables
 * when the application object is made. application() does both in that order on first use and
 * hands back the same object afterwards. The temporary folder is shared through one static path.
 */
#include "environment.h"

#include <QFont>
#include <QFontInfo>
#include <QStyleFactory>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "design-core/base/check.h"

namespace olvik::ui_test {

namespace {

// Empty until the first call of prepare_environment(), which is how that function knows whether
// the folder has been made.
std::filesystem::path& folder() {
    static std::filesystem::path path;
    return path;
}

void remove_run_folder() {
    std::error_code ignored;
    // The error code keeps a failed removal from throwing while the process exits.
    if (!folder().empty()) std::filesystem::remove_all(folder(), ignored);
}

std::filesystem::path make_run_folder() {
    // mkdtemp() replaces the X's in place, so `pattern` holds the real folder name after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "olvik-ui-XXXXXX").string();
    OLVIK_CHECK(mkdtemp(pattern.data()) != nullptr, "a temporary folder for the UI run");
    std::filesystem::path path(pattern);
    for (const char* sub : {"config", "data", "cache", "state", "runtime", "home"}) {
        std::filesystem::create_directories(path / sub);
    }
    // The XDG specification asks for a runtime folder that its owner alone can access.
    std::filesystem::permissions(path / "runtime", std::filesystem::perms::owner_all);
    // The static path exists before this registration, since the caller has already used folder().
    // Exit handlers run in reverse order, so the removal happens before the path is destroyed.
    std::atexit(remove_run_folder);
    return path;
}

void set(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

}  // namespace

bool system_font() {
    const char* font = std::getenv("OLVIK_UI_FONT");
    return font != nullptr && std::strcmp(font, "system") == 0;
}

const std::filesystem::path& run_folder() {
    return folder();
}

void prepare_environment(const UiOptions& options) {
    // A second call keeps the folder and sets the variables again.
    if (folder().empty()) folder() = make_run_folder();
    const std::filesystem::path& home = folder();
    set("XDG_CONFIG_HOME", (home / "config").string());
    set("XDG_DATA_HOME", (home / "data").string());
    set("XDG_CACHE_HOME", (home / "cache").string());
    set("XDG_STATE_HOME", (home / "state").string());
    set("XDG_RUNTIME_DIR", (home / "runtime").string());
    // A bus address that names nothing: every session-bus call fails at once instead of reaching the
    // desktop of whoever runs the tests. A private test session (tests/app/keyring/session.sh, with its
    // own keyring) is kept.
    if (std::getenv("OLVIK_KEYRING_SESSION") == nullptr)
        set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "runtime" / "no-session-bus").string());
    // Values inherited from the user's shell would change the style, scale, font size or input
    // method of the run.
    for (const char* name : {"QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "QT_IM_MODULE", "QT_SCALE_FACTOR",
                             "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_QPA_GENERIC_PLUGINS"}) {
        unsetenv(name);
    }
    if (options.platform == Platform::Offscreen) {
        const std::filesystem::path config = home / "screen.json";
        std::ofstream out(config);
        out << "{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": false, \"screens\": [{"
            << "\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " << options.screen_width
            << ", \"height\": " << options.screen_height
            << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": " << options.scale << "}]}\n";
        // Closing writes the buffered text out, so the file is complete when Qt opens it.
        out.close();
        set("QT_QPA_PLATFORM", "offscreen:configfile=" + config.string());
        set("QT_QPA_OFFSCREEN_NO_GLX", "1");
    } else {
        set("QT_QPA_PLATFORM", "xcb");
        unsetenv("QT_QPA_OFFSCREEN_NO_GLX");
        // The screen file above exists for the offscreen platform alone, so under xcb the scale
        // travels in this variable.
        if (options.scale != 1) set("QT_SCALE_FACTOR", std::to_string(options.scale));
    }
}

QApplication& start_application(const UiOptions& options, int& argc, char** argv) {
    (void)options;
    // The object is not deleted here. Qt keeps the reference to `argc`, so it and `argv` must live
    // as long as the application.
    auto* app = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    if (!system_font()) {
        QFont font("DejaVu Sans", 9);
        font.setStyleHint(QFont::SansSerif);
        QApplication::setFont(font);
        // QFontInfo describes the font Qt really matched, which exposes a substitute. The run goes
        // on with it after the warning.
        if (QFontInfo(font).family() != "DejaVu Sans") {
            std::fprintf(stderr, "warning: the interface font DejaVu Sans is not installed\n");
        }
    }
    // A blinking cursor or a half-finished menu animation would make pictures depend on the moment
    // they are taken.
    QApplication::setCursorFlashTime(0);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    return *app;
}

QApplication& application() {
    static QApplication* app = [] {
        UiOptions options;
        if (const char* scale = std::getenv("OLVIK_UI_SCALE"); scale != nullptr) {
            double value = 0;
            const char* end = scale + std::strlen(scale);
            // The whole string must be a number above zero: "1.5" is taken, while "1.5x" and "0"
            // leave the scale at 1.
            if (std::from_chars(scale, end, value).ptr == end && value > 0) options.scale = value;
        }
        prepare_environment(options);
        // Static, because Qt goes on using these after this function has returned.
        static int argc = 1;
        static char name[] = "app-ui-tests";
        static char* argv[] = {name, nullptr};
        return &start_application(options, argc, argv);
    }();
    return *app;
}

}  // namespace olvik::ui_test
