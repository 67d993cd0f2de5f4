#include "app/shell/stand_ins.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/actions/keymap.h"
#include "app/controls/push_button.h"
#include "app/documents/closing.h"
#include "app/documents/list.h"
#include "app/documents/open.h"
#include "app/kit/theme.h"
#include "app/kit/window_root.h"
#include "app/mcp_host/agent_commands.h"
#include "app/shell/shell.h"

namespace olvik::shell::stand_in {

namespace {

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

std::shared_ptr<ShellDocuments> program_documents() { return documents::shell_documents(); }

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

}  // namespace olvik::shell::stand_in
