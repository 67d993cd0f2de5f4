// `keymap [--text-edit]`: a window with a stub canvas (declaring "Canvas", or "CanvasText" with
// --text-edit) and a line edit; every dispatched action prints its name, text typed into the canvas's text
// edit prints "text: ..." and the line edit prints "line edit: ..." as it changes. Commands on standard
// input: "focus canvas", "focus edit", "quit". Prints "ready" once the window is shown.
// `keys`: the key table as KEYSTROKE ACTION CONTEXT. `actions`: every action with its handling place.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/actions/keymap.h"
#include "app/actions/vocabulary.h"
#include "commands.h"

namespace probe {

namespace {

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Stands in for the canvas of a document tab: focusable, with the canvas's key context; in a text edit
// it takes typed characters as text.
class StubCanvas : public QWidget {
public:
    explicit StubCanvas(bool text_edit) : text_edit_(text_edit) {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(320, 200);
        olvik::actions::set_key_context(
            this, text_edit ? olvik::actions::KeyContext::CanvasText : olvik::actions::KeyContext::Canvas);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (text_edit_ && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            say("text: " + event->text().toStdString());
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    bool text_edit_;
};

}  // namespace

int keymap(const Arguments& arguments) {
    bool text_edit = !arguments.empty() && arguments[0] == "--text-edit";
    int argc = 1;
    char name[] = "olvik-probe";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    olvik::actions::bind_keys();

    QWidget window;
    window.setWindowTitle("olvik-probe keymap");
    auto* layout = new QVBoxLayout(&window);
    auto* canvas = new StubCanvas(text_edit);
    auto* edit = new QLineEdit;
    layout->addWidget(canvas);
    layout->addWidget(edit);
    QObject::connect(edit, &QLineEdit::textChanged,
                     [](const QString& text) { say("line edit: " + text.toStdString()); });

    // Canvas actions on the canvas, workspace and shell actions on the window around it, the rest
    // application-wide: each prints its name.
    for (const olvik::actions::ActionInfo& action : olvik::actions::all()) {
        auto print = [name = std::string(action.name)] { say(name); };
        switch (action.place) {
            case olvik::actions::Place::Canvas: olvik::actions::on(canvas, action.id, print); break;
            case olvik::actions::Place::Workspace:
            case olvik::actions::Place::Shell: olvik::actions::on(&window, action.id, print); break;
            case olvik::actions::Place::Documents:
            case olvik::actions::Place::Account: olvik::actions::on_app(action.id, print); break;
        }
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string command = pending.substr(0, end);
            if (command == "focus canvas") {
                canvas->setFocus();
                say("focused canvas");
            } else if (command == "focus edit") {
                edit->setFocus();
                say("focused edit");
            } else if (command == "quit") {
                app.quit();
            }
        }
    });

    window.show();
    window.activateWindow();
    canvas->setFocus();
    QMetaObject::invokeMethod(&app, [] { say("ready"); }, Qt::QueuedConnection);
    return app.exec();
}

int keys(const Arguments&) {
    for (const olvik::actions::KeyBinding& binding : olvik::actions::key_table()) {
        say(std::string(binding.keystroke) + " " + std::string(olvik::actions::info(binding.action).name) + " " +
            std::string(olvik::actions::context_name(binding.context)));
    }
    return 0;
}

int actions(const Arguments&) {
    for (const olvik::actions::ActionInfo& action : olvik::actions::all()) {
        say(std::string(action.name) + " " + std::string(olvik::actions::place_name(action.place)));
    }
    return 0;
}

}  // namespace probe
