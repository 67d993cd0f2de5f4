// The agent connection dialog with real input in a window root, the server global faked on port 7331 and
// the program at /opt/it's/olvik: the status and the blocks per client, the stdio command read back by
// the shell, the Cursor snippet by node, the server going away while the dialog shows, the chosen
// client kept across windows, copying, and the pictures.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/mcp_host/agent_commands.h"
#include "app/mcp_host/start.h"
#include "app/program/globals.h"
#include "app/workspace/mcp_dialog.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

// What a QProcess prints on its standard output, run to its end.
std::string output_of(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Both a run past 30 seconds and a program that never started come back as this fixed text, so
    // the caller's comparison fails instead of the test hanging.
    if (!process.waitForFinished(30000)) return "(did not end)";
    return process.readAllStandardOutput().toStdString();
}

// The chosen client and the McpServer global belong to the process, not to a window, so the
// fixture sets them before each test and puts them back after it. A dialog opened by a test finds
// its texts through source(), which the test can change by removing the global or by giving
// program_ another value.
class McpDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        palette::apply(kit::Mode::Light);
        // The choice would otherwise carry over from an earlier test in the same process and
        // decide which client's blocks open first.
        workspace::AGENT_TAB = 0;
        // A default server is enough here, because source() asks only whether the global exists
        // and takes the port from its own constant.
        Globals::of_app().set(mcp_host::McpServer{});
        root_ = open_root();
    }
    void TearDown() override {
        // The windows go first, so no dialog of this test is still showing when the global is
        // removed below. root_ points into roots_ without owning anything, which is why it is
        // cleared along with them.
        roots_.clear();
        root_ = nullptr;
        settle();
        Globals::of_app().remove<mcp_host::McpServer>();
        settle();
        workspace::AGENT_TAB = 0;
    }

    // Shows a window and returns a plain pointer to it; roots_ keeps the ownership until TearDown.
    // A second call leaves root_ on the first window, so a test with two windows has to pass the
    // new one to open() and find().
    kit::WindowRoot* open_root() {
        auto root = std::make_unique<kit::WindowRoot>();
        root->setObjectName("window");
        root->set_content(new QWidget);
        root->resize(1440, 900);
        root->show();
        root->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        settle();
        // Moving the owner into the vector does not move the window itself, so pointers handed out
        // earlier stay good when the vector grows.
        roots_.push_back(std::move(root));
        return roots_.back().get();
    }
    // The server's texts while the (fake) global is installed.
    workspace::AgentCommandsSource source() {
        // The closure holds the fixture and reads program_ when it is called, so a test sets its
        // path before open(). The empty optional stands for a server that is not running.
        return [this]() -> std::optional<mcp_host::AgentCommands> {
            if (Globals::of_app().get<mcp_host::McpServer>() == nullptr) return std::nullopt;
            return mcp_host::agent_commands_for(7331, program_);
        };
    }
    void open(kit::WindowRoot* root = nullptr) {
        // The handle is replaced at each opening, so handle_ speaks for the latest dialog.
        handle_ = workspace::show_mcp_dialog(root != nullptr ? *root : *root_, source());
        settle();
    }
    // Looks through the whole tree below one window, hidden widgets included. A missing id is
    // recorded as a failure by name, and null is returned.
    QWidget* find(const std::string& id, kit::WindowRoot* root = nullptr) {
        QWidget* found = (root != nullptr ? root : root_)->findChild<QWidget*>(QString::fromStdString(id));
        if (found == nullptr) ADD_FAILURE() << "no element " << id;
        return found;
    }
    // The visible elements whose id begins "copy-" and ends in no part name: the copy buttons.
    std::vector<std::string> copy_buttons() {
        std::vector<std::string> ids;
        for (QWidget* widget : root_->findChildren<QWidget*>()) {
            const QString id = widget->objectName();
            // A block and its text share the prefix, as in copy-stdio-block and copy-stdio-text,
            // so both must be filtered out to leave copy-stdio. The ids keep the order of the
            // widget tree, and the tests compare that order too.
            if (id.startsWith("copy-") && !id.contains("-block") && !id.contains("-text") &&
                widget->isVisible())
                ids.push_back(id.toStdString());
        }
        return ids;
    }
    // Goes through the Qt property, so it works for any widget class that offers a "text"
    // property.
    std::string text_of(const std::string& id) { return find(id)->property("text").toString().toStdString(); }
    // Every visible text of the dialog's body, top to bottom.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        collect(find("mcp-content"), out);
        return out;
    }
    // Walks depth first in child order and stops at a hidden widget, so nothing below it is
    // listed. The result reads top to bottom as long as the children were made in that order.
    static void collect(const QWidget* widget, std::vector<std::string>& out) {
        if (!widget->isVisible()) return;
        const QVariant text = widget->property("text");
        // A widget without the property gives an invalid variant and is left out, while one with
        // an empty text still adds an empty entry.
        if (text.isValid()) out.push_back(text.toString().toStdString());
        for (const QObject* child : widget->children()) {
            if (const auto* w = qobject_cast<const QWidget*>(child)) collect(w, out);
        }
    }
    // The number is the position in the client list: 0 Claude Code, 1 Codex, 2 Cursor, 3 Grok, 4
    // any other client.
    void choose(int client) {
        click(find("agent-" + std::to_string(client)));
        settle();
    }

    // The apostrophe is there on purpose: it makes the stdio command need real shell quoting.
    std::string program_ = "/opt/it's/olvik";
    std::vector<std::unique_ptr<kit::WindowRoot>> roots_;
    kit::WindowRoot* root_ = nullptr;
    kit::DialogHandle handle_;
};

TEST_F(McpDialogTest, ListeningClaudeCodeShowsOneBlock) {
    open();
    EXPECT_EQ(root_->dialog_titles(), std::vector<std::string>{"Work with an agent"});
    EXPECT_EQ(text_of("connect-status-text"), "Listening on http://127.0.0.1:7331/mcp");
    EXPECT_TRUE(find("connect-dot")->property("listening").toBool());
    EXPECT_EQ(copy_buttons(), std::vector<std::string>{"copy-claude"});
    EXPECT_EQ(text_of("copy-claude-text"), "claude mcp add --transport http olvik http://127.0.0.1:7331/mcp");
    EXPECT_EQ(text_of("step-1-heading"), "Set up Claude Code");
    EXPECT_TRUE(find("agent-0")->property("chosen").toBool());
    EXPECT_EQ(find("copy-claude")->toolTip(), "Copy");
    EXPECT_EQ(handle_.panel()->width(), 760);
}

TEST_F(McpDialogTest, EachClientItsBlocksAndCaptions) {
    struct Case {
        int client;
        std::vector<std::string> buttons;
        std::string heading;
        std::string try_caption;
    };
    // Claude Code stands last because the dialog opens on it; coming from client 4, choosing it is
    // a real change.
    const std::vector<Case> cases = {
        {1, {"copy-codex"}, "Set up Codex", "Paste one into Codex and watch the canvas:"},
        {2, {"copy-cursor"}, "Set up Cursor", "Paste one into Cursor and watch the canvas:"},
        {3, {"copy-grok"}, "Set up Grok", "Paste one into Grok and watch the canvas:"},
        {4,
         {"copy-url", "copy-stdio"},
         "Set up your client",
         "Paste one into the agent and watch the canvas:"},
        {0, {"copy-claude"}, "Set up Claude Code", "Paste one into Claude Code and watch the canvas:"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        choose(c.client);
        // The click writes the process-wide choice, which is what a later dialog reads.
        EXPECT_EQ(workspace::AGENT_TAB, unsigned(c.client));
        EXPECT_EQ(copy_buttons(), c.buttons);
        EXPECT_EQ(text_of("step-1-heading"), c.heading);
        const std::vector<std::string> shown = texts();
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.try_caption), shown.end());
        // Checks all five entries, so an earlier choice that stayed marked would fail as well.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(find("agent-" + std::to_string(i))->property("chosen").toBool(), i == c.client);
    }
    choose(4);
    EXPECT_EQ(text_of("copy-url-text"), "http://127.0.0.1:7331/mcp");
}

TEST_F(McpDialogTest, AChoiceBeyondTheListReadsAsTheLastClient) {
    workspace::AGENT_TAB = 9;
    // The list has indexes 0 to 4, so 9 reads as 4, and the dialog opened below has to follow that
    // reading rather than the raw value.
    EXPECT_EQ(workspace::agent_tab(), 4u);
    open();
    EXPECT_TRUE(find("agent-4")->property("chosen").toBool());
    EXPECT_EQ(copy_buttons(), (std::vector<std::string>{"copy-url", "copy-stdio"}));
}

TEST_F(McpDialogTest, TheStdioCommandReadsBackAsTheProgramThroughTheShell) {
    workspace::AGENT_TAB = 4;
    open();
    // A single-quoted shell word cannot hold an apostrophe, so the quoting closes the word, adds
    // an escaped apostrophe and opens it again: it's becomes 'it'\''s'. The backslashes are
    // doubled here for C++.
    EXPECT_EQ(text_of("copy-stdio-text"), "'/opt/it'\\''s/olvik' mcp-stdio");
    click(find("copy-stdio"));
    settle();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied.toStdString(), "'/opt/it'\\''s/olvik' mcp-stdio");
    // The underscore fills $0 and the copied text is $1. The eval parses that text as a typed line
    // would be, set puts its words into the positional parameters, and $1 is then the program path
    // with mcp-stdio in $2. printf adds no newline, so the comparison is exact.
    EXPECT_EQ(output_of("/bin/sh", {"-c", "eval \"set -- $1\"; printf %s \"$1\"", "_", copied}),
              "/opt/it's/olvik");
    EXPECT_EQ(root_->notices(), (std::vector<kit::Notice>{{NoticeKind::Success, "Copied"}}));
}

TEST_F(McpDialogTest, TheCursorSnippetParsesAsItsJsonInSevenLines) {
    workspace::AGENT_TAB = 2;
    open();
    click(find("copy-cursor"));
    settle();
    const QString copied = QGuiApplication::clipboard()->text();
    // Six line breaks make seven lines; a trailing break would count as an eighth.
    EXPECT_EQ(copied.count('\n') + 1, 7);
    // Parsing and printing again drops the layout, so this compares the content and its key order
    // without the line breaks.
    EXPECT_EQ(output_of("node",
                        {"-e", "process.stdout.write(JSON.stringify(JSON.parse(process.argv[1])))", copied}),
              R"({"mcpServers":{"olvik":{"url":"http://127.0.0.1:7331/mcp"}}})");
    EXPECT_EQ(text_of("copy-cursor-text"), copied.toStdString());
    // Shown in its seven lines.
    const QWidget* shown = find("copy-cursor-text");
    EXPECT_EQ(shown->height(), shown->heightForWidth(shown->width()));
    // Allows one pixel less for each line: with a font height of 16 the text must be at least 105
    // px high.
    EXPECT_GE(shown->height(), 7 * shown->fontMetrics().height() - 7);
}

TEST_F(McpDialogTest, TheServerGoingAwayLeavesOnlyTheSentence) {
    open();
    Globals::of_app().remove<mcp_host::McpServer>();
    settle();
    settle();
    // The list is compared whole, so a step, block or prompt still visible in the content would
    // fail it.
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Agents reach Olvik through its built-in MCP server, which is not running."});
    EXPECT_FALSE(find("connect-dot")->property("listening").toBool());
    EXPECT_EQ(text_of("connect-status-text"),
              "Not listening: another app may have the port. Restart Olvik with --port <n>.");
    EXPECT_TRUE(copy_buttons().empty());
    // The dialog stays open and changes in place.
    EXPECT_EQ(root_->dialogs().size(), 1u);
    // And back, in the same dialog.
    Globals::of_app().set(mcp_host::McpServer{});
    settle();
    settle();
    EXPECT_EQ(copy_buttons(), std::vector<std::string>{"copy-claude"});
}

TEST_F(McpDialogTest, TheChosenClientOutlivesTheDialogAndItsWindowAndAPromptCopies) {
    open();
    choose(3);
    click(find("connect-close"));
    settle();
    EXPECT_TRUE(root_->dialogs().empty());
    kit::WindowRoot* second = open_root();
    open(second);
    // The new window is passed on, since find() would otherwise search the first one, which is
    // still alive.
    EXPECT_TRUE(find("agent-3", second)->property("chosen").toBool());
    EXPECT_EQ(find("step-1-heading", second)->property("text").toString(), "Set up Grok");
    click(find("prompt-2", second));
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Build a pricing card in Olvik and screenshot it to check the spacing");
    EXPECT_EQ(second->notices(), (std::vector<kit::Notice>{{NoticeKind::Success, "Copied"}}));
    EXPECT_EQ(second->dialogs().size(), 1u);  // copying leaves it open
}

TEST_F(McpDialogTest, ALongProgramPathWrapsInsideTheBlock) {
    // Gives a path of 201 characters whose long middle part has no space to break at. It must be
    // set before open().
    program_ = "/opt/" + std::string(190, 'p') + "/olvik";
    workspace::AGENT_TAB = 4;
    open();
    QWidget* block = find("copy-stdio-block");
    QWidget* text = find("copy-stdio-text");
    // Panel, block and button are all mapped to the window's coordinates, so that their rectangles
    // can be compared.
    const QRect panel(handle_.panel()->mapTo(root_, QPoint(0, 0)), handle_.panel()->size());
    const QRect box(block->mapTo(root_, QPoint(0, 0)), block->size());
    EXPECT_TRUE(panel.contains(box));
    // One and a half font heights are out of reach for a single line: with a height of 16 the text
    // needs 24 px.
    EXPECT_GE(text->height(), 3 * text->fontMetrics().height() / 2);  // more than one line
    EXPECT_TRUE(
        box.contains(QRect(find("copy-stdio")->mapTo(root_, QPoint(0, 0)), find("copy-stdio")->size())));
    // The dialog fits the window, so its body does not scroll.
    auto* scroll = root_->findChild<QScrollArea*>("mcp-dialog-scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

TEST_F(McpDialogTest, Pictures) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string name = mode == kit::Mode::Light ? "light" : "dark";
        workspace::AGENT_TAB = 0;
        // The end of the first pass removes the global and leaves another client and path chosen,
        // so each pass sets all three again.
        Globals::of_app().set(mcp_host::McpServer{});
        program_ = "/opt/it's/olvik";
        open();
        hover(find("agent-2"));
        shoot(root_, "claude-code-" + name);
        choose(2);
        shoot(root_, "cursor-" + name);
        choose(4);
        hover(find("prompt-1"));
        shoot(root_, "any-client-" + name);
        handle_.close();
        settle();
        // A 200-character program path.
        program_ = "/home/someone/" + std::string(80, 'a') + "/" + std::string(80, 'b') +
                   "/builds/release/bin/olvik";
        // Client 4 is still the choice from before, so the new dialog shows the stdio block with
        // the long path.
        open();
        shoot(root_, "long-path-" + name);
        Globals::of_app().remove<mcp_host::McpServer>();
        settle();
        settle();
        shoot(root_, "not-listening-" + name);
        handle_.close();
        settle();
    }
    // The palette is shared by the process, so the dark one must not stay for later tests.
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
