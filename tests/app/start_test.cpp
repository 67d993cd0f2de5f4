/*
 * Checks the road from a command line to a finished run: arguments become a mode or a usage error,
 * folders and shown paths follow the environment, and a design is loaded, measured and written
 * without a window. Tests that need an editor or a window create the Qt application first, then
 * drive a task to its end with run_task or turn the loop with run_until until a status arrives.
 * LoadedPage supplies the rendering tests with a laid-out page. HOME, the settings and the
 * installed keyring belong to the whole process, so the tests that change them restore or remove
 * them at the end.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/async/timer.h"
#include "app/disk/user_dirs.h"
#include "app/export/editor_render.h"
#include "app/keys/installed.h"
#include "app/kit/window_root.h"
#include "app/mcp_host/render_cli.h"
#include "app/mcp_host/results.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"
#include "app/start/args.h"
#include "app/start/headless.h"
#include "app/start/startup.h"
#include "support/qt_loop.h"

namespace olvik::start {
namespace {

// Goes straight to the option parser, past the choice of a mode. A usage error is recorded as a
// failure of the calling test, which then goes on with default Args.
Args parse(std::vector<std::string> arguments) {
    auto parsed = parse_options(arguments);
    if (auto* error = std::get_if<UsageError>(&parsed)) ADD_FAILURE() << error->problem;
    return std::holds_alternative<Args>(parsed) ? std::get<Args>(parsed) : Args{};
}

TEST(CommandLine, Modes) {
    using Arguments = std::vector<std::string>;
    auto convert = select_mode(Arguments{"--jsx-html", "a.tsx", "out.html"});
    ASSERT_TRUE(std::holds_alternative<ConvertJsx>(convert));
    EXPECT_EQ(std::get<ConvertJsx>(convert).output, "out.html");
    auto bridge = select_mode(Arguments{"mcp-stdio", "+7331"});
    ASSERT_TRUE(std::holds_alternative<StdioBridge>(bridge));
    // The bridge keeps its port as the text it was given, plus sign included, and leaves it empty
    // when there is none. The Args of a normal run hold a parsed number instead.
    EXPECT_EQ(std::get<StdioBridge>(bridge).port, "+7331");
    EXPECT_FALSE(std::get<StdioBridge>(select_mode(Arguments{"mcp-stdio"})).port);
    // Only the first argument selects a mode; later a bridge's word is a design path.
    auto later = select_mode(Arguments{"a.olvik", "mcp-stdio", "b"});
    ASSERT_TRUE(std::holds_alternative<Args>(later));
    EXPECT_EQ(std::get<Args>(later).paths, (Arguments{"a.olvik", "mcp-stdio", "b"}));
    EXPECT_TRUE(std::holds_alternative<ShowUsage>(select_mode(Arguments{"--help"})));
    EXPECT_TRUE(std::holds_alternative<ShowUsage>(select_mode(Arguments{"-h", "x"})));
    auto none = std::get<Args>(select_mode(Arguments{}));
    EXPECT_EQ(none.port, 7331);
    EXPECT_TRUE(none.paths.empty());
    EXPECT_FALSE(none.headless());
}

TEST(CommandLine, Ports) {
    // A leading plus and leading zeros are accepted, so "0065535" is 65535. A sign alone, a
    // leading space, trailing letters and an empty text are refused, as is anything above 65535.
    // The twenty nines exceed even 64 bits, so an overflow must end as a refusal and not wrap
    // round to some valid port.
    for (auto [text, port] : std::vector<std::pair<std::string, std::optional<std::uint16_t>>>{
             {"7331", 7331}, {"+7331", 7331}, {"0", 0}, {"65535", 65535}, {"0065535", 65535}, {"70000", std::nullopt},
             {"-1", std::nullopt}, {"80x", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {" 80", std::nullopt},
             {"99999999999999999999", std::nullopt}}) {
        EXPECT_EQ(parse_port(text), port) << text;
    }
    EXPECT_EQ(parse({"--port", "+8000"}).port, 8000);
    EXPECT_EQ(parse({"--port", "1", "--port", "65535"}).port, 65535);
    EXPECT_EQ(parse({"--port", "0"}).port, 0);  // any free port
}

TEST(CommandLine, RenderOptions) {
    // A repeated option takes its last value, here 2 and not 3. The two words after --render part
    // ways: the design joins the paths, the output stays with the render options.
    Args scaled = parse({"--render", "a.html", "out.png", "--scale", "3", "--scale", "2", "--boxes", "b.json"});
    ASSERT_TRUE(scaled.render);
    EXPECT_EQ(scaled.render->scale, 2.0f);
    EXPECT_EQ(scaled.render->boxes, "b.json");
    EXPECT_EQ(scaled.paths, std::vector<std::string>{"a.html"});
    // --scale may come before the --render it goes with, so whether options belong together can be
    // judged only once the whole line has been read.
    EXPECT_EQ(parse({"--scale", "2.5e0", "--render", "a", "o"}).render->scale, 2.5f);
    // Both ends of the range count as inside, in each spelling; "1e-1" has to pass just as "0.1"
    // does.
    for (const char* bound : {"0.1", "4", "4.0", "1e-1"}) EXPECT_TRUE(parse({"--render", "a", "o", "--scale", bound}).render) << bound;
    // Values are taken whatever they look like.
    EXPECT_EQ(parse({"--render", "--x", "--y"}).render->out, "--y");
    // States keep the order of the command line, so home comes before the tab although
    // --ui-snapshot stands between them. A state with a value is written as name and value, "--tab
    // 2" becoming "tab:2".
    Args snapshot = parse({"--home", "--ui-snapshot", "a", "shot.png", "--hide-panels", "--tab", "2"});
    ASSERT_TRUE(snapshot.snapshot);
    EXPECT_TRUE(snapshot.snapshot->hide_panels);
    EXPECT_EQ(snapshot.snapshot->states, (std::vector<std::string>{"home", "tab:2"}));
    EXPECT_EQ(parse({"--render", "a", "o", "--export", "x.html"}).export_html, "x.html");
    EXPECT_EQ(parse({"--react", "c", "--render", "a", "o"}).react, "c");
}

// What the program cannot act on is refused before anything starts; a windowed run of such a line would
// try to open the option as a design, or serve agents forever when no window can show.
TEST(CommandLine, UsageErrors) {
    using Arguments = std::vector<std::string>;
    // Each row pairs a line with the one problem reported for it. --render needs two words after
    // it, so a design standing before it does not help. In the "--sclae 2" row the misspelt option
    // is named, not the "2" left over. "nan" and "inf" read as numbers in many parsers, yet they
    // must fail the range like 1e9. A row must not be empty, since the failure message below uses
    // its last word.
    for (const auto& [arguments, problem] : std::vector<std::pair<Arguments, std::string>>{
             {{"--render"}, "`--render` needs a design and an output path"},
             {{"--render", "a.html"}, "`--render` needs a design and an output path"},
             {{"b.html", "--render", "a.html"}, "`--render` needs a design and an output path"},
             {{"--ui-snapshot"}, "`--ui-snapshot` needs a design and an output path"},
             {{"--ui-snapshot", "a.olvik"}, "`--ui-snapshot` needs a design and an output path"},
             {{"--unknown"}, "unknown option `--unknown`"},
             {{"a.html", "-x"}, "unknown option `-x`"},
             {{"--render", "a.html", "out.png", "--sclae", "2"}, "unknown option `--sclae`"},
             {{"a.olvik", "--jsx-html", "b", "c"}, "`--jsx-html` must be the first argument"},
             {{"a.html", "--version"}, "`--version` must be the first argument"},
             // An option without its value.
             {{"--port"}, "`--port` needs a value"},
             {{"--render", "a", "o", "--scale"}, "`--scale` needs a value"},
             {{"--render", "a", "o", "--boxes"}, "`--boxes` needs a value"},
             {{"--render", "a", "o", "--select"}, "`--select` needs a value"},
             {{"--render", "a", "o", "--export"}, "`--export` needs a value"},
             {{"--render", "a", "o", "--react"}, "`--react` needs a value"},
             {{"--ui-snapshot", "a", "o", "--tab"}, "`--tab` needs a value"},
             // A value that does not parse or lies outside its range.
             {{"--port", "abc"}, "`--port` takes a port from 1 to 65535, not `abc`"},
             {{"--port", "99999"}, "`--port` takes a port from 1 to 65535, not `99999`"},
             {{"--port", "-5"}, "`--port` takes a port from 1 to 65535, not `-5`"},
             {{"--render", "a", "o", "--scale", "abc"}, "`--scale` takes a number from 0.1 to 4, not `abc`"},
             {{"--render", "a", "o", "--scale", "nan"}, "`--scale` takes a number from 0.1 to 4, not `nan`"},
             {{"--render", "a", "o", "--scale", "inf"}, "`--scale` takes a number from 0.1 to 4, not `inf`"},
             {{"--render", "a", "o", "--scale", "-1"}, "`--scale` takes a number from 0.1 to 4, not `-1`"},
             {{"--render", "a", "o", "--scale", "1e9"}, "`--scale` takes a number from 0.1 to 4, not `1e9`"},
             {{"--render", "a", "o", "--scale", "0.09"}, "`--scale` takes a number from 0.1 to 4, not `0.09`"},
             {{"--render", "a", "o", "--scale", "4.01"}, "`--scale` takes a number from 0.1 to 4, not `4.01`"},
             {{"--render", "a", "o", "--scale", "2x"}, "`--scale` takes a number from 0.1 to 4, not `2x`"},
             // An option of a run without a window given without it.
             {{"--scale", "2"}, "`--scale` goes with `--render`"},
             {{"a.html", "--boxes", "b.json"}, "`--boxes` goes with `--render`"},
             {{"--export", "x.html"}, "`--export` goes with `--render`"},
             {{"--ui-snapshot", "a", "o", "--react", "c"}, "`--react` goes with `--render`"},
             {{"--hide-panels"}, "`--hide-panels` goes with `--ui-snapshot`"},
             {{"--render", "a", "o", "--tab", "theme"}, "`--tab` goes with `--ui-snapshot`"},
             {{"--home", "a.olvik"}, "`--home` goes with `--ui-snapshot`"},
             {{"--select", "n3"}, "`--select` goes with `--render` or `--ui-snapshot`"},
             {{"--render", "a", "o", "--ui-snapshot", "b", "p"}, "`--render` and `--ui-snapshot` do not go together"},
             // A stray argument.
             {{"--render", "a.html", "out.png", "extra"}, "unexpected argument `extra`"},
             {{"b.html", "--render", "a.html", "out.png"}, "unexpected argument `b.html`"},
             {{"--ui-snapshot", "a", "o", "x"}, "unexpected argument `x`"},
             {{"--jsx-html"}, "`--jsx-html` needs a source and an output path"},
             {{"--jsx-html", "App.tsx"}, "`--jsx-html` needs a source and an output path"},
             {{"--jsx-html", "a.tsx", "out.html", "more"}, "unexpected argument `more`"},
             {{"mcp-stdio", "7331", "x"}, "unexpected argument `x`"},
         }) {
        // Goes through select_mode because the rows for --jsx-html and mcp-stdio are settled by
        // the first argument, before options are parsed.
        auto mode = select_mode(arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(mode)) << arguments.back();
        EXPECT_EQ(std::get<UsageError>(mode).problem, problem);
    }
    // A lone "-" and values that look like options are not options.
    EXPECT_EQ(parse({"-"}).paths, std::vector<std::string>{"-"});
    EXPECT_EQ(parse({"--boxes", "-b.json", "--render", "a", "o"}).render->boxes, "-b.json");
    // A windowed run opens every design it is given.
    EXPECT_EQ(parse({"a.olvik", "b.olvik"}).paths, (std::vector<std::string>{"a.olvik", "b.olvik"}));
}

TEST(CommandLine, States) {
    // The list is split at each comma and empty pieces are kept, so "a,,b" gives three states and
    // not two.
    EXPECT_EQ(parse({"--render", "a", "o", "--select", "a,,b"}).states, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(parse({"--connect-agent", "claude", "--onboarding", "--import-paper", "--ui-size", "s", "--ui-snapshot",
                     "a", "o"})
                  .states,
              (std::vector<std::string>{"agent:claude", "onboarding", "paper", "size:s"}));
}

TEST(Paths, DocumentsFromUserDirs) {
    struct Case {
        std::string text;
        std::optional<std::string> documents;
    };
    // $HOME is replaced only as a whole name: "$HOME/Docs" becomes /home/u/Docs, but "$HOMEWORK/x"
    // is refused, as are a relative path and a value without its closing quote. Escaped quotes
    // lose their backslash. Of two assignments the later one holds, and the last line needs no
    // line break.
    for (const Case& c : {
             Case{"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/u/Docs"},
             Case{"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/D\"\nXDG_DOCUMENTS_DIR=\"/srv/papers\"", "/srv/papers"},
             Case{"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Work\\\"\"", "/home/u/My \"Work\""},
             Case{"XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/u"},
             Case{"XDG_DOCUMENTS_DIR=\"relative/path\"", std::nullopt},
             Case{"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"", std::nullopt},
             Case{"XDG_DOCUMENTS_DIR=\"$HOME/unclosed", std::nullopt},
             Case{"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"", "/b"},
             Case{"", std::nullopt},
         }) {
        EXPECT_EQ(paths::documents_from_user_dirs(c.text, "/home/u"), c.documents) << c.text;
    }
}

TEST(Paths, DocumentsAndDisplay) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / ("olvik-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / ".config");
    // Copied into a string because the setenv below may invalidate the pointer that getenv gave.
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    // With this variable unset the configuration is looked for under HOME, in the .config folder
    // made above. A value left over from the surrounding environment would lead elsewhere.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(paths::documents(), home.string() + "/Documents");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    // The same call now gives another answer, so the file has to be read anew and the fallback
    // from the first call must not be remembered.
    EXPECT_EQ(paths::documents(), home.string() + "/Papers");
    EXPECT_EQ(paths::display(home.string()), "~");
    EXPECT_EQ(paths::display(home.string() + "/a/b.olvik"), "~/a/b.olvik");
    // The path begins with the same characters as the home folder but names a neighbour of it. The
    // tilde may replace the home folder only where a path component ends.
    EXPECT_EQ(paths::display(home.string() + "x/b"), home.string() + "x/b");
    // A byte that is not valid UTF-8 is shown as the replacement character U+FFFD, which is the
    // three bytes ef bf bd.
    EXPECT_EQ(paths::display("/elsewhere/\xff.olvik"), "/elsewhere/\xef\xbf\xbd.olvik");
    // An empty HOME counts as none: there is no documents folder to name, and no path is
    // shortened.
    setenv("HOME", "", 1);
    EXPECT_EQ(paths::documents(), std::nullopt);
    EXPECT_EQ(paths::display("/x"), "/x");
    setenv("HOME", saved_home.c_str(), 1);
    std::filesystem::remove_all(home);
}

TEST(Headless, OutputFormats) {
    using mcp_host::output_format;
    using mcp_host::OutputFormat;
    struct Case {
        std::string out;
        bool layer;
        OutputFormat format;
    };
    // Without a layer the answer is PNG whatever the name. With one, the extension decides, and
    // its letter case counts. It is taken from the last path component, so "dir.jpg/a" has none,
    // and neither has ".jpg", whose dot begins the name. An extension that is unknown or not valid
    // text falls back to PNG.
    for (const Case& c : {Case{"a.jpg", false, OutputFormat::Png}, Case{"a.jpg", true, OutputFormat::Jpeg},
                          Case{"a.jpeg", true, OutputFormat::Jpeg}, Case{"a.JPG", true, OutputFormat::Png},
                          Case{"a.html", true, OutputFormat::Html}, Case{"a.Html", true, OutputFormat::Png},
                          Case{"dir.jpg/a", true, OutputFormat::Png}, Case{".jpg", true, OutputFormat::Png},
                          Case{"a", true, OutputFormat::Png}, Case{"a.\xff", true, OutputFormat::Png}}) {
        EXPECT_EQ(output_format(c.out, c.layer), c.format) << c.out;
    }
}

// A page written to a temporary file, loaded as a headless run loads it.
struct LoadedPage {
    std::filesystem::path file;
    EditorHandle editor;
    // The application comes first because the editor and the loading task need it. The unnamed
    // stream closes the file before it is read, and the layout is brought up to date so that tests
    // can take boxes at once. The name holds just the process number, so two LoadedPages must not
    // be alive together in one program.
    explicit LoadedPage(const std::string& html) {
        testing::qt_application();
        editor = Editor::create();
        file = std::filesystem::temp_directory_path() / ("olvik-page-" + std::to_string(::getpid()) + ".html");
        std::ofstream(file) << html;
        auto loading = headless_load(editor, file.string());
        auto loaded = testing::run_task(loading);
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
        editor->ensure_layout();
    }
    ~LoadedPage() { std::filesystem::remove(file); }
};

// Read in binary so that image bytes arrive unchanged. A file that is missing gives an empty
// string, which then fails the caller's comparison.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Headless, LayoutBoxes) {
    {
        testing::qt_application();
        EditorHandle empty = Editor::create();
        EXPECT_EQ(mcp_host::layout_boxes(empty->document, *empty->layout).dump(), "{}");
    }
    // The two divs share a probe name on purpose. The paragraph inside the first one has no
    // margin, so its left edge lies at the 10 px margin of its parent.
    LoadedPage page(R"(<body style="margin: 0"><div data-probe="hero" style="margin: 10px; width: 200px; height: 50px">
        <p data-probe="t" style="margin: 0">two words</p></div><div data-probe="hero" style="transform: rotate(90deg);
        width: 100px; height: 20px"></div></body>)");
    auto boxes = mcp_host::layout_boxes(page.editor->document, *page.editor->layout);
    ASSERT_GE(boxes.size(), 3u);
    auto first = boxes.begin();
    // The page frame first, at the origin.
    EXPECT_EQ(first.value()[0], 0.0);
    EXPECT_EQ(first.value()[1], 0.0);
    EXPECT_EQ(first.key().front(), 'n');
    // A later layer with the same key takes the first one's place; its rotated box is the bounding box.
    std::vector<std::string> keys;
    for (auto it = boxes.begin(); it != boxes.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys[1], "phero");
    // The later div is 100 by 20 before its quarter turn, so its bounding box is 20 wide and 100
    // high. The first one would have given 200 and 50 here.
    EXPECT_NEAR(boxes["phero"][2].get<double>(), 20, 1e-3);
    EXPECT_NEAR(boxes["phero"][3].get<double>(), 100, 1e-3);
    const auto& text = boxes["pt"];
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(text[4], 1);
    EXPECT_GT(text[5].get<double>(), 10);
    EXPECT_NEAR(text[0].get<double>(), 10, 1e-3);
}

TEST(Headless, RenderRunFailsInItsOrder) {
    LoadedPage page("<div data-probe=\"a\" style=\"width: 10px; height: 10px\"></div>");
    const std::filesystem::path boxes = page.file.string() + ".json";
    const std::filesystem::path html = page.file.string() + ".out.html";
    struct Case {
        std::optional<std::string> boxes;
        std::optional<std::string> layer;
        std::string out;
        std::string failure;
        bool boxes_written;
    };
    // The rows follow the order of a render run: the boxes file is written first, then the layer
    // id is read, then the output is made. So "abc" is refused with the boxes already on disk,
    // while a boxes path that cannot be written ends the run before anything else. A missing layer
    // gets a different message for a picture than for an HTML page.
    for (const Case& c : {
             Case{boxes.string(), "abc", "out.png", "`abc` is not a layer id", true},
             Case{"/nonexistent-folder/b.json", std::nullopt, "out.png", "No such file or directory (os error 2)", false},
             Case{std::nullopt, "n99", "out.png", "layer has no layout", false},
             // The page of a layer that does not exist is refused, after the boxes file.
             Case{boxes.string(), "n99", html.string(), "no layer with id n99", true},
             Case{std::nullopt, std::nullopt, "/nonexistent-folder/out.png", "No such file or directory (os error 2)", false},
         }) {
        // Removed before each run, so that the file's existence afterwards speaks for this case
        // and not for an earlier one.
        std::filesystem::remove(boxes);
        auto task = render(page.editor, mcp_host::RenderCli{c.out, c.boxes, c.layer, 1}, [] { return false; });
        auto result = testing::run_task(task);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.failure);
        EXPECT_EQ(std::filesystem::exists(boxes), c.boxes_written);
        EXPECT_FALSE(std::filesystem::exists(html));
        if (!c.boxes_written) continue;
        // Two-space JSON without a line break at the end.
        const std::string text = read_all(boxes);
        EXPECT_EQ(text.substr(0, 4), "{\n  ");
        EXPECT_NE(text.back(), '\n');
    }
    std::filesystem::remove(boxes);

    // An empty design fails as the screenshot does.
    EditorHandle empty = Editor::create();
    auto task = render(empty, mcp_host::RenderCli{"out.png", std::nullopt, std::nullopt, 1}, [] { return false; });
    auto result = testing::run_task(task);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "the canvas is empty");
}

TEST(Headless, RenderRunWritesThePageALayerAndItsHtml) {
    LoadedPage page("<div style=\"width: 30px; height: 20px; background-color: rgb(255, 0, 0)\"></div>");
    const std::string base = page.file.string();
    struct Case {
        std::string out;
        std::optional<std::string> layer;
        // The first bytes a file of the expected kind begins with. Comparing these alone tells the
        // format apart without fixing the encoded picture.
        std::string magic;
    };
    // The page is a PNG whatever the name says; a layer follows the extension, letter case counting.
    for (const Case& c : {Case{base + ".jpg", std::nullopt, "\x89PNG"}, Case{base + ".jpg", "n1", "\xff\xd8\xff"},
                          Case{base + ".JPG", "n1", "\x89PNG"}, Case{base + ".html", "n1", "<!doctype html>"}}) {
        auto task = render(page.editor, mcp_host::RenderCli{c.out, std::nullopt, c.layer, 2}, [] { return false; });
        auto result = testing::run_task(task);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(read_all(c.out).substr(0, c.magic.size()), c.magic) << c.out;
        std::filesystem::remove(c.out);
    }
}

TEST(Headless, RendersWithoutAPictureStillOnItsWay) {
    // A server that takes the connection and never answers.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Nothing here calls accept(): the kernel completes connections into the backlog of a
    // listening socket, so the client gets through and then waits for an answer that never comes.
    ASSERT_EQ(::listen(server, 4), 0);
    // The address was bound with port 0, which lets the system choose a free one; this call reads
    // back which it took, for the picture's address below.
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    LoadedPage page("<div style=\"width: 50px; height: 50px\"><img src=\"http://127.0.0.1:" +
                    std::to_string(ntohs(address.sin_port)) + "/never.png\" style=\"width: 40px; height: 40px\"></div>");
    const std::string out = page.file.string() + ".png";
    // The wait for pictures is over at once; the render does not wait any longer for the one on its way.
    auto task = render(page.editor, mcp_host::RenderCli{out, std::nullopt, std::nullopt, 1}, [] { return false; });
    auto result = testing::run_task(task);
    ASSERT_TRUE(result.ok()) << result.error();
    // The picture must still be on its way after the render. Had its request failed early, the
    // test would pass without having shown anything about waiting.
    EXPECT_TRUE(exports::images_pending(*page.editor));
    EXPECT_EQ(read_all(out).substr(0, 4), "\x89PNG");
    std::filesystem::remove(out);
    ::close(server);
}

TEST(Headless, WaitsForPicturesAtMostTenSeconds) {
    testing::qt_application();
    EditorHandle editor = Editor::create();
    // Each row gives the milliseconds for which pictures count as pending, then the shortest and
    // longest run in seconds. With nothing pending the run still takes about 0.3 s. With pictures
    // pending for 1000 s it must give up soon after ten.
    for (auto [answers_after, lower, upper] : {std::tuple{0, 0.29, 3.0}, std::tuple{1000000, 10.2, 11.5}}) {
        const auto start = std::chrono::steady_clock::now();
        // The value is captured by an initialiser of its own because a structured binding cannot
        // be captured directly before C++20. `start` is held by reference, so the predicate is
        // valid only within this pass of the loop.
        auto pending = [&, answers_after = answers_after] {
            return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(answers_after);
        };
        auto task = render(editor, mcp_host::RenderCli{"out.png", std::nullopt, std::nullopt, 1}, pending);
        (void)testing::run_task(task, std::chrono::seconds(30));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(seconds, lower);
        EXPECT_LE(seconds, upper);
    }
}

TEST(Startup, HeadlessRoadInOrder) {
    testing::qt_application();
    // A design that cannot be loaded ends the run with status 1 once its read has answered.
    int finished = -1;
    Startup missing(parse({"--render", "/nonexistent/page.html", "out.png"}));
    // run() returns while the design is still being read, so it must not ask to quit. The status
    // comes later through the callback, and -1 marks that it has not come yet.
    EXPECT_FALSE(missing.run([&](int status) { finished = status; }).quit);
    ASSERT_TRUE(testing::run_until([&] { return finished >= 0; }));
    EXPECT_EQ(finished, 1);
    // The recorded steps end with "load": a failed read must not go on to a render.
    EXPECT_EQ(missing.steps(), (std::vector<std::string_view>{"widgets", "chrome", "palette", "keys", "menus", "actions",
                                                                "key store", "keyring", "editor", "load"}));
    // A render run with no design renders the empty document, after writing the page and components.
    const std::filesystem::path react = std::filesystem::temp_directory_path() / ("olvik-react-" + std::to_string(::getpid()));
    finished = -1;
    // These Args are put together by hand because the command line cannot express them: --render
    // always takes a design along with its output.
    Startup headless_empty([&] {
        Args args;
        args.render = RenderArgs{"out.png", 1, std::nullopt};
        args.export_html = react.string() + "-page.html";
        args.react = (react / "components").string();
        return args;
    }());
    EXPECT_FALSE(headless_empty.run([&](int status) { finished = status; }).quit);
    // The render run has begun by the time run() returns, and the page and the components are
    // checked right away. Both must therefore have been written before it, without a turn of the
    // loop.
    EXPECT_EQ(headless_empty.steps().back(), "render run");
    EXPECT_TRUE(std::filesystem::exists(react.string() + "-page.html"));
    EXPECT_TRUE(std::filesystem::is_directory(react / "components"));
    ASSERT_TRUE(testing::run_until([&] { return finished >= 0; }));
    EXPECT_EQ(finished, 1);  // the canvas is empty
    // The page lies beside this folder and not in it, its name being the folder's with
    // "-page.html" added, so it has to be removed separately.
    std::filesystem::remove_all(react);
    std::filesystem::remove(react.string() + "-page.html");

    // A page that cannot be written is said, and the render still runs.
    finished = -1;
    Args unwritable;
    unwritable.render = RenderArgs{"out.png", 1, std::nullopt};
    unwritable.export_html = "/nonexistent-folder/page.html";
    Startup said(std::move(unwritable));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(said.run([&](int status) { finished = status; }).quit);
    const std::string stderr_text = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 tests for a beginning. The system's reason after the colon is left
    // open.
    EXPECT_EQ(stderr_text.rfind("could not write /nonexistent-folder/page.html: ", 0), 0u) << stderr_text;
    EXPECT_EQ(said.steps().back(), "render run");
    ASSERT_TRUE(testing::run_until([&] { return finished >= 0; }));
    EXPECT_EQ(finished, 1);
}

TEST(Startup, FirstWindowPlans) {
    struct Case {
        bool onboarded;
        bool has_key;
        std::optional<std::string> failure;
        bool welcome;
        bool key_setup;
        bool warning;
    };
    // The welcome follows from not being onboarded, whatever the keyring says. The key set-up
    // needs a user who is onboarded, no key and no failure. The warning appears whenever there is
    // a failure, so the last row has the welcome and the warning together.
    for (const Case& c : {
             Case{false, true, std::nullopt, true, false, false},
             Case{false, false, std::nullopt, true, false, false},
             Case{true, false, std::nullopt, false, true, false},
             Case{true, true, std::nullopt, false, false, false},
             // A keyring that could not be read: no set-up that would replace its key, a warning instead.
             Case{true, false, "the keyring is locked", false, false, true},
             Case{false, false, "the keyring is locked", true, false, true},
         }) {
        const FirstWindow plan = first_window_plan(c.onboarded, c.has_key, c.failure);
        EXPECT_EQ(plan.welcome, c.welcome) << c.onboarded << c.has_key << c.failure.has_value();
        EXPECT_EQ(plan.key_setup, c.key_setup) << c.onboarded << c.has_key << c.failure.has_value();
        EXPECT_EQ(plan.warning.has_value(), c.warning) << c.onboarded << c.has_key << c.failure.has_value();
        if (plan.warning) {
            EXPECT_NE(plan.warning->find("the keyring is locked"), std::string::npos);
        }
    }
}

// A desktop keyring that cannot be read.
class LockedStore final : public keys::KeyStore {
public:
    // An error differs from an empty answer: an empty optional would mean that there is no key and
    // would bring up the key set-up, whereas the error must lead to the warning.
    keys::Result<std::optional<keys::SecretBytes>> load() override {
        return design_core::err(std::string("the keyring is locked"));
    }
    keys::Result<keys::Unit> store(std::string_view) override { return design_core::err(std::string("locked")); }
    keys::Result<keys::Unit> remove() override { return design_core::err(std::string("locked")); }
};

TEST(Startup, FirstWindowStepOverTheInstalledKeyring) {
    testing::qt_application();
    Settings::update([](Preferences& preferences) { preferences.onboarded = true; });
    kit::WindowRoot window;
    keys::install_keyring(std::make_shared<LockedStore>());
    first_window_step(&window);
    EXPECT_TRUE(window.dialog_titles().empty());
    ASSERT_EQ(window.notices().size(), 1u);
    EXPECT_EQ(window.notices()[0].kind, NoticeKind::Warning);
    EXPECT_NE(window.notices()[0].text.find("the keyring is locked"), std::string::npos);

    kit::WindowRoot empty_keyring;
    // The new store is readable but empty, so with the same settings the set-up dialog now takes
    // the place of the warning.
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    first_window_step(&empty_keyring);
    EXPECT_EQ(empty_keyring.dialog_titles(), std::vector<std::string>{"Lock your designs with a key"});
    EXPECT_TRUE(empty_keyring.notices().empty());
    // A missing window must be tolerated; the check is simply that the call returns.
    first_window_step(nullptr);
    // Never onboarded: the welcome, in place of the key set-up.
    Settings::update([](Preferences& preferences) { preferences.onboarded = false; });
    kit::WindowRoot first_start;
    first_window_step(&first_start);
    // Exactly one dialog, although the keyring is still empty: the welcome must not be joined by
    // the key set-up.
    ASSERT_EQ(first_start.dialogs().size(), 1u);
    EXPECT_EQ(first_start.dialogs().front()->options().id, "welcome-dialog");
    EXPECT_NE(first_start.findChild<QWidget*>("welcome"), nullptr);
    // Settings and keyring are global to the program, so they are taken out for the tests that run
    // after this one.
    Globals::of_app().remove<Settings>();
    Globals::of_app().remove<std::shared_ptr<keys::Keyring>>();
}

TEST(Startup, OpeningTaskOpensOneDesignAfterAnother) {
    testing::qt_application();
    std::vector<std::string> events;
    // The coroutine's frame keeps the path because it is taken by value. The list is held through
    // the lambda, so `open` has to live until the task has ended.
    OpenOne open = [&](std::string path) -> async::Task<async::Done> {
        events.push_back("start " + path);
        // The first design takes longest, 30 ms against 5. Were they opened together, "end b" and
        // "end c" would come before "end a", so the expected order holds only if each one waits
        // for the one before it.
        co_await async::sleep_for(std::chrono::milliseconds(path == "a" ? 30 : 5));
        events.push_back("end " + path);
        co_return async::Done{};
    };
    auto task = open_designs({"a", "b", "c"}, open);
    (void)testing::run_task(task);
    EXPECT_EQ(events, (std::vector<std::string>{"start a", "end a", "start b", "end b", "start c", "end c"}));
}

}  // namespace
}  // namespace olvik::start
