/*
 * Assembles a window root with a focusable stub canvas beside a probe view, and registers action
 * handlers at four levels: canvas, probe view, root and application. Each handler appends a line
 * to one shared log, so a test reads from it where an action or key ended up. Dialogs and the
 * popup menu are opened on the same root afterwards, and a dialog adds its own line when its panel
 * is destroyed. The key table has to be bound before keys can turn into actions, so construction
 * begins with that.
 */
#include "window_probe.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "app/actions/keymap.h"
#include "app/controls/push_button.h"
#include "app/look/theme.h"

namespace olvik::testing {

namespace {

using actions::ActionId;

// A focusable area that logs the keys reaching it as events.
class KeyPad final : public QWidget {
  public:
    KeyPad(const char* id, Log log) : log_(std::move(log)) {
        setObjectName(id);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(160, 120);
    }

  protected:
    // The base class is not called and the event stays accepted, so a key logged here does not go
    // on to the parent. Keys without text, such as a lone modifier, log a line that ends in a
    // space.
    void keyPressEvent(QKeyEvent* event) override {
        log_->push_back("key " + objectName().toStdString() + " " + event->text().toStdString());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const kit::Theme& t = kit::theme();
        painter.fillRect(rect(), kit::qcolor(t.sidebar));
        painter.setPen(kit::qcolor(hasFocus() ? t.highlight : t.border));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(kit::qcolor(t.muted_foreground));
        painter.drawText(rect(), Qt::AlignCenter, objectName());
    }
    // The border colour depends on hasFocus(), so gaining or losing focus needs a repaint.
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

  private:
    Log log_;
};

void log_action(const Log& log, const char* who, ActionId action) {
    log->push_back(std::string(who) + " " + std::string(actions::info(action).name));
}

}  // namespace

void bind_keys_once() {
    // The initialiser of a local static runs on the first call only, so each probe can call this
    // without binding the table again.
    static const bool bound = [] {
        actions::bind_keys();
        return true;
    }();
    (void)bound;
}

WindowProbe make_window_probe(QWidget* parent) {
    bind_keys_once();
    WindowProbe probe;
    probe.log = std::make_shared<std::vector<std::string>>();
    probe.root = new kit::WindowRoot(parent);
    probe.root->setObjectName("window");

    auto* content = new QWidget;
    content->setObjectName("content");
    auto* row = new QHBoxLayout(content);
    probe.canvas = new KeyPad("stub-canvas", probe.log);
    actions::set_key_context(probe.canvas, actions::KeyContext::Canvas);
    row->addWidget(probe.canvas, 2);

    probe.probe = new QWidget;
    probe.probe->setObjectName("probe-view");
    auto* column = new QVBoxLayout(probe.probe);
    auto* field = new QLineEdit;
    field->setObjectName("probe-field");
    column->addWidget(field);
    auto* pad = new KeyPad("probe-pad", probe.log);
    column->addWidget(pad, 1);
    auto* menu_button = new controls::PushButton("menu-probe", "Menu");
    column->addWidget(menu_button);
    row->addWidget(probe.probe, 1);
    probe.root->set_content(content);

    // Handlers capture this shared pointer by value, never the local probe, which ends with this
    // function. The log therefore lives as long as any handler that writes to it.
    const Log log = probe.log;
    for (ActionId action : {ActionId::Copy, ActionId::Undo}) {
        actions::on(probe.canvas, action, [log, action] { log_action(log, "canvas", action); });
    }
    actions::on(probe.probe, ActionId::SelectAll, [log] { log_action(log, "probe", ActionId::SelectAll); });
    actions::on(probe.root, ActionId::CloseWindow, [log] { log_action(log, "root", ActionId::CloseWindow); });
    // These two belong to no widget of the probe, unlike the handlers above, and write to the log
    // of the probe that registered them.
    actions::on_app(ActionId::NewDocument, [log] { log_action(log, "app", ActionId::NewDocument); });
    actions::on_app(ActionId::Save, [log] { log_action(log, "app", ActionId::Save); });

    kit::WindowRoot* root = probe.root;
    // The click handler runs long after this function has returned, so it keeps its own copy,
    // whose pointers name the same widgets. It is mutable because open_probe_menu takes a
    // non-const reference.
    WindowProbe copy = probe;
    menu_button->on_click([copy, menu_button]() mutable {
        QMenu* menu = open_probe_menu(copy, copy.canvas);
        // The point (0, height) is the button's bottom left corner, so the menu opens directly
        // below it.
        menu->popup(menu_button->mapToGlobal(QPoint(0, menu_button->height())));
    });
    (void)root;
    return probe;
}

// Builds the body, then the options, then opens the dialog. Field numbers start at 1: the defaults
// give dialog-field-1 to dialog-field-3, and a count of 0 gives none.
kit::DialogHandle open_probe_dialog(WindowProbe& probe, const ProbeDialog& dialog) {
    auto* content = new QWidget;
    content->setObjectName(dialog.id + "-content");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    for (int n = 1; n <= dialog.fields; ++n) {
        auto* field = new QLineEdit;
        field->setObjectName(dialog.id + "-field-" + QString::number(n));
        field->setPlaceholderText("Field " + QString::number(n));
        column->addWidget(field);
    }
    if (dialog.body_height > 0) {
        auto* tall = new QWidget;
        tall->setObjectName(dialog.id + "-tall");
        tall->setFixedHeight(dialog.body_height);
        column->addWidget(tall);
    }
    kit::DialogOptions options;
    options.id = dialog.id;
    options.title = dialog.title;
    options.width = dialog.width;
    options.close_button = dialog.close_button;
    options.close_on_outside_click = dialog.close_on_outside_click;
    options.close_on_escape = dialog.close_on_escape;
    kit::DialogHandle handle;
    // Stays null without a footer, and both later uses test for that. The button goes into the
    // options before opening, because they are moved into open_dialog.
    auto* ok = dialog.footer ? new controls::PushButton(dialog.id + "-ok", "OK") : nullptr;
    if (ok != nullptr) {
        ok->set_style(controls::ButtonStyle::Accent);
        auto* footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(ok);
        options.footer = footer;
    }
    handle = kit::open_dialog(*probe.root, std::move(options), content);
    // Connected only now, because the lambda copies the handle, and before open_dialog returned
    // that copy would have been an empty one.
    if (ok != nullptr) ok->on_click([handle] { handle.close(); });
    const Log log = probe.log;
    // Logs when the panel is actually destroyed, whichever way the dialog was closed, so the line
    // can come later than the call to close. The id is copied because the caller's ProbeDialog may
    // be gone by then.
    QObject::connect(handle.panel(), &QObject::destroyed, [log, id = dialog.id.toStdString()] {
        log->push_back("dialog " + id + " closed");
    });
    return handle;
}

// Only builds the menu; the caller shows it with popup(). It is a child of the root but dispatches
// from the given context widget. It deletes itself on close, so the pointer must not be used after
// that.
QMenu* open_probe_menu(WindowProbe& probe, QWidget* context) {
    auto* menu = new QMenu(probe.root);
    menu->setObjectName("probe-menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (ActionId action : {ActionId::Save, ActionId::Copy, ActionId::Undo, ActionId::SelectAll}) {
        // The label is passed with its length, so it need not end in a null character.
        actions::add_action_entry(menu, QString::fromUtf8(actions::info(action).label.data(),
                                                          static_cast<qsizetype>(actions::info(action).label.size())),
                                  action, context);
    }
    return menu;
}

}  // namespace olvik::testing
