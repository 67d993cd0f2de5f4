#pragma once
// Running the application's tasks in tests: one application object for the test program (a widget
// application on the offscreen platform, so widget tests share it; the one a test program made itself
// when it has one), and an event loop turned until a condition holds or a deadline passes.

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace olvik::testing {

inline QCoreApplication& qt_application() {
    static int argc = 1;
    static char name[] = "app-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = []() -> QCoreApplication* {
        if (QCoreApplication* made = QCoreApplication::instance()) return made;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A test that runs with the application object in place.
class QtTest : public ::testing::Test {
  protected:
    void SetUp() override { qt_application(); }
};

// How long a test waits for work before calling it hung: a bound on hangs, not on speed. A sanitizer
// build runs many times slower, more so on a machine running every test at once.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::seconds kHangBound{120};
#else
inline constexpr std::chrono::seconds kHangBound{20};
#endif

// True when `done` held before the deadline.
inline bool run_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = kHangBound) {
    qt_application();
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QEventLoop turn;
        QTimer::singleShot(2, &turn, &QEventLoop::quit);
        turn.exec();
    }
    return true;
}

// Runs the task to its end and gives its result.
template <typename Task>
auto run_task(Task& task, std::chrono::milliseconds deadline = kHangBound)
    -> decltype(task.result()) {
    qt_application();
    bool finished = false;
    task.start([&] { finished = true; });
    if (!run_until([&] { return finished; }, deadline)) throw std::runtime_error("the task did not finish");
    return task.result();
}

}  // namespace olvik::testing
