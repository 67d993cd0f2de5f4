// The import from the Paper application: its frame links, the session with its local MCP server (here
// the stand-in on the MCP SDK's server, tests/app/paper/fake_paper.mjs) with the server's faults, and
// the imports of the selected frames and of a linked frame into an open design.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "app/editor/editor.h"
#include "app/file/project_files.h"
#include "app/paper/import.h"
#include "app/paper_client/session.h"
#include "app/paper_client/tools.h"
#include "command_output.h"
#include "fake_documents.h"
#include "fake_paper.h"
#include "qt_loop.h"

namespace olvik::paper {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A table of texts against the link expected from each. The positive rows fix the tolerance:
// scheme optional and http accepted, scheme and host matched without regard to case, surrounding
// whitespace and a trailing slash dropped, query and fragment cut off before the path is split, so
// the slash in "#x/y" adds no segment. The last segment is the node, and at most one segment may
// stand between file and node: "4-0/70H-0" gives 70H-0, while "A/1-0/2-0/B" is refused.
TEST(PaperLink, FrameLinksWithOrWithoutScheme) {
    const std::optional<Link> frame = Link{"01M22V20HEDY4VAA8Y5S3FSP9T", "70H-0"};
    struct Case {
        const char* text;
        std::optional<Link> link;
    };
    const Case cases[] = {
        {"https://app.paper.design/file/01M22V20HEDY4VAA8Y5S3FSP9T/70H-0", frame},
        {"http://app.paper.design/file/01M22V20HEDY4VAA8Y5S3FSP9T/70H-0", frame},
        {"app.paper.design/file/01M22V20HEDY4VAA8Y5S3FSP9T/70H-0", frame},
        {"  HTTPS://App.Paper.Design/file/01M22V20HEDY4VAA8Y5S3FSP9T/70H-0/\n", frame},
        {"https://app.paper.design/file/01M22V20HEDY4VAA8Y5S3FSP9T/4-0/70H-0", frame},
        {"https://app.paper.design/file/01M22V20HEDY4VAA8Y5S3FSP9T/4-0/70H-0?view=1#top", frame},
        {"app.paper.design/file/01M22V20HEDY4VAA8Y5S3FSP9T/70H-0#x/y", frame},
        // Not a frame link: a file alone, the node only in the query, other hosts and paths, extra text.
        {"https://app.paper.design/file/01M22V20HEDY4VAA8Y5S3FSP9T", std::nullopt},
        {"https://app.paper.design/file/01M22V20HEDY4VAA8Y5S3FSP9T?node=70H-0", std::nullopt},
        {"https://paper.design/file/01M22V20HEDY4VAA8Y5S3FSP9T/70H-0", std::nullopt},
        {"https://app.paper.design.example/file/A/B", std::nullopt},
        {"https://app.paper.design/files/A/B", std::nullopt},
        {"https://app.paper.design/file/A/1-0/2-0/B", std::nullopt},
        {"https://app.paper.design/file//B", std::nullopt},
        {"https://app.paper.design/file/A/B C", std::nullopt},
        {"see https://app.paper.design/file/A/B", std::nullopt},
        {"ftp://app.paper.design/file/A/B", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_link(c.text), c.link) << c.text;
}

// ---- The session ----

const char* const tokens_sheet = ":root {\n  --brand: #336699;\n  --surface: #ffffff;\n  --ink: #111111;\n}";

// A frame as HTML, and one as the JSX Paper writes, both reading the tokens.
const char* const html_frame =
    "<div style=\"width: 320px; height: 200px; display: flex; flex-direction: column; gap: 12px; padding: 24px; "
    "background-color: var(--surface)\"><div style=\"height: 40px; background-color: var(--brand)\"></div>"
    "<div style=\"width: 100px; height: 30px; background-color: var(--ink)\"></div></div>";
// The padding of 16px lies inside the 240px width once box-sizing is border-box, which the size
// check of the import relies on. fontSynthesis is also the property by which the snippet test
// tells Paper's markup from other JSX.
const char* const jsx_frame =
    "export default function Card() {\n  return (\n    <div style={{ width: '240px', height: '120px', display: 'flex', "
    "padding: '16px', backgroundColor: 'var(--brand)', fontSynthesis: 'none' }}>\n      <div style={{ width: "
    "'64px', height: '64px', backgroundColor: 'var(--ink)' }} />\n    </div>\n  );\n}\n";

// The healthy server state that the tests copy and then change. F1 is the active file, with tokens
// and two selected frames; F0 is inactive and has neither tokens nor a selection, only the frame
// L7. Frames are keyed "file/node", so a new frame needs its file in the key.
json scenario() {
    return {{"files", {{{"id", "F0"}, {"active", false}}, {{"id", "F1"}, {"active", true}}}},
            {"tokens", {{"F1", tokens_sheet}}},
            {"selection", {{"F1", {"N1", "N2"}}}},
            {"frames", {{"F1/N1", html_frame}, {"F1/N2", jsx_frame}, {"F0/L7", html_frame}}}};
}

// The timeout and the limit are part of what the tests expect: 1500 ms and 1 MiB (1 << 20 bytes)
// appear literally in the failure texts. Change one here and those strings must change with it.
// The short timeout also keeps the cases with a hanging server quick.
Endpoint at(const testing::FakePaper& paper) {
    Endpoint where;
    where.port = paper.port();
    where.timeout = 1500ms;
    where.body_limit = 1 << 20;
    return where;
}

// GoogleTest builds a new fixture for each test, so every test has its own fake server and the
// recorded calls start empty. A test that needs another server state calls paper_.set again before
// it starts a session or an import.
class PaperSession : public ::testing::Test {
protected:
    void SetUp() override { paper_.set(scenario()); }
    testing::FakePaper paper_;
};

TEST_F(PaperSession, ReadsFilesTokensSelectionAndCodeWithTheTablesArguments) {
    auto session = Session::start(at(paper_));
    ASSERT_TRUE(session.ok()) << session.error();
    auto files = (*session)->files();
    ASSERT_TRUE(files.ok()) << files.error();
    ASSERT_EQ(files->size(), 2u);
    EXPECT_EQ((*files)[0].id, "F0");
    EXPECT_FALSE((*files)[0].active);
    EXPECT_EQ((*files)[1].id, "F1");
    EXPECT_TRUE((*files)[1].active);
    EXPECT_EQ((*session)->theme("F1").value(), std::optional<std::string>(tokens_sheet));
    // F0 has no entry in the scenario's tokens, so a file without tokens is a successful answer
    // holding nullopt, not an error.
    EXPECT_EQ((*session)->theme("F0").value(), std::nullopt);
    EXPECT_EQ((*session)->selection("F1").value(), (std::vector<std::string>{"N1", "N2"}));
    EXPECT_EQ((*session)->frame_code("F1", "N1").value(), html_frame);
    // The server's own words follow the tool's name, so a refused call shows which request failed.
    // The session stays usable for its caller, and the refused call still appears in the list
    // below.
    EXPECT_EQ((*session)->frame_code("F1", "N9").error(), "Paper's get_jsx failed: no node N9");
    // The comparison covers order, names and arguments, so an additional, repeated or missing tool
    // call fails the test just as a wrong argument does.
    EXPECT_EQ(paper_.calls(), json::parse(R"([
        {"name": "list_resources", "arguments": {}},
        {"name": "get_tokens", "arguments": {"fileId": "F1"}},
        {"name": "get_tokens", "arguments": {"fileId": "F0"}},
        {"name": "get_selection", "arguments": {"fileId": "F1"}},
        {"name": "get_jsx", "arguments": {"fileId": "F1", "nodeId": "N1", "format": "inline-styles"}},
        {"name": "get_jsx", "arguments": {"fileId": "F1", "nodeId": "N9", "format": "inline-styles"}}])"));
}

TEST_F(PaperSession, TokensGivenAsAJsonMapBecomeCustomProperties) {
    json with_map = scenario();
    // One entry for each rule of the conversion: "brand" gains the leading dashes, "--gap" keeps
    // the ones it has and its number becomes plain text, "bad" is dropped because its semicolon
    // and brace would end the declaration and the :root block early, and "nested" is dropped
    // because an object is no property value.
    with_map["tokens"]["F1"] = R"({"brand": "#336699", "--gap": 8, "bad": "x; }", "nested": {"a": 1}})";
    paper_.set(with_map);
    auto session = Session::start(at(paper_));
    ASSERT_TRUE(session.ok()) << session.error();
    EXPECT_EQ((*session)->theme("F1").value(), std::optional<std::string>(":root {\n  --brand: #336699;\n  --gap: 8;\n}\n"));
}

// A port nothing listens on.
std::uint16_t closed_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves sin_port at 0, which asks the kernel to choose a free port on
    // bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // The chosen port is known only to the kernel until getsockname writes it back into address,
    // in network byte order. The socket is never put into listening state, so a connection to the
    // port is refused rather than left waiting.
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs each case through the whole path of an import without an editor: start a session, then
// fetch the selected frames. A fault in the transport may end it at the start and a fault in a
// tool at the fetch; both lead to one failure string, compared in one place.
TEST_F(PaperSession, EachFaultOfTheServerIsOneClearFailure) {
    struct Case {
        const char* name;
        json change;  // merged into the scenario
        const char* failure;
    };
    // Each change is a JSON merge patch. Objects merge key by key, so "transport" and "faults" are
    // added beside the healthy state, while arrays are replaced whole: the "files" patch leaves F0
    // as the only file, and the empty array removes both selected nodes.
    const Case cases[] = {
        {"initialize never answered", {{"transport", "hang"}}, "Paper did not answer within 1500 ms"},
        {"broken JSON", {{"transport", "garbage"}},
         "Paper's server on 127.0.0.1:PORT failed: Transport send error: unreadable answer: "},
        {"a tool that never answers", {{"faults", {{"list_resources", "hang"}}}}, "Paper did not answer within 1500 ms"},
        {"files that are no list", {{"faults", {{"list_resources", "malformed"}}}},
         "Paper's answer to list_resources could not be read"},
        {"a selection that is no list", {{"faults", {{"get_selection", "malformed"}}}},
         "Paper's answer to get_selection could not be read"},
        {"8 MiB of tokens", {{"faults", {{"get_tokens", "huge"}}}}, "Paper's answer was larger than 1 MiB"},
        {"a tool error", {{"faults", {{"get_selection", "error"}}}}, "Paper's get_selection failed: get_selection is not available"},
        {"no active file", {{"files", {{{"id", "F0"}, {"active", false}}}}}, "no file is open in Paper"},
        {"nothing selected", {{"selection", {{"F1", json::array()}}}}, "nothing is selected in Paper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json changed = scenario();
        changed.merge_patch(c.change);
        paper_.set(changed);
        const auto started = std::chrono::steady_clock::now();
        std::string failure;
        if (auto session = Session::start(at(paper_)); !session) {
            failure = session.error();
        } else {
            // With an empty file id and no nodes, the fetch has to ask the server for the active
            // file and its selection. That is why the cases without an active file or a selection
            // can fail here.
            auto frames = fetch_frames(**session, "", {}, false);
            ASSERT_FALSE(frames.ok());
            failure = frames.error();
        }
        std::string expected = c.failure;
        // The fake server's port is known only at run time, so the table holds the word PORT, and
        // its four characters are replaced here.
        if (auto port = expected.find("PORT"); port != std::string::npos)
            expected.replace(port, 4, std::to_string(paper_.port()));
        // Only the beginning is compared, because the broken JSON case ends in a parser detail
        // that the table leaves open. The full text is printed on a mismatch.
        EXPECT_EQ(failure.substr(0, expected.size()), expected) << failure;
        // Six seconds is four times the 1500 ms timeout: room for a slow machine, yet a request
        // that ignores its timeout is noticed.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
    }
    Endpoint nobody;
    nobody.port = closed_port();
    EXPECT_EQ(Session::start(nobody).error(),
              "Paper is not running (nothing answers on 127.0.0.1:" + std::to_string(nobody.port) + ")");
}

TEST(PaperSessionOwner, AServerOfAnotherUserIsRefusedBeforeAnythingIsSent) {
    if (::geteuid() != 0) GTEST_SKIP() << "listening as another user needs root";
    // The child picks its port after the fork, so the parent can learn it only through this pipe.
    // The child writes after listen, which means that once the read returns the port already takes
    // connections.
    int ports[2];
    ASSERT_EQ(::pipe(ports), 0);
    // The child gives up its group before its user, since after setuid it would no longer have the
    // right to change the group. It leaves through _exit so that it does not run the exit handlers
    // or flush the buffers inherited from the test process.
    pid_t child = ::fork();
    if (child == 0) {
        // nobody's listener, which never accepts: the kernel completes the connection all the same.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(fd, 8);
        socklen_t length = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        std::uint16_t port = ntohs(address.sin_port);
        (void)!::write(ports[1], &port, sizeof(port));
        ::pause();
        ::_exit(0);
    }
    std::uint16_t port = 0;
    ASSERT_EQ(::read(ports[0], &port, sizeof(port)), ssize_t(sizeof(port)));
    Endpoint theirs;
    theirs.port = port;
    theirs.timeout = 1500ms;
    // The listener never answers, so a session that went ahead with its handshake would report the
    // 1500 ms timeout instead. The text about the owner shows that the check came first.
    EXPECT_EQ(Session::start(theirs).error(), "port " + std::to_string(port) + " is held by another user's program");
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
}

TEST_F(PaperSession, SnippetsPastedFromPaperTakeTheActiveFilesTokensFromTheRealSession) {
    // The endpoint is shared by the whole process, and the host created below is given no server
    // of its own. The old value is put back at the end; the checks in between are EXPECTs, which
    // do not leave the test early.
    const Endpoint before = endpoint();
    set_endpoint(at(paper_));
    file::ProjectFiles host({});
    EXPECT_EQ(host.snippet_theme("<div style={{ fontSynthesis: 'none', color: 'var(--brand)' }} />"),
              std::optional<std::string>(tokens_sheet));
    // The same colour without fontSynthesis is not taken for Paper's markup, so no tokens are
    // offered although the server is there and has them.
    EXPECT_EQ(host.snippet_theme("<div style={{ color: 'var(--brand)' }} />"), std::nullopt);
    set_endpoint(before);
}

// ---- The imports ----

class PaperImport : public PaperSession {
protected:
    // The base class fills the fake server first. The Qt application must exist before a test
    // spins the event loop, and the window is opened here because the imports are handed window 1.
    void SetUp() override {
        PaperSession::SetUp();
        testing::qt_application();
        before_ = endpoint();
        set_endpoint(at(paper_));
        side_ = std::make_shared<testing::FakeDocuments>();
        side_->open_window();
        doc_ = side_->new_document();
    }
    // Runs even after a failed ASSERT has left the test body, so later tests in the process do not
    // inherit the port of a server that is gone.
    void TearDown() override { set_endpoint(before_); }

    Editor& editor() { return *doc_->editor; }
    std::vector<std::string> notices() const {
        std::vector<std::string> texts;
        for (const auto& notice : side_->notices) texts.push_back(notice.text);
        return texts;
    }
    std::size_t undo_depth() { return editor().document.undo_steps().size(); }

    Endpoint before_;
    std::shared_ptr<testing::FakeDocuments> side_;
    std::optional<DocTab> doc_;
};

TEST_F(PaperImport, TheSelectedFramesComeInWithTheirTokensAsOneStep) {
    const std::size_t depth = undo_depth();
    file::import_from_paper(doc_->editor, side_->window(1));
    // The import finishes through the event loop, so the test has to run that loop until both
    // frames have arrived or a minute has passed.
    ASSERT_TRUE(testing::run_until([&] { return editor().document.roots().size() == 2; }, 60s));
    // The streamed part is evaluated only when the check fails, that is when there is a first
    // notice to print.
    EXPECT_TRUE(notices().empty()) << notices().front();
    // Two frames and three tokens add a single undo step, so one undo takes back the whole import.
    EXPECT_EQ(undo_depth(), depth + 1);
    EXPECT_EQ(editor().selection.size(), 2u);
    const design_core::Theme& theme = editor().document.theme();
    for (const char* token : {"brand", "surface", "ink"}) {
        auto value = theme.get(token);
        if (!value) value = theme.get(std::string("--") + token);
        EXPECT_TRUE(value) << token;
    }
    EXPECT_EQ(theme.get("brand").value_or(theme.get("--brand").value_or("")), "#336699");
    editor().ensure_layout();
    const auto& results = editor().layout->results();
    // The expected sizes follow from the markup: N1 is 320 + 2 * 24 = 368 wide and 200 + 2 * 24 =
    // 248 high, while N2 stays 240 by 120 with its padding inside. The order of the roots is the
    // order of the selection.
    std::vector<std::pair<float, float>> sizes;
    for (design_core::NodeId root : editor().document.roots()) {
        auto box = results.get(root);
        ASSERT_TRUE(box);
        sizes.push_back({box->border_box.w, box->border_box.h});
    }
    // The HTML frame keeps its content-box sizing; Paper's JSX comes through the Tailwind page, whose reset
    // makes every box border-box.
    EXPECT_EQ(sizes, (std::vector<std::pair<float, float>>{{368, 248}, {240, 120}}));
}

TEST_F(PaperImport, ALinkBringsInTheFrameItNames) {
    file::import_paper_link(doc_->editor, *parse_link("https://app.paper.design/file/F0/1-0/L7"), side_->window(1));
    ASSERT_TRUE(testing::run_until([&] { return editor().document.roots().size() == 1; }, 60s));
    // The link already names file and node, so neither list_resources nor get_selection is called,
    // and F0 need not be the active file. F0 has no tokens, which must not stop the import or
    // raise a notice.
    EXPECT_EQ(paper_.calls(), json::parse(R"([
        {"name": "get_tokens", "arguments": {"fileId": "F0"}},
        {"name": "get_jsx", "arguments": {"fileId": "F0", "nodeId": "L7", "format": "inline-styles"}}])"));
    EXPECT_TRUE(notices().empty());
}

TEST_F(PaperImport, FailuresAreOneNoticeAndLeaveTheDesignAsItWas) {
    struct Case {
        const char* name;
        json change;
        std::string notice;
    };
    const std::string port = std::to_string(paper_.port());
    const Case cases[] = {
        {"a timeout", {{"faults", {{"get_jsx", "hang"}}}}, "Could not import from Paper: Paper did not answer within 1500 ms"},
        {"a malformed answer", {{"faults", {{"get_selection", "malformed"}}}},
         "Could not import from Paper: Paper's answer to get_selection could not be read"},
        {"a huge answer", {{"faults", {{"get_jsx", "huge"}}}},
         "Could not import from Paper: Paper's answer was larger than 1 MiB"},
    };
    // Taken once, before the first case, so a step left behind by any case also fails the checks
    // of those after it.
    const std::size_t depth = undo_depth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json changed = scenario();
        changed.merge_patch(c.change);
        paper_.set(changed);
        // Without this the wait below would end at once on the notice of the previous case.
        side_->notices.clear();
        file::import_from_paper(doc_->editor, side_->window(1));
        ASSERT_TRUE(testing::run_until([&] { return !side_->notices.empty(); }, 30s));
        EXPECT_EQ(notices(), std::vector<std::string>{c.notice});
        EXPECT_EQ(side_->notices.front().kind, NoticeKind::Error);
        EXPECT_TRUE(editor().document.roots().empty());
        EXPECT_EQ(undo_depth(), depth);
    }
    // No server at all.
    Endpoint nobody = at(paper_);
    // Only the port differs from the usual endpoint. The link import is used here, so the other
    // entry point is shown to report in the same form.
    nobody.port = closed_port();
    set_endpoint(nobody);
    side_->notices.clear();
    file::import_paper_link(doc_->editor, Link{"F1", "N1"}, side_->window(1));
    ASSERT_TRUE(testing::run_until([&] { return !side_->notices.empty(); }, 30s));
    EXPECT_EQ(notices(), std::vector<std::string>{"Could not import from Paper: Paper is not running (nothing answers on "
                                                  "127.0.0.1:" + std::to_string(nobody.port) + ")"});
    EXPECT_EQ(undo_depth(), depth);
}

// Frames of flex, grid, block and absolute layout whose sizes come from the file's tokens.
const char* const oracle_tokens = ":root { --gap: 12px; --pad: 18px; --edge: 3px; --brand: #336699; }";
// Sizes worth checking by hand when a case fails: in "a" the content is 300 - 2 * 18 = 264 wide,
// so a2 is 132 plus two borders of 3, or 138. In "r" the first two items need 120 + 12 + 200 = 332
// of 360, and r3 with its gap would need 112 more, so it wraps to a second line.
const char* const oracle_frames[] = {
    "<div id=\"f\" style=\"width: 320px; display: flex; flex-direction: column; gap: var(--gap); padding: var(--pad); "
    "background: var(--brand)\"><div id=\"f1\" style=\"height: 40px\"></div><div id=\"f2\" style=\"width: 100px; "
    "height: 30px; align-self: flex-end\"></div><div id=\"f3\" style=\"flex: 1; min-height: 25px; margin: 0 10px\"></div>"
    "</div>",
    "<div id=\"g\" style=\"width: 400px; display: grid; grid-template-columns: 100px 1fr; gap: var(--gap); padding: 8px; "
    "border: var(--edge) solid black\"><div id=\"g1\" style=\"height: 50px\"></div><div id=\"g2\" style=\"height: "
    "30px; align-self: end\"></div><div id=\"g3\" style=\"grid-column: span 2; height: 20px\"></div></div>",
    "<div id=\"a\" style=\"position: relative; width: 300px; height: 180px; box-sizing: border-box; padding: "
    "var(--pad)\"><div id=\"a1\" style=\"position: absolute; right: 10px; bottom: 12px; width: 50px; height: 40px\">"
    "</div><div id=\"a2\" style=\"width: 50%; height: 60px; margin: 10px auto; border: var(--edge) solid red\"></div>"
    "</div>",
    "<div id=\"r\" style=\"width: 360px; display: flex; flex-wrap: wrap; gap: 6px var(--gap); align-items: center; "
    "padding: 4px\"><div id=\"r1\" style=\"flex: 1 0 120px; height: 30px\"></div><div id=\"r2\" style=\"width: "
    "200px; height: 50px\"></div><div id=\"r3\" style=\"flex-grow: 1; height: 20px; min-width: 100px\"></div></div>",
};

// Searches below one root only and returns the first match, or nullopt, which the caller reports
// as a node that was not imported.
std::optional<design_core::NodeId> node_with_id(const design_core::Document& doc, design_core::NodeId root,
                                                const std::string& id) {
    for (design_core::NodeId n : doc.descendants(root))
        for (const auto& [name, value] : doc.get(n)->attributes)
            if (name == "id" && value == id) return n;
    return std::nullopt;
}

TEST_F(PaperImport, OracleFrameBoxesEqualChromiumsForTheSameHtml) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    json frames = json::object();
    json selected = json::array();
    json pages = json::array();
    // One index ties everything together: frame i is served as node "N" + i, selected in that
    // order, rendered by Chromium as page i, and later compared with root i.
    for (std::size_t i = 0; i < std::size(oracle_frames); ++i) {
        const std::string node = "N" + std::to_string(i);
        frames["F1/" + node] = oracle_frames[i];
        selected.push_back(node);
        pages.push_back(oracle_frames[i]);
    }
    json changed = scenario();
    changed["tokens"]["F1"] = oracle_tokens;
    changed["frames"] = frames;
    changed["selection"]["F1"] = selected;
    paper_.set(changed);
    file::import_from_paper(doc_->editor, side_->window(1));
    ASSERT_TRUE(testing::run_until([&] { return editor().document.roots().size() == std::size(oracle_frames); }, 60s));

    // The process id keeps test runs that overlap from writing to the same file.
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() / ("olvik-paper-oracle-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before node reads it.
    std::ofstream(input) << json{{"sheet", oracle_tokens}, {"frames", pages}}.dump();
    // The last argument turns off exceptions: output that is not JSON gives a discarded value,
    // which fails the is_array check below with its hint about the needed programs.
    const json chromium = json::parse(
        testing::output_of("node '" OLVIK_FAKE_PAPER_DIR "/chromium_frame_boxes.mjs' '" + input.string() + "'"), nullptr,
        false);
    // Removed before the ASSERT, which would otherwise leave the file behind on failure.
    std::filesystem::remove(input);
    ASSERT_TRUE(chromium.is_array() && chromium.size() == std::size(oracle_frames))
        << "Chromium gave no answer (node, playwright-core and /usr/bin/chromium are needed)";

    editor().ensure_layout();
    const auto roots = editor().document.roots();
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const design_core::LayoutBox* frame = editor().layout->get(roots[i]);
        ASSERT_NE(frame, nullptr);
        // An empty answer would let the loop below compare nothing and pass.
        ASSERT_FALSE(chromium[i].empty());
        for (const auto& [id, theirs] : chromium[i].items()) {
            SCOPED_TRACE(id);
            auto node = node_with_id(editor().document, roots[i], id);
            ASSERT_TRUE(node) << "no imported node";
            const design_core::LayoutBox* box = editor().layout->get(*node);
            ASSERT_NE(box, nullptr);
            // Positions are taken relative to the frame, because where the import places a frame
            // in the design has no counterpart in Chromium's page. The order x, y, width, height
            // must match the arrays from the script.
            const float ours[4] = {box->rect.x - frame->rect.x, box->rect.y - frame->rect.y, box->rect.w, box->rect.h};
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(ours[k], theirs[k].get<float>(), 0.05f) << "border box component " << k;
        }
    }
}

}  // namespace
}  // namespace olvik::paper
