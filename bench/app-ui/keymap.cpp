// The key filter's cost per key press: the keystrokes a press stands for, the binding lookup in the
// focus's key context and the dispatch outward to a handler.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/actions/keymap.h"

namespace {

struct Window {
    QWidget window;
    QWidget* canvas = new QWidget(&window);
    QWidget* leaf = new QWidget(new QWidget(new QWidget(canvas)));
    Window() {
        olvik::actions::set_key_context(canvas, olvik::actions::KeyContext::Canvas);
        olvik::actions::on(canvas, olvik::actions::ActionId::NudgeLeft, [] {});
        olvik::actions::on_app(olvik::actions::ActionId::Quit, [] {});
        window.show();
        leaf->setFocusPolicy(Qt::StrongFocus);
        leaf->setFocus();
    }
};

Window& window() {
    static int argc = 1;
    static char name[] = "bench-keymap";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* made = new QApplication(argc, argv);
        olvik::actions::bind_keys();
        return made;
    }();
    (void)app;
    static Window made;
    return made;
}

void press(benchmark::State& state, int key, Qt::KeyboardModifiers modifiers) {
    Window& w = window();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(w.leaf, &event);
        benchmark::DoNotOptimize(event.isAccepted());
    }
}

// A canvas binding, handled three widgets above the focus.
void BM_KeyPressDispatchedToTheCanvas(benchmark::State& state) { press(state, Qt::Key_Left, Qt::NoModifier); }
// A global binding, handled application-wide.
void BM_KeyPressDispatchedToTheApplication(benchmark::State& state) {
    press(state, Qt::Key_Q, Qt::ControlModifier);
}
// A shifted character that binds nothing and goes on to the widget.
void BM_KeyPressBindingNothing(benchmark::State& state) { press(state, Qt::Key_Question, Qt::ShiftModifier); }

}  // namespace

BENCHMARK(BM_KeyPressDispatchedToTheCanvas);
BENCHMARK(BM_KeyPressDispatchedToTheApplication);
BENCHMARK(BM_KeyPressBindingNothing);
