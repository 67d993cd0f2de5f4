#include "app/workspace/mcp_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

#include "app/controls/ghost_button.h"
#include "app/controls/key_press.h"
#include "app/controls/push_button.h"
#include "app/controls/underlay.h"
#include "app/look/icons.h"
#include "app/look/theme.h"
#include "app/mcp_host/start.h"
#include "app/program/globals.h"

namespace olvik::workspace {

unsigned AGENT_TAB = 0;

unsigned agent_tab() {
    return std::min(AGENT_TAB, 4u);
}

namespace {

struct Client {
    const char* name;
    const char* logo;
};
constexpr std::array<Client, 5> kClients = {{
    {"Claude Code", "agents/claude.svg"},
    {"Codex", "agents/codex.svg"},
    {"Cursor", "agents/cursor.svg"},
    {"Grok", "agents/grok.svg"},
    {"Any MCP client", "icons/ellipsis.svg"},
}};
constexpr std::array<const char*, 3> kPrompts = {
    "Sketch a mobile sign-in screen in Olvik",
    "Turn the selected layer in Olvik into a reusable component",
    "Build a pricing card in Olvik and screenshot it to check the spacing",
};
constexpr int kDialogWidth = 760;
constexpr int kClientColumn = 176;

using Role = kit::Hsla (*)(const kit::Theme&);
kit::Hsla text_role(const kit::Theme& t) {
    return t.foreground;
}
kit::Hsla muted_role(const kit::Theme& t) {
    return t.muted_foreground;
}

QFont sized(const QFont& base, int pixels) {
    QFont font(base);
    font.setPixelSize(pixels);
    return font;
}

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

// Copying: one plain-text entry on the clipboard and the success notice; the dialog stays open.
void copy(QWidget* from, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    kit::notify(kit::root_of(from), kit::Notice{NoticeKind::Success, "Copied"});
}

// Text in the kit's wrapping block (at word boundaries, a long word anywhere): `pixels` high, muted or in
// the text colour, in the theme's monospaced family when asked. Its text is the "text" property too.
kit::TextBlock* text_block(const QString& text, int pixels, bool muted, bool mono = false) {
    // A line feed (the Cursor snippet's lines) breaks the line where the layout would not.
    QString shown = text;
    shown.replace(QChar('\n'), QChar::LineSeparator);
    auto* block = new kit::TextBlock(shown);
    QFont font = sized(block->font(), pixels);
    if (mono) {
        font.setFamily(kit::theme().mono_family);
        font.setStyleHint(QFont::Monospace);
    }
    block->setFont(font);
    // The application palette follows the theme: placeholder text is its muted text colour.
    block->setForegroundRole(muted ? QPalette::PlaceholderText : QPalette::WindowText);
    block->setProperty("text", text);
    return block;
}

// A box that paints a rounded fill (and border), with a tint under the pointer and a click when asked.
class Box : public QWidget {
  public:
    struct Look {
        std::optional<kit::Hsla (*)(const kit::Theme&)> fill;
        bool border = false;
        qreal radius = 0;  // < 0: fully rounded
        bool hover = false;
    };
    explicit Box(Look look) : look_(look) {}
    // A box that clicks is a Tab stop too, pressed by Space and Return.
    void on_click(std::function<void()> clicked) {
        clicked_ = std::move(clicked);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleDescription(objectName());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kit::Theme& t = kit::theme();
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = look_.radius < 0 ? box.height() / 2 : look_.radius;
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        if (look_.fill) painter.fillPath(path, kit::qcolor((*look_.fill)(t)));
        if (look_.hover && underMouse()) painter.fillPath(path, kit::qcolor(t.secondary_hover));
        if (look_.border) {
            painter.setPen(QPen(kit::qcolor(t.border), 1));
            painter.drawPath(path);
        }
        if (hasFocus()) {
            const qreal inner = std::max<qreal>(radius - 3, 0);
            kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), inner);
        }
    }
    bool event(QEvent* event) override {
        if (clicked_ && controls::claims_press(event)) return true;
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!clicked_ || !controls::presses(*event)) return QWidget::keyPressEvent(event);
        clicked_();
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override {
        if (!clicked_) return QWidget::mousePressEvent(event);
        pressed_ = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!clicked_) return QWidget::mouseReleaseEvent(event);
        const bool click = pressed_ && rect().contains(event->position().toPoint());
        pressed_ = false;
        if (click) clicked_();
    }

  private:
    Look look_;
    std::function<void()> clicked_;
    bool pressed_ = false;
};

kit::Hsla highlight_tint(const kit::Theme& t) {
    return t.secondary;
}

// A logo or icon drawn in a colour role.
class Glyph final : public QWidget {
  public:
    Glyph(const char* path, int size, Role role) : path_(path), size_(size), role_(role) {
        setFixedSize(size, size);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0,
                           kit::icon(path_, size_, kit::qcolor(role_(kit::theme())), devicePixelRatioF()));
    }

  private:
    const char* path_;
    int size_;
    Role role_;
};

// A client of the list: its logo and name; the chosen one in the text colour on the highlight tint.
class ClientRow final : public Box {
  public:
    ClientRow(int index, bool chosen)
        : Box(Look{chosen ? std::optional(highlight_tint) : std::nullopt, false, 6, !chosen}) {
        setObjectName(QString("agent-%1").arg(index));
        setProperty("chosen", chosen);
        const Role role = chosen ? text_role : muted_role;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(10);
        const Client& client = kClients[std::size_t(index)];
        row->addWidget(new Glyph(client.logo, index == 4 ? 12 : 15, role), 0, Qt::AlignVCenter);
        row->addWidget(text_block(client.name, 14, !chosen), 1, Qt::AlignVCenter);
    }
};

// A command, snippet, address or prompt with its copy button.
QWidget* copy_block(const QString& id, const std::string& text) {
    auto* block = new Box(Box::Look{highlight_tint, false, 8, false});
    block->setObjectName(id + "-block");
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);
    auto* shown = text_block(qtext(text), 12, false, true);
    shown->setObjectName(id + "-text");
    auto* holder = new QWidget;
    auto* pad = new QVBoxLayout(holder);
    pad->setContentsMargins(0, 4, 0, 4);
    pad->addWidget(shown);
    row->addWidget(holder, 1, Qt::AlignTop);
    const QString copied = qtext(text);
    auto* button = new controls::GhostButton(id, "icons/copy.svg", 20, 12, "Copy");
    button->on_click([button, copied] { copy(button, copied); });
    row->addWidget(button, 0, Qt::AlignTop);
    return block;
}

// A caption above a copy block: 12 px, muted.
QWidget* caption(const QString& text) {
    return text_block(text, 12, true);
}

// The round badge of a step's number.
class Badge final : public QWidget {
  public:
    explicit Badge(int number) : number_(number) { setFixedSize(20, 20); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kit::Theme& t = kit::theme();
        painter.setPen(QPen(kit::qcolor(t.border), 1));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(kit::qcolor(t.muted_foreground));
        painter.setFont(sized(font(), 12));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

  private:
    int number_;
};

// The 1 px line between the client list and the steps.
class Divider final : public QWidget {
  public:
    Divider() {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), kit::qcolor(kit::theme().border));
    }
};

// The round status dot of the footer.
class Dot final : public QWidget {
  public:
    Dot() { setFixedSize(7, 7); }
    void set_listening(bool listening) {
        listening_ = listening;
        setProperty("listening", listening);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const kit::Theme& t = kit::theme();
        painter.setBrush(kit::qcolor(listening_ ? t.success : t.danger));
        painter.drawEllipse(QRectF(rect()));
    }

  private:
    bool listening_ = false;
};

QWidget* step(int number, const QString& heading, QWidget* body) {
    auto* widget = new QWidget;
    widget->setObjectName(QString("step-%1").arg(number));
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new Badge(number), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* title = text_block(heading, 14, false);
    title->setObjectName(QString("step-%1-heading").arg(number));
    column->addWidget(title);
    column->addWidget(body);
    row->addLayout(column, 1);
    return widget;
}

QWidget* column_of(std::vector<QWidget*> children, int gap, bool natural_width = false) {
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    for (QWidget* child : children)
        column->addWidget(child, 0, natural_width ? Qt::AlignLeft : Qt::Alignment());
    return widget;
}

// A prompt to try: a fully rounded chip with the copy icon; a click copies the prompt.
QWidget* prompt_chip(int index) {
    auto* chip = new Box(Box::Look{std::nullopt, true, -1, true});
    chip->setObjectName(QString("prompt-%1").arg(index));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 12, 4);
    row->setSpacing(8);
    row->addWidget(new Glyph("icons/copy.svg", 12, muted_role), 0, Qt::AlignVCenter);
    const QString text = QString::fromUtf8(kPrompts[std::size_t(index)]);
    row->addWidget(text_block(text, 12, false), 0, Qt::AlignVCenter);
    chip->on_click([chip, text] { copy(chip, text); });
    return chip;
}

// The dialog's content and footer, built again from the server's texts and the chosen client.
class McpContent final : public QWidget {
  public:
    McpContent(AgentCommandsSource source, QWidget* footer) : source_(std::move(source)) {
        setObjectName("mcp-content");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout(footer);
        // Room for the Close button's focus ring, which is drawn beside it in this footer.
        const int ring = kit::Outset::MARGIN;
        row->setContentsMargins(0, ring, ring, ring);
        auto* status = new QWidget;
        status->setObjectName("connect-status");
        auto* status_row = new QHBoxLayout(status);
        status_row->setContentsMargins(0, 0, 0, 0);
        status_row->setSpacing(8);
        dot_ = new Dot;
        dot_->setObjectName("connect-dot");
        status_text_ = new QWidget;
        status_row->addWidget(dot_, 0, Qt::AlignVCenter);
        status_row->addWidget(status_text_, 1, Qt::AlignVCenter);
        row->addWidget(status, 1, Qt::AlignVCenter);
        auto* close = new controls::PushButton("connect-close", "Close");
        close->set_compact(true);
        close->on_click([close] {
            for (QWidget* at = close; at != nullptr; at = at->parentWidget()) {
                if (auto* panel = qobject_cast<kit::DialogPanel*>(at)) return panel->close_dialog();
            }
        });
        row->addWidget(close, 0, Qt::AlignVCenter);
        Globals::of_app().observe<mcp_host::McpServer>(this, [this] { sync(); });
        sync();
    }

    void sync() {
        const std::optional<mcp_host::AgentCommands> commands =
            source_ ? source_() : mcp_host::agent_commands();
        // The status line of the footer.
        dot_->set_listening(commands.has_value());
        auto* status = text_block(
            commands ? "Listening on " + qtext(commands->url)
                     : "Not listening: another app may have the port. Restart Olvik with --port <n>.",
            12, true);
        status->setObjectName("connect-status-text");
        // A layout hands the item that held the old widget to the caller, which deletes it.
        delete static_cast<QHBoxLayout*>(status_text_->parentWidget()->layout())
            ->replaceWidget(status_text_, status);
        status_text_->deleteLater();
        status_text_ = status;
        // The content. A control of the old page that had the keyboard focus hands it to its namesake on
        // the new one (the client row pressed by Return), not to whatever comes next.
        QWidget* focus = QApplication::focusWidget();
        const QString focused = page_ != nullptr && page_->isAncestorOf(focus) ? focus->objectName() : QString();
        QWidget* page = commands ? listening(*commands) : not_listening();
        if (page_ != nullptr) {
            delete layout()->replaceWidget(page_, page);
            page_->hide();
            page_->deleteLater();
        } else {
            layout()->addWidget(page);
        }
        page_ = page;
        if (!focused.isEmpty()) {
            if (auto* again = page->findChild<QWidget*>(focused)) again->setFocus(Qt::OtherFocusReason);
        }
    }

  private:
    static QWidget* not_listening() {
        auto* text = text_block("Agents reach Olvik through its built-in MCP server, which is not running.",
                                14, false);
        text->setObjectName("connect-not-running");
        return text;
    }

    QWidget* listening(const mcp_host::AgentCommands& commands) {
        const int chosen = int(agent_tab());
        auto* page = new QWidget;
        page->setObjectName("connect-clients");
        page->setMinimumHeight(280);
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The client list.
        auto* clients = new QWidget;
        clients->setFixedWidth(kClientColumn);
        auto* list = new QVBoxLayout(clients);
        list->setContentsMargins(0, 0, 12, 0);
        list->setSpacing(2);
        for (int i = 0; i < int(kClients.size()); ++i) {
            auto* client = new ClientRow(i, i == chosen);
            client->on_click([this, i] {
                AGENT_TAB = unsigned(i);
                // Built again once the click has been handled: the row clicked goes with the old page.
                QMetaObject::invokeMethod(
                    this, [this] { sync(); }, Qt::QueuedConnection);
            });
            list->addWidget(client);
        }
        list->addStretch(1);
        row->addWidget(clients, 0, Qt::AlignTop);
        row->addWidget(new Divider);
        // The two steps.
        const QString name = QString::fromUtf8(kClients[std::size_t(chosen)].name);
        const bool any = chosen == 4;
        std::vector<QWidget*> body;
        switch (chosen) {
            case 0:
                body = {caption("In a terminal:"), copy_block("copy-claude", commands.claude)};
                break;
            case 1:
                body = {caption("In a terminal, then restart Codex so it picks Olvik up:"),
                        copy_block("copy-codex", commands.codex)};
                break;
            case 2:
                body = {caption("In ~/.cursor/mcp.json, or .cursor/mcp.json for one project:"),
                        copy_block("copy-cursor", commands.cursor)};
                break;
            case 3:
                body = {caption("In a terminal:"), copy_block("copy-grok", commands.grok)};
                break;
            default:
                body = {caption("Point a Streamable HTTP client at:"), copy_block("copy-url", commands.url),
                        caption("Or, for a client that only starts stdio servers:"),
                        copy_block("copy-stdio", commands.stdio)};
                break;
        }
        std::vector<QWidget*> prompts;
        for (int i = 0; i < int(kPrompts.size()); ++i) prompts.push_back(prompt_chip(i));
        auto* steps = new QWidget;
        auto* column = new QVBoxLayout(steps);
        column->setContentsMargins(24, 4, 0, 4);
        column->setSpacing(24);
        column->addWidget(
            step(1, any ? QString("Set up your client") : "Set up " + name, column_of(body, 8)));
        column->addWidget(step(2, "Try it",
                               column_of({caption("Paste one into " + (any ? QString("the agent") : name) +
                                                  " and watch the canvas:"),
                                          column_of(prompts, 6, true)},
                                         8)));
        column->addStretch(1);
        row->addWidget(steps, 1);
        return page;
    }

    AgentCommandsSource source_;
    Dot* dot_;
    QWidget* status_text_;
    QWidget* page_ = nullptr;
};

}  // namespace

kit::DialogHandle show_mcp_dialog(kit::WindowRoot& window, AgentCommandsSource source) {
    auto* footer = new QWidget;
    footer->setObjectName("connect-footer");
    auto* content = new McpContent(std::move(source), footer);
    kit::DialogOptions options;
    options.id = "mcp-dialog";
    options.title = "Work with an agent";
    options.width = kDialogWidth;
    options.background = kit::DialogBackground::Raised;
    options.footer = footer;
    return kit::open_dialog(window, std::move(options), content);
}

}  // namespace olvik::workspace
