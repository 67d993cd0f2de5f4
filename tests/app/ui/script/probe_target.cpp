// The `probe` target: stock widgets that log what reaches them, for checking the harness itself and as
// the smallest example of a target. Its log ("dump log") holds one line per event:
//   "enter ID", "leave ID", "press ID BUTTON COUNT", "release ID BUTTON" (on the widget that was pressed,
//   wherever the pointer is), "wheel ID DX DY", "scroll scroller VALUE", "action NAME", "menu LABEL",
//   "file PATH", "message LABEL", "copy", "drop ID TEXT", "clicked ID", "timer fired N".
// The timer button sets the timer label 1,500 ms after each click through the application's clock; the
// exec button runs a dialog with QDialog::exec, which a script step must not wait for.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/actions/keymap.h"
#include "app/actions/vocabulary.h"
#include "app/async/clock.h"
#include "app/kit/clicks.h"
#include "script.h"

namespace olvik::ui_script {

namespace {

using namespace std::chrono_literals;

class ProbeWindow;

// The words match those button_named in the step file accepts, so a log line repeats what the
// script said; a further button, such as a side button, logs as "other".
std::string button_name(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return "left";
        case Qt::RightButton:
            return "right";
        case Qt::MiddleButton:
            return "middle";
        default:
            return "other";
    }
}

// A plain area that logs the pointer.
class Pad : public QWidget {
  public:
    // The log is taken by reference and appended to directly, so lines from both pads, the drop
    // target and the window itself fall into one sequence in order of arrival.
    Pad(const char* id, std::vector<std::string>& log) : log_(log) {
        setObjectName(id);
        setMinimumSize(120, 48);
        setAttribute(Qt::WA_Hover);
        // A child widget does not paint its palette's Window colour unless this is set; without it
        // the colour chosen below would not show.
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(0xdd, 0xe4, 0xf0));
        setPalette(colours);
    }

  protected:
    void enterEvent(QEnterEvent*) override { say("enter"); }
    void leaveEvent(QEvent*) override { say("leave"); }
    void mousePressEvent(QMouseEvent* event) override {
        say("press", button_name(event->button()) + " " + std::to_string(clicks_.press(*event)));
    }
    // Qt delivers the second press of a quick pair as this event in place of a press, so it goes
    // through the same counter and is logged as a press too.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        say("press", button_name(event->button()) + " " + std::to_string(clicks_.press(*event)));
    }
    // Qt sends the release to the widget that took the press, with a position local to it, so the
    // pad can tell whether the pointer left. On a pad 120 wide, a left release at x = 130 logs
    // "release pad-a left outside".
    void mouseReleaseEvent(QMouseEvent* event) override {
        say("release",
            button_name(event->button()) + (rect().contains(event->position().toPoint()) ? "" : " outside"));
    }
    // The horizontal turn is logged first, the reverse of the "wheel" step, which takes DY before
    // DX.
    void wheelEvent(QWheelEvent* event) override {
        say("wheel", std::to_string(event->angleDelta().x()) + " " + std::to_string(event->angleDelta().y()));
    }

  private:
    // An empty detail adds no trailing space: "enter" gives "enter pad-a", while "press" with
    // "left 1" gives "press pad-a left 1".
    void say(const std::string& what, const std::string& detail = {}) {
        log_.push_back(what + " " + objectName().toStdString() + (detail.empty() ? "" : " " + detail));
    }

    std::vector<std::string>& log_;
    kit::ClickCounter clicks_;
};

// Takes dropped text.
class DropTarget : public QLabel {
  public:
    DropTarget(std::vector<std::string>& log) : QLabel("Drop text here"), log_(log) {
        setObjectName("drop-target");
        setAcceptDrops(true);
        setMinimumHeight(32);
    }

  protected:
    // A drag that is not accepted here brings neither moves nor a drop, so data without text is
    // refused before dropEvent can see it.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasText()) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasText()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        log_.push_back("drop drop-target " + event->mimeData()->text().toStdString());
        // The label shows the latest drop, while the log keeps each of them.
        setText(event->mimeData()->text());
        event->acceptProposedAction();
    }

  private:
    std::vector<std::string>& log_;
};

class ProbeWindow : public QWidget {
  public:
    ProbeWindow() {
        setObjectName("probe");
        // Passing `this` installs the grid as the window's layout, which button() fetches again
        // through layout(), so it must exist before the first button() call. Adding a widget to it
        // also makes the window its parent and owner.
        auto* grid = new QGridLayout(this);

        grid->addWidget(new Pad("pad-a", log), 0, 0);
        grid->addWidget(new Pad("pad-b", log), 0, 1);

        auto* name = new QLineEdit;
        name->setObjectName("name-field");
        grid->addWidget(name, 1, 0, 1, 2);

        auto* check = new QCheckBox("Snap to grid");
        check->setObjectName("snap-check");
        grid->addWidget(check, 2, 0);

        auto* ok = button("ok-button", "OK", 2, 1);
        (void)ok;

        auto* menu_button = button("menu-button", "Menu", 3, 0);
        menu_ = new QMenu(menu_button);
        menu_->setObjectName("probe-menu");
        for (const char* entry : {"New", "Open…"}) add_menu_entry(menu_, entry);
        QMenu* export_menu = menu_->addMenu("&Export");
        export_menu->setObjectName("export-menu");
        for (const char* entry : {"PNG", "HTML"}) add_menu_entry(export_menu, entry);
        connect(menu_button, &QPushButton::clicked, this, [this, menu_button] {
            // popup() returns at once, unlike exec(), so the click handler ends while the menu is
            // open. The point (0, height) is the button's bottom left corner, so the menu opens
            // just below it.
            menu_->popup(menu_button->mapToGlobal(QPoint(0, menu_button->height())));
        });

        auto* file_button = button("file-button", "Save As…", 3, 1);
        connect(file_button, &QPushButton::clicked, this, [this] {
            // Each click builds a new dialog, which deletes itself on closing. Cancelling emits no
            // fileSelected, so it leaves no "file" line.
            auto* dialog = new QFileDialog(this, "Save As");
            dialog->setObjectName("save-dialog");
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // Qt's own dialog is made of widgets in this process, which a script can find and
            // drive; a native one is not.
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            connect(dialog, &QFileDialog::fileSelected, this,
                    [this](const QString& path) { log.push_back("file " + path.toStdString()); });
            dialog->open();
        });

        auto* message_button = button("message-button", "Ask", 4, 0);
        connect(message_button, &QPushButton::clicked, this, [this] {
            auto* box = new QMessageBox(QMessageBox::Question, "Probe", "Keep the changes?",
                                        QMessageBox::Yes | QMessageBox::No, this);
            box->setObjectName("probe-message");
            box->setAttribute(Qt::WA_DeleteOnClose);
            connect(box, &QMessageBox::buttonClicked, this, [this](QAbstractButton* pressed) {
                // Button texts may carry a mnemonic mark, so "&Yes" is logged as "message Yes"
                // whatever the style adds.
                log.push_back("message " + pressed->text().remove('&').toStdString());
            });
            box->open();
        });

        auto* copy_button = button("copy-button", "Copy", 4, 1);
        connect(copy_button, &QPushButton::clicked, this, [this] {
            QGuiApplication::clipboard()->setText("copied from the probe");
            log.push_back("copy");
        });

        auto* timer_button = button("timer-button", "Start timer", 5, 0);
        auto* timer_label = new QLabel("waiting");
        timer_label->setObjectName("timer-label");
        grid->addWidget(timer_label, 5, 1);
        connect(timer_button, &QPushButton::clicked, this, [this, timer_label] {
            async::clock().after(1500ms, timer_label, [this, timer_label] {
                // This counts delays that ran out, not clicks: two clicks in quick succession
                // leave the label on "waiting" until the first is due, then show "fired 1" and
                // "fired 2".
                ++fired_;
                timer_label->setText("fired " + QString::number(fired_));
                log.push_back("timer fired " + std::to_string(fired_));
            });
        });

        auto* exec_button = button("exec-button", "Run modal loop", 6, 0);
        connect(exec_button, &QPushButton::clicked, this, [this] {
            QDialog dialog(this);
            dialog.setObjectName("exec-dialog");
            // This slot stays in a nested event loop until the dialog closes, which is why the
            // dialog can live on the stack. "clicked exec-button" is already in the log by then,
            // since button() connected its handler first.
            dialog.exec();
        });

        grid->addWidget(new DropTarget(log), 6, 1);

        auto* scroller = new QScrollArea;
        scroller->setObjectName("scroller");
        // Eighty lines are far taller than the area's minimum height of 120, which gives the
        // scroll bar a range to move in.
        auto* content = new QLabel(QString("Line\n").repeated(80));
        content->setObjectName("scroll-content");
        scroller->setWidget(content);
        scroller->setMinimumHeight(120);
        grid->addWidget(scroller, 7, 0, 1, 2);
        // The signal comes with a change of value, whatever caused it: a wheel turn at the end of
        // the range logs nothing, while scrolling by code does log.
        connect(scroller->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this](int value) { log.push_back("scroll scroller " + std::to_string(value)); });

        // Every action logs its name wherever it is dispatched from.
        for (const actions::ActionInfo& action : actions::all()) {
            // The handler keeps its own copy of the name, as it runs long after this loop has
            // ended.
            actions::on(this, action.id,
                        [this, name = std::string(action.name)] { log.push_back("action " + name); });
        }
        // The window is not shown yet; Qt remembers the choice and gives the field the focus once
        // the window becomes active, so typed text has somewhere to go.
        name->setFocus();
    }

    std::vector<std::string> log;

  private:
    // The logging handler is connected before the caller can add its own, and Qt runs handlers in
    // order of connection, so the "clicked" line precedes whatever the click causes. The id is
    // captured as a pointer, not copied: pass a string literal.
    QPushButton* button(const char* id, const char* label, int row, int column) {
        auto* made = new QPushButton(label);
        made->setObjectName(id);
        static_cast<QGridLayout*>(layout())->addWidget(made, row, column);
        connect(made, &QPushButton::clicked, this,
                [this, id] { log.push_back(std::string("clicked ") + id); });
        return made;
    }

    // The label pointer is captured as it is and read when the entry is chosen, so it too has to
    // be a literal.
    void add_menu_entry(QMenu* menu, const char* label) {
        QAction* action = menu->addAction(label);
        connect(action, &QAction::triggered, this,
                [this, label] { log.push_back(std::string("menu ") + label); });
    }

    QMenu* menu_ = nullptr;
    int fired_ = 0;
};

const TargetRegistration probe_target(Target{
    "probe",
    "stock widgets logging their input, a delayed label and a modal loop",
    [](Run&) -> std::unique_ptr<QWidget> { return std::make_unique<ProbeWindow>(); },
    {{"log",
      [](Run& run, const Args&) -> Result<Json> {
          // A null window also gives null here, so both a missing window and another target's
          // window end in the error below.
          auto* probe = dynamic_cast<ProbeWindow*>(run.window);
          if (probe == nullptr) return design_core::err("the window is not the probe");
          // Starting from an array makes an empty log answer [] and not null. Reading does not
          // clear the log, so each dump repeats the earlier lines.
          Json lines = Json::array();
          for (const std::string& line : probe->log) lines.push_back(line);
          return lines;
      }}},
});

}  // namespace

}  // namespace olvik::ui_script
