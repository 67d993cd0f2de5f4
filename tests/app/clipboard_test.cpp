// The clipboard's HTML through the desktop's tools: which tools run in which order for each desktop, what a
// failing, hanging or odd tool costs, what a tool inherits, and how its bytes become text. The tools here are
// stand-in scripts that the tests write into a folder that alone makes up the search path; the real xclip
// runs in the X session's checks.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/clipboard/linux_html.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

namespace olvik::clipboard {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

// One stand-in tool: what it prints and its status, for the type list and for the HTML; a negative status
// hangs instead of exiting.
struct Tool {
    // Printed for the type-list call. The script puts it between single quotes, so it may hold no
    // single quote itself.
    std::string types;
    std::string html;
    // Zero by default, so a Tool given only its two texts succeeds in both calls.
    int types_status = 0;
    int html_status = 0;
};

// The environment of one test: a folder that is the whole search path, the variables that name a desktop,
// and the log of the runs the stand-ins saw.
class ClipboardTools : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old values are saved before the first setenv; after it they could no longer be read
        // for TearDown.
        folder_ = testing::scratch_dir("clipboard");
        save("PATH");
        save("WAYLAND_DISPLAY");
        save("DISPLAY");
        // With this folder as the whole search path a script finds no system program by bare name,
        // which is why the bodies write /bin/sleep or /usr/bin/head in full and otherwise rely on
        // the shell's own words.
        setenv("PATH", folder_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
    }
    void TearDown() override {
        // A variable that was unset before the test is unset again, not left as an empty string,
        // since the two can mean different things to a reader of the environment.
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(folder_);
    }

    // Copies the value at once, because the pointer from getenv may not outlive the next setenv.
    // An unset name is kept as nullopt.
    void save(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    // Writes an executable script `name` with `body` after a line that logs its arguments.
    void script(const std::string& name, const std::string& body) {
        const fs::path path = folder_ / name;
        std::ofstream out(path);
        // The log line comes before the body, so a run that hangs or fails is still recorded. "$*"
        // joins the arguments with single spaces, which gives lines such as "wl-paste
        // --list-types"; appending keeps the order of runs across tools.
        out << "#!/bin/sh\nprintf '%s\\n' \"" << name << " $*\" >> '" << (folder_ / "runs.log").string() << "'\n"
            << body;
        // Closed before anyone runs it: the text must be flushed, and Linux refuses to execute a
        // file that is still open for writing.
        out.close();
        fs::permissions(path, fs::perms::owner_all);
    }

    // Writes a tool that answers its type-list arguments (`list_word` among them) with `tool.types`.
    void tool(const std::string& name, const std::string& list_word, const Tool& tool) {
        // Turns a text and a status into shell lines. The hanging form uses exec, so the sleep
        // takes over the shell's process id and killing that one process ends it.
        const auto answer = [](const std::string& text, int status) {
            if (status < 0) return std::string("exec /bin/sleep 30\n");
            return "printf '%s' '" + text + "'\nexit " + std::to_string(status) + "\n";
        };
        // The first pattern matches when `list_word` stands anywhere in the joined arguments;
        // every other call counts as the request for the HTML.
        script(name, "case \"$*\" in\n*" + list_word + "*)\n" + answer(tool.types, tool.types_status) + ";;\n*)\n" +
                         answer(tool.html, tool.html_status) + ";;\nesac\n");
    }

    std::vector<std::string> runs() const {
        std::vector<std::string> lines;
        std::ifstream in(folder_ / "runs.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // `read_html` as the paste calls it: on a thread of its own.
    static std::optional<std::string> read_elsewhere() { return std::async(std::launch::async, read_html).get(); }

    fs::path folder_;
    // Name to old value, where nullopt records that the variable was not set.
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(ClipboardTools, EachDesktopAsksItsToolsInOrder) {
    // These four lines are compared with the log word for word, so a changed option or a changed
    // order of options in the reader fails the test.
    const std::string xclip_list = "xclip -selection clipboard -target TARGETS -out";
    const std::string xclip_html = "xclip -selection clipboard -target text/html -out";
    const std::string wl_list = "wl-paste --list-types";
    const std::string wl_html = "wl-paste --no-newline --type text/html";
    struct Case {
        const char* what;
        bool wayland;
        bool display;
        std::optional<Tool> wl_paste;
        std::optional<Tool> xclip;
        std::optional<std::string> result;
        std::vector<std::string> runs;
    };
    const Tool xclip_with_html{"TARGETS\ntext/plain\ntext/html\n", "<p>from xclip</p>"};
    // The table fixes the fallback rule. A Wayland type list that succeeds settles the matter even
    // without text/html, while a missing or failing wl-paste hands over to xclip, and that only
    // where DISPLAY is set. The HTML is asked for only after the list names exactly text/html,
    // apart from white space around it.
    const std::vector<Case> cases = {
        {"Wayland types without HTML: nothing, and xclip is not asked", true, true,
         Tool{"text/plain\nimage/png\n", "<p>no</p>"}, xclip_with_html, std::nullopt, {wl_list}},
        {"Wayland with HTML", true, false, Tool{"text/plain\ntext/html\n", "<i>wl</i>"}, std::nullopt, "<i>wl</i>",
         {wl_list, wl_html}},
        {"wl-paste missing falls to xclip", true, true, std::nullopt, xclip_with_html, "<p>from xclip</p>",
         {xclip_list, xclip_html}},
        {"a failing type list falls to xclip", true, true, Tool{"", "", 1, 0}, xclip_with_html,
         "<p>from xclip</p>", {wl_list, xclip_list, xclip_html}},
        {"Wayland without wl-paste and no X display: nothing", true, false, std::nullopt, xclip_with_html,
         std::nullopt, {}},
        {"neither variable runs nothing", false, false, Tool{"text/html\n", "<p>no</p>"}, xclip_with_html,
         std::nullopt, {}},
        {"a parameter after the type does not match", false, true,
         Tool{}, Tool{"TARGETS\ntext/html;charset=utf-8\n", "<p>no</p>"}, std::nullopt, {xclip_list}},
        {"white space around the type does", false, true, std::nullopt, Tool{"TARGETS\n  text/html  \n", "<b>y</b>"},
         "<b>y</b>", {xclip_list, xclip_html}},
        {"HTML with status 1 is nothing", false, true, std::nullopt, Tool{"text/html\n", "<p>late</p>", 0, 1},
         std::nullopt, {xclip_list, xclip_html}},
        {"blank HTML is nothing", false, true, std::nullopt, Tool{"text/html\n", " \n\t "}, std::nullopt,
         {xclip_list, xclip_html}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and both tools go before each case, since a leftover script would turn "missing"
        // into "present" and old log lines would count as new runs.
        fs::remove(folder_ / "runs.log");
        fs::remove(folder_ / "wl-paste");
        fs::remove(folder_ / "xclip");
        if (c.wl_paste) tool("wl-paste", "--list-types", *c.wl_paste);
        if (c.xclip) tool("xclip", "TARGETS", *c.xclip);
        if (c.wayland) setenv("WAYLAND_DISPLAY", "wayland-9", 1); else unsetenv("WAYLAND_DISPLAY");
        if (c.display) setenv("DISPLAY", ":9", 1); else unsetenv("DISPLAY");
        // The read has to finish before the log is looked at, because the log is written by the
        // tools that it starts.
        EXPECT_EQ(read_elsewhere(), c.result);
        EXPECT_EQ(runs(), c.runs);
    }
}

TEST_F(ClipboardTools, OnTheUiThreadItRefuses) {
    // There must be an application before the call, so that this thread is the UI thread. The
    // death test then runs the call in a child process, and the abort does not end the test
    // program.
    testing::qt_application();
    EXPECT_DEATH(read_html(), "off the UI thread");
}

// Whether the process that a script left its id in still runs (a killed one whose parent has gone may
// stay a zombie until the machine's init reaps it).
bool alive(const fs::path& pid_file) {
    std::ifstream in(pid_file);
    pid_t pid = 0;
    in >> pid;
    // A missing or empty file leaves the id at 0, which counts as not running.
    if (pid <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The second field of stat is the command name in parentheses, which may itself hold spaces or
    // a ')', so the last ')' is the one to find. In "123 (sleep) S 1" the state letter S stands
    // two places after it; Z marks a zombie.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Counts this process's threads from the kernel's status file. For "Threads:\t7" the text from
// offset 8 is a tab and 7, and stoi skips the tab. Without such a line the result is -1.
int thread_count() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
}

TEST_F(ClipboardTools, AHangingToolCostsItsLimitAndLeavesNothingRunning) {
    struct Case {
        const char* what;
        std::string body;
    };
    const std::string pid_file = (folder_ / "pid").string();
    // In the first script $$ stays valid after exec, as the sleep keeps the shell's id. In the
    // second the tool itself exits with 0 at once, but its background child, whose id is $!, still
    // holds the output pipe, so end of file never comes within the limit.
    const std::vector<Case> cases = {
        {"a tool that never exits", "echo $$ > '" + pid_file + "'\nexec /bin/sleep 30\n"},
        {"a tool whose child keeps its output open", "/bin/sleep 30 &\necho $! > '" + pid_file + "'\necho '<p>x</p>'\nexit 0\n"},
    };
    // Taken before the first run, as the number that each run must return to.
    const int threads = thread_count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An id left by the previous case would make the check below look at the wrong process.
        fs::remove(pid_file);
        script("stuck", c.body);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run("stuck", {}), std::nullopt);
        const double took = Seconds(std::chrono::steady_clock::now() - start).count();
        // The lower bound shows that the call waited its full 2 s limit, in the second case too,
        // where the tool had already exited and printed HTML.
        EXPECT_GE(took, 2.0);
        // The limit and the kill; a loaded machine may add a little.
        EXPECT_LT(took, 2.5);
        // SIGKILL takes effect soon after it is sent, not within the call.
        const auto killed = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (alive(pid_file) && std::chrono::steady_clock::now() < killed) std::this_thread::yield();
        EXPECT_FALSE(alive(pid_file)) << "a process of the tool's group is still running";
        // A helper thread that the call left waiting on the pipe would show up here as one more.
        EXPECT_EQ(thread_count(), threads);
    }
}

TEST_F(ClipboardTools, ThreeSlowRunsStayWithinTheirLimits) {
    setenv("WAYLAND_DISPLAY", "wayland-9", 1);
    setenv("DISPLAY", ":9", 1);
    script("wl-paste", "exec /bin/sleep 30\n");
    // The list answers after 1.5 s, inside its limit, and names text/html, so the reader goes on
    // to the HTML call, which hangs.
    script("xclip", "case \"$*\" in\n*TARGETS*) /bin/sleep 1.5; echo text/html;;\n*) exec /bin/sleep 30;;\nesac\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_elsewhere(), std::nullopt);
    const double took = Seconds(std::chrono::steady_clock::now() - start).count();
    // The hanging wl-paste list costs 2 s, the xclip list 1.5 s and the hanging HTML call 2 s: 5.5
    // s in all. Each run has a limit of its own; a limit shared by all three would end sooner.
    EXPECT_GE(took, 5.5);
    EXPECT_LT(took, 6.3);
    EXPECT_EQ(runs().size(), 3u);
}

TEST_F(ClipboardTools, AToolInheritsOnlyItsThreeStandardDescriptors) {
    // A listening socket and a pipe, both without close-on-exec, as the program's own servers hold them.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    // The zeroed port lets the system pick a free one, so parallel test runs do not collide.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The script tries fstat on each number below 4096, which fails for a closed descriptor. The
    // Python text stands between single quotes of the shell, so it uses double quotes only.
    script("lister",
           "exec /usr/bin/python3 -S -c 'import os\n"
           "def open_(fd):\n"
           "    try:\n"
           "        os.fstat(fd)\n"
           "        return True\n"
           "    except OSError:\n"
           "        return False\n"
           "print(\" \".join(str(fd) for fd in range(4096) if open_(fd)))'\n");
    // The socket and pipe must still be open while the tool runs, or there would be nothing to
    // inherit. They are closed before the assertions, which may leave the test early.
    const std::optional<Bytes> listed = run("lister", {});
    ::close(server);
    ::close(ends[0]);
    ::close(ends[1]);
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(std::string(listed->begin(), listed->end()), "0 1 2\n");
}

TEST_F(ClipboardTools, OutputPastTheImportLimitIsNothing) {
    // 629145600 bytes are 600 MiB.
    script("flood", "exec /usr/bin/head -c 629145600 /dev/zero\n");
    // The 20 s replace the default limit, so that the amount of output and not the time is what
    // ends the run.
    EXPECT_EQ(run("flood", {}, std::chrono::seconds(20)), std::nullopt);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so the bound is 1 GiB. It is the peak of the whole
    // process so far, including tests that ran earlier in it.
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024L) << "kilobytes resident at most";
}

TEST_F(ClipboardTools, AMissingToolOrAFailedStartIsNothing) {
    EXPECT_EQ(run("no-such-clipboard-tool", {}), std::nullopt);
    // The shell's printf turns \0 into a NUL byte, so this shows that output is carried by length
    // and not cut at the first NUL.
    script("fine", "printf 'a\\0b'\n");
    const std::optional<Bytes> bytes = run("fine", {});
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (Bytes{'a', 0, 'b'}));
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(ClipboardMarkup, ByteOrderMarksNulsAndBlanks) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::string> text;
    };
    // Worked readings: 00 D8 in little-endian order is D800, a high surrogate; 'a' is no low one,
    // so U+FFFD comes out and 'a' is kept. C3 needs a continuation byte, 'b' is none, so again one
    // U+FFFD and then 'b'. Markup that is blank after decoding becomes nullopt, but white space
    // around real markup is kept.
    const std::vector<Case> cases = {
        {"UTF-16LE after FF FE", {0xFF, 0xFE, '<', 0, 'b', 0, '>', 0, 'x', 0, '<', 0, '/', 0, 'b', 0, '>', 0}, "<b>x</b>"},
        {"UTF-16BE after FE FF", {0xFE, 0xFF, 0, '<', 0, 'i', 0, '>', 0x00, 0xE9}, "<i>\u00E9"},
        {"a final odd byte is ignored", {0xFF, 0xFE, 'a', 0, 'b'}, "a"},
        {"an unpaired surrogate", {0xFF, 0xFE, 0x00, 0xD8, 'a', 0}, "\uFFFDa"},
        {"a UTF-8 byte order mark goes", {0xEF, 0xBB, 0xBF, '<', 'p', '>'}, "<p>"},
        {"invalid UTF-8 is replaced", {'a', 0xC3, 'b', 0xFF}, "a\uFFFDb\uFFFD"},
        {"trailing NULs go, inner ones stay", {'a', 0, 'b', 0, 0}, std::string("a\0b", 3)},
        {"UTF-16 trailing NULs", {0xFF, 0xFE, 'x', 0, 0, 0, 0, 0}, "x"},
        {"only white space", bytes_of(" \t\r\n\u3000\u00A0"), std::nullopt},
        {"only NULs", {0, 0, 0}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"just a mark", {0xFF, 0xFE}, std::nullopt},
        {"untrimmed", bytes_of("  <p>x</p>\n"), "  <p>x</p>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linux_markup(c.bytes), c.text);
    }
}

// 10,000 generated outputs (marks, odd lengths, lone surrogates, invalid UTF-8, trailing NULs, blanks)
// against Python's codecs with errors="replace".
TEST(ClipboardMarkupOracle, AgreesWithPythonsCodecs) {
    // A fixed seed gives the same inputs on every run, so a reported input number can be looked up
    // again.
    std::mt19937 random(20261219);
    // Many pieces are fragments that gain a meaning only from their neighbours: E2 82 followed by
    // 80 is a whole character, followed by '<' it is a broken one. 3D D8 00 DE is one surrogate
    // pair in little-endian order.
    const std::vector<Bytes> pieces = {
        {0xFF, 0xFE}, {0xFE, 0xFF}, {0xEF, 0xBB, 0xBF}, {0x00, 0xD8}, {0xD8, 0x00}, {0x3D, 0xD8, 0x00, 0xDE},
        {0xDC, 0x00}, {0xC3}, {0xE2, 0x82}, {0xED, 0xA0, 0x80}, {0xF4, 0x90, 0x80, 0x80}, {0xC3, 0xA9},
        {0xE2, 0x82, 0xAC}, {0xF0, 0x9F, 0x98, 0x80}, {0xFF}, {0x80}, {0}, {0, 0}, {' '}, {'\n'}, {'<'}, {'a'},
        {0xE3, 0x80, 0x80}, {0xC2, 0xA0}, {0x20, 0x00}, {0x00, 0x20}};
    const fs::path folder = testing::scratch_dir("clipboard-oracle");
    std::vector<Bytes> inputs;
    {
        // The inner block ends the stream's life, so the file is complete on disk before Python
        // opens it.
        std::ofstream out(folder / "inputs.bin", std::ios::binary);
        for (int i = 0; i < 10000; ++i) {
            Bytes input;
            // From 0 to 8 pieces, so empty inputs occur as well.
            const int count = static_cast<int>(random() % 9);
            for (int k = 0; k < count; ++k) {
                const Bytes& piece = pieces[random() % pieces.size()];
                input.insert(input.end(), piece.begin(), piece.end());
            }
            // Each input is written as a 4-byte length in the machine's byte order and then its
            // bytes; the answers come back in the same form.
            const std::uint32_t size = static_cast<std::uint32_t>(input.size());
            out.write(reinterpret_cast<const char*>(&size), 4);
            out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
            inputs.push_back(std::move(input));
        }
    }
    const std::string command = "/usr/bin/python3 '" OLVIK_TEST_DATA "/../oracle/clipboard_markup.py' '" +
                                (folder / "inputs.bin").string() + "' '" + (folder / "expected.bin").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(folder / "expected.bin", std::ios::binary);
    int differences = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Signed on purpose: a negative length stands for nullopt, which has to stay distinct from
        // an empty text of length 0.
        std::int32_t size = 0;
        in.read(reinterpret_cast<char*>(&size), 4);
        ASSERT_TRUE(in.good()) << "the oracle wrote fewer answers than inputs";
        std::optional<std::string> expected;
        if (size >= 0) {
            std::string text(static_cast<std::size_t>(size), '\0');
            in.read(text.data(), size);
            expected = std::move(text);
        }
        // The comparison comes first, so the counter rises only on a difference; the first five
        // are reported one by one and the rest just counted.
        if (linux_markup(inputs[i]) != expected && ++differences <= 5) {
            ADD_FAILURE() << "input " << i << " (" << inputs[i].size() << " bytes) differs from Python";
        }
    }
    EXPECT_EQ(differences, 0);
    fs::remove_all(folder);
}

// On the X session: a window of this program owns the clipboard's HTML; the UI thread serves xclip while a
// background thread reads it.
TEST(ClipboardX11, OurOwnWindowsHtmlIsServedWhileItIsRead) {
    testing::qt_application();
    // On another platform plugin the clipboard would not be the X server's, and xclip could not
    // see it.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const QString page = QString::fromUtf8("<p>ours \u00E9\u4E2D</p>");
    // No delete is needed, as the clipboard takes ownership in setMimeData.
    auto* mime = new QMimeData;
    mime->setHtml(page);
    mime->setText("ours");
    QGuiApplication::clipboard()->setMimeData(mime);
    std::atomic<bool> done{false};
    std::optional<std::string> read;
    // The read needs a thread of its own while this one runs the event loop: xclip's request is
    // answered by this program, so a UI thread that waited for the read would wait for itself.
    std::thread reader([&] {
        read = read_html();
        done = true;
    });
    // The outcome is kept and the thread joined before anything is asserted, because leaving the
    // test with a joinable std::thread would terminate the program. The join also makes `read`
    // visible here.
    const bool finished = testing::run_until([&] { return done.load(); });
    reader.join();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, page.toStdString());
}

}  // namespace
}  // namespace olvik::clipboard
