#include "app/shell/stand_ins.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/actions/keymap.h"
#include "app/controls/push_button.h"
#include "app/documents/open.h"
#include "app/kit/theme.h"
#include "app/kit/window_root.h"
#include "app/mcp_host/agent_commands.h"
#include "app/shell/shell.h"
#include "app/workspace/documents.h"

namespace olvik::shell::stand_in {

namespace {

workspace::Window* list_window(kit::WindowRoot* window) {
    return dynamic_cast<workspace::Window*>(window);
}

bool is_dirty(const Tab& tab) {
    return tab.kind == TabKind::Document && tab.editor->document.version() != tab.editor->saved_revision;
}

void say(kit::WindowRoot* window, NoticeKind kind, std::string text) {
    if (window != nullptr) kit::notify(window, {kind, std::move(text)});
}

constexpr const char* kKeepsChanged =
    "This design has unsaved changes; closing it is not built yet. Save it first.";

class ListDocuments final : public ShellDocuments {
  public:
    void set_active(kit::WindowRoot* window) override { workspace::Documents::set_active(window); }

    void close_tab(kit::WindowRoot* window, std::uint64_t id) override {
        workspace::Window* open = list_window(window);
        if (open == nullptr) return;
        const Tab* tab = open->shell().tab(id);
        if (tab == nullptr) return;
        if (is_dirty(*tab)) {
            say(window, NoticeKind::Warning, kKeepsChanged);
            return;
        }
        remove_later(open, id);
    }

    void close_other_tabs(kit::WindowRoot* window, std::uint64_t keep) override {
        workspace::Window* open = list_window(window);
        if (open == nullptr) return;
        bool kept = false;
        for (const Tab& tab : open->shell().tabs()) {
            if (tab.id == keep) continue;
            if (is_dirty(tab)) {
                kept = true;
            } else {
                remove_later(open, tab.id);
            }
        }
        if (kept) say(window, NoticeKind::Warning, kKeepsChanged);
    }

    void rename(kit::WindowRoot* window, std::uint64_t, std::string) override {
        say(window, NoticeKind::Error, "Renaming a design is not built yet.");
    }

    void reveal(kit::WindowRoot* window, std::uint64_t) override {
        say(window, NoticeKind::Error, "Show in Files is not built yet.");
    }

    bool request_window_close(kit::WindowRoot* window) override {
        workspace::Window* open = list_window(window);
        if (open == nullptr) return false;
        for (const Tab& tab : open->shell().tabs()) {
            if (is_dirty(tab)) {
                say(window, NoticeKind::Warning,
                    "A design in this window has unsaved changes; closing it is not built yet. Save it "
                    "first.");
                return false;
            }
        }
        return true;
    }

    void close_window(kit::WindowRoot* window) override {
        QPointer<workspace::Window> open = list_window(window);
        QTimer::singleShot(0, qApp, [open] {
            if (open) workspace::Documents::close_window(open.data());
        });
    }

  private:
    // The removal runs after the current update, as the list's window changes do.
    static void remove_later(workspace::Window* window, std::uint64_t id) {
        QPointer<workspace::Window> open = window;
        QTimer::singleShot(0, qApp, [open, id] {
            if (open) open->shell().remove_tab(id);
        });
    }
};

QWidget* placeholder(const QString& id, const QString& text, Qt::FocusPolicy focus) {
    auto* view = new QWidget;
    view->setObjectName(id);
    view->setFocusPolicy(focus);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(32, 32, 32, 32);
    column->addWidget(new kit::TextBlock(text), 0, Qt::AlignTop);
    column->addStretch(1);
    return view;
}

// A 12 px dot in the accent colour.
class Orb final : public QWidget {
  public:
    Orb(std::uint64_t id, QWidget* parent) : QWidget(parent) {
        setObjectName(QString("agent-orb-%1").arg(id));
        setFixedSize(12, 12);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(kit::theme().highlight));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

}  // namespace

std::shared_ptr<ShellDocuments> program_documents() {
    static const std::shared_ptr<ShellDocuments> documents = std::make_shared<ListDocuments>();
    return documents;
}

QWidget* home_page() {
    auto* home = new QWidget;
    home->setObjectName("home");
    auto* column = new QVBoxLayout(home);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(16);
    auto* heading = new kit::TextBlock("Olvik");
    heading->set_bold(true);
    column->addWidget(heading, 0, Qt::AlignTop);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* create = new controls::PushButton("home-new", "New Design");
    create->set_style(controls::ButtonStyle::Accent);
    create->on_click([create] { actions::dispatch(actions::ActionId::NewDocument, create); });
    auto* open = new controls::PushButton("home-open", QString::fromUtf8("Open…"));
    open->on_click([open] { actions::dispatch(actions::ActionId::Open, open); });
    row->addWidget(create);
    row->addWidget(open);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return home;
}

QWidget* settings_view() {
    return placeholder("settings-view", "The settings window is not built yet.", Qt::StrongFocus);
}

QWidget* agent_orb(std::uint64_t id, QWidget* parent) {
    return new Orb(id, parent);
}

void show_mcp_info(kit::WindowRoot& window) {
    const std::optional<mcp_host::AgentCommands> commands = mcp_host::agent_commands();
    kit::DialogOptions options;
    options.id = "mcp-dialog";
    options.title = "Connect an agent";
    options.width = 760;
    const std::string text =
        commands ? "Listening on " + commands->url : std::string("The MCP server is not running.");
    kit::open_dialog(window, std::move(options), new kit::TextBlock(QString::fromStdString(text)));
}

void install_app_actions() {
    using actions::ActionId;
    actions::on_app(ActionId::NewDocument, [] { workspace::new_document(); });
    actions::on_app(ActionId::Open, [] { documents::open_dialog(workspace::documents_side()); });
    actions::on_app(ActionId::OpenSettings, [] {
        workspace::Window* window = workspace::Documents::front();
        if (window == nullptr) window = workspace::Documents::open_window();
        const std::uint64_t id = workspace::Documents::take_id();
        QPointer<workspace::Window> target = window;
        QTimer::singleShot(0, qApp, [target, id] {
            if (target) target->shell().open_settings(id);
        });
    });
}

}  // namespace olvik::shell::stand_in
