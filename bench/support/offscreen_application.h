#pragma once
// The application object of a benchmark that draws with Qt (QGuiApplication, or QApplication for widgets),
// made on first use on the offscreen platform unless the environment names another, and kept for the run.

#include <cstdlib>
#include <string>

namespace olvik::bench {

template <typename Application>
Application& offscreen_application(const char* name) {
    static std::string program = name;
    static int argc = 1;
    static char* argv[] = {program.data(), nullptr};
    static Application* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new Application(argc, argv);
    }();
    return *app;
}

}  // namespace olvik::bench
