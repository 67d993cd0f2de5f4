#pragma once
// The one Qt application of the test program, made on first use on the offscreen platform.

#include <QApplication>

#include <cstdlib>

namespace olvik::testing {

inline QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "app-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until the queued calls posted so far (and those they post) have run.
inline void process_events() {
    qt_app();
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
}

}  // namespace olvik::testing
