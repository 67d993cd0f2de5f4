// The entry point: the JSX-to-HTML converter, the stdio MCP bridge, or the program (with its headless
// render and snapshot runs), chosen from the command line.
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/assets/app_assets.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/file/component_html.h"
#include "app/look/app_icon.h"
#include "app/program/version.h"
#include "app/settings/settings.h"
#include "app/shaders/html_runtime.h"
#include "app/shaders/worker.h"
#include "app/start/args.h"
#include "app/start/startup.h"
#include "app/start/ui_snapshot.h"
#include "app/text/svg_fonts.h"
#include "design-mcp/bridge.h"
#include "images/svg.h"

namespace {

using namespace olvik;

int convert_jsx(const start::ConvertJsx& convert) {
    auto source = file::read_bounded(convert.source, 64ull * 1024 * 1024);
    if (!source.ok()) {
        std::fprintf(stderr, "%s\n", source.error().c_str());
        return 1;
    }
    const std::string text(source.value().begin(), source.value().end());
    auto page = file::component_html_with(text, convert.source, settings::read().preferences.fetch_from_web);
    if (!page.ok()) {
        std::fprintf(stderr, "olvik: %s\n", page.error().c_str());
        return 1;
    }
    auto written = file::write_atomic(convert.output, std::span(reinterpret_cast<const std::uint8_t*>(page.value().data()),
                                                                page.value().size()));
    if (!written.ok()) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return 0;
}

int bridge(const start::StdioBridge& bridge) {
    auto bridged = design_mcp::run_stdio_bridge_mode(bridge.port ? std::optional<std::string_view>(*bridge.port)
                                                                 : std::nullopt);
    if (!bridged) {
        std::fprintf(stderr, "mcp bridge: %s\n", bridged.error().c_str());
        return 1;
    }
    return 0;
}

// Headless runs keep the toolkit's notices off the error stream, which holds only the program's own
// messages.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// While the toolkit connects to the display its notices are held back: a failure to connect is Qt's
// fatal error, which would abort the process, and becomes the program's own message instead.
struct HeldNotice {
    QtMsgType type;
    std::string category;
    QString message;
};
std::vector<HeldNotice> held_notices;
bool hold_quietly = false;
// What a run says when the toolkit finds no display: a snapshot, which needs its window, as a render
// failure.
const char* no_display = "could not open a window: no display";

void hold_while_connecting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", no_display);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (!hold_quietly) held_notices.push_back({type, context.category ? context.category : "", message});
}

int program(int argc, char** argv, start::Args args) {
    const bool headless = args.headless();
    if (headless) {
        // Render runs draw offscreen unless the platform was chosen.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    } else if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
               std::getenv("WAYLAND_DISPLAY") == nullptr) {
        std::fprintf(stderr, "could not open a window: no display\n");
        return 1;
    }
    hold_quietly = headless;
    if (args.snapshot) no_display = "render failed: could not open a window";
    const QtMessageHandler previous = qInstallMessageHandler(hold_while_connecting);
    // A snapshot's offscreen screen is read while the application object is made.
    std::optional<SnapshotScreen> screen;
    if (args.snapshot) screen.emplace(args.snapshot->states);
    QApplication app(argc, argv);
    screen.reset();
    if (headless) {
        qInstallMessageHandler(quiet);
    } else {
        qInstallMessageHandler(previous);
        // The held notices go where they would have gone.
        for (const HeldNotice& notice : held_notices) {
            const QMessageLogContext context(nullptr, 0, nullptr,
                                             notice.category.empty() ? "default" : notice.category.c_str());
            if (previous != nullptr) {
                previous(notice.type, context, notice.message);
            } else {
                std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(notice.type, context, notice.message)));
            }
        }
        held_notices.clear();
        QApplication::setWindowIcon(app_icon::window_icon());
    }
    assets::install(std::make_shared<assets::AppAssets>());
    int status = 0;
    start::Startup startup(std::move(args));
    QTimer::singleShot(0, &app, [&] {
        const start::Outcome outcome = startup.run([&](int finished) {
            status = finished;
            QCoreApplication::quit();
        });
        if (outcome.quit) {
            status = outcome.status;
            QCoreApplication::quit();
        }
    });
    app.exec();
    // Shader threads end when their channels close; one still inside a long render is not waited for
    // longer than this, and then the program ends without running static destructors under it.
    olvik::shaders::end_workers_before_exit(status, std::chrono::seconds(2));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    if (!arguments.empty() && arguments.front() == "--version") {
        std::printf("olvik %.*s\n", int(version().size()), version().data());
        return 0;
    }
    // Every page the program writes (exports, the stored form, the agents' HTML, React components) draws
    // its shader fills from the catalog.
    olvik::shaders::install_html_runtime();
    // Text inside SVG pictures resolves generic families as browsers' SVG does.
    images::install_svg_font_config(&text::svg_fonts);
    start::Mode mode = start::select_mode(arguments);
    if (std::holds_alternative<start::ShowUsage>(mode)) {
        std::fwrite(start::usage.data(), 1, start::usage.size(), stdout);
        return 0;
    }
    if (auto* error = std::get_if<start::UsageError>(&mode)) {
        std::fprintf(stderr, "olvik: %s\n", error->problem.c_str());
        std::fwrite(start::usage.data(), 1, start::usage.size(), stderr);
        return 1;
    }
    if (auto* convert = std::get_if<start::ConvertJsx>(&mode)) return convert_jsx(*convert);
    if (auto* stdio = std::get_if<start::StdioBridge>(&mode)) return bridge(*stdio);
    return program(argc, argv, std::move(std::get<start::Args>(mode)));
}
