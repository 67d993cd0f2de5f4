/*
 * Exercises ProjectFiles against real files in a scratch folder and against a loopback HTTP server
 * that stands in for the icon CDN and the component registry. Each test builds its hosts from
 * options, asks for a file, an icon, a registry item or a snippet theme, and then checks the
 * answer, and for the network paths also the server's request log. That log is how the tests tell
 * a remembered answer from a fresh request, since both give the caller the same value. What
 * ProjectFiles remembers is shared by its hosts, so the fixture clears it before and after each
 * test.
 */
#include "app/file/project_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/net/agent.h"
#include "support/loopback_server.h"
#include "support/scratch_dir.h"

namespace olvik::file {
namespace {

namespace fs = std::filesystem;

// Lays out a small project in app/ with a stray file beside it. The server's folder and the
// on-disk cache are in the same scratch folder, so one remove_all clears them.
class ProjectFilesHost : public ::testing::Test {
protected:
    // app/package.json makes app/ the project root, which puts outside.txt one level above it and
    // out of reach.
    void SetUp() override {
        dir_ = testing::scratch_dir("project");
        fs::create_directories(dir_ / "app" / "src" / "components");
        put("app/package.json", "{}");
        put("app/src/components/Button.tsx", "export const Button = () => <button/>;");
        put("app/src/page.tsx", "import { Button } from './components/Button';");
        put("outside.txt", "the user's other file");
        server_ = std::make_unique<testing::LoopbackServer>(dir_ / "http");
        ProjectFiles::forget_caches();
    }
    // The server goes before the folder, because its own directory is dir_/http.
    void TearDown() override {
        server_.reset();
        fs::remove_all(dir_);
        ProjectFiles::forget_caches();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk when put
    // returns. The parent folder must exist: ofstream creates none, and a failed open goes
    // unreported here.
    void put(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // An empty entry models pasted code that has no file behind it. Both base addresses point at
    // the loopback server, so a fetching host asks there and not the public services.
    ProjectFiles host(bool fetch, std::optional<std::string> entry = {}) {
        ProjectFiles::Options options;
        options.fetch = fetch;
        options.entry_path = std::move(entry);
        options.cdn_base = server_->base() + "/cdn";
        options.registry_base = server_->base() + "/registry";
        options.cache_dir = path("cache/olvik/shadcn");
        return ProjectFiles(std::move(options));
    }

    fs::path dir_;
    std::unique_ptr<testing::LoopbackServer> server_;
};

TEST_F(ProjectFilesHost, ReadsStayInsideTheProjectRoot) {
    auto files = host(false, path("app/src/page.tsx"));
    // The link's own path is inside the root and only its target is outside, so comparing path
    // prefixes would let it through.
    fs::create_symlink(path("outside.txt"), path("app/src/escape.txt"));
    // Opening a FIFO for reading normally blocks until a writer appears, so the kind of file has
    // to be checked before a read that could hang.
    ASSERT_EQ(mkfifo(path("app/src/fifo").c_str(), 0600), 0);
    std::ofstream(path("app/src/big.txt")).close();
    // One byte over the limit, made by extending an empty file instead of writing the contents
    // out.
    fs::resize_file(path("app/src/big.txt"), ProjectFiles::read_limit + 1);
    // 0xE9 is é in Latin-1, but in UTF-8 it starts a three-byte sequence that is cut off here, so
    // the file has no valid text.
    put("app/src/latin1.txt", "caf\xE9");
    struct Case {
        std::string path;
        std::optional<std::string> text;
        bool exists;
    };
    // Dots are resolved before the root check: from components, three steps up lead through src
    // and app to the scratch folder, so that outside.txt is refused, while app/src/../package.json
    // ends inside app/ and is served. The oversized and Latin-1 files exist and yet have no
    // readable text, which is why text and exists are separate columns. A directory does not count
    // as an existing file.
    const Case cases[] = {
        {path("app/src/components/Button.tsx"), "export const Button = () => <button/>;", true},
        {path("app/src/../package.json"), "{}", true},
        {path("app/src/components/../../../outside.txt"), std::nullopt, false},
        {path("outside.txt"), std::nullopt, false},
        {path("app/src/escape.txt"), std::nullopt, false},
        {"/etc/passwd", std::nullopt, false},
        {path("app/src/fifo"), std::nullopt, false},
        {path("app/src/big.txt"), std::nullopt, true},
        {path("app/src/latin1.txt"), std::nullopt, true},
        {path("app/src/missing.tsx"), std::nullopt, false},
        {path("app/src"), std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.read(c.path), c.text) << c.path;
        EXPECT_EQ(files.exists(c.path), c.exists) << c.path;
    }
    // Without an entry file, nothing is served.
    auto pasted = host(false);
    EXPECT_EQ(pasted.read(path("app/package.json")), std::nullopt);
    EXPECT_FALSE(pasted.exists(path("app/package.json")));
    // With no package.json above, the entry's own folder is the root.
    put("lone.tsx", "x");
    // Neither lone/ nor the scratch folder has a package.json, so the root is lone/ itself and
    // lone.tsx, one level up, is refused.
    fs::create_directories(dir_ / "lone");
    put("lone/entry.tsx", "x");
    auto lone = host(false, path("lone/entry.tsx"));
    EXPECT_EQ(lone.read(path("lone/entry.tsx")), "x");
    EXPECT_EQ(lone.read(path("lone.tsx")), std::nullopt);
}

TEST_F(ProjectFilesHost, IconsAskOncePerPairAndOnlyWithFetch) {
    // Requests wait for their permits, which the UI thread never does: the body runs off it.
    std::thread([&] {
    server_->serve("/cdn/lucide-static@latest/icons/house.svg", "<svg id=\"house\"/>");
    server_->serve("/cdn/@tabler/icons@latest/icons/outline/home.svg", "<svg id=\"tabler\"/>");
    server_->serve("/cdn/heroicons@2/24/outline/home.svg", "<svg id=\"hero\"/>");
    // The server answers this request with a body that is not SVG, so a successful response alone
    // must not count as an icon.
    server_->serve("/cdn/lucide-static@latest/icons/not-svg.svg", "<html>not found page</html>");
    // With fetch off there is no answer and no request. This refusal must not be remembered,
    // because the fetching host below still has to get the same icon.
    EXPECT_EQ(host(false).icon("lucide", "house"), std::nullopt);
    EXPECT_TRUE(server_->requests().empty());

    auto files = host(true);
    struct Case {
        std::string set, name;
        std::optional<std::string> answer;
    };
    // The first three pairs give icons, and not-svg and missing are requested but give nothing.
    // The other eight are turned down without a request: unlisted sets, and names or sets with
    // dots and slashes, ? or #, a capital letter, or 65 characters, some of which would change the
    // address if pasted into it.
    const Case cases[] = {
        {"lucide", "house", "<svg id=\"house\"/>"},
        {"tabler", "home", "<svg id=\"tabler\"/>"},
        {"heroicons/24/outline", "home", "<svg id=\"hero\"/>"},
        {"lucide", "not-svg", std::nullopt},
        {"lucide", "missing", std::nullopt},
        {"phosphor", "house", std::nullopt},
        {"radix", "house", std::nullopt},
        {"lucide", "../x", std::nullopt},
        {"lucide", "a?b", std::nullopt},
        {"lucide", "a#b", std::nullopt},
        {"lucide", "House", std::nullopt},
        {"heroicons/../../x", "home", std::nullopt},
        {"lucide", std::string(65, 'a'), std::nullopt},
    };
    // The second round must be answered from memory, failures included: 26 calls lead to only five
    // requests.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) EXPECT_EQ(files.icon(c.set, c.name), c.answer) << c.set << " " << c.name;
    auto requests = server_->requests();
    std::vector<std::string> paths;
    // A log line is the path, a tab and the user agent, so the part before the tab is the path.
    for (const auto& line : requests) paths.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(paths, (std::vector<std::string>{"/cdn/lucide-static@latest/icons/house.svg",
                                               "/cdn/@tabler/icons@latest/icons/outline/home.svg",
                                               "/cdn/heroicons@2/24/outline/home.svg",
                                               "/cdn/lucide-static@latest/icons/not-svg.svg",
                                               "/cdn/lucide-static@latest/icons/missing.svg"}));
    EXPECT_EQ(requests[0].substr(requests[0].find('\t') + 1), net::user_agent);
    }).join();
}

TEST_F(ProjectFilesHost, RegistryItemsFromTheWebThenFromDisk) {
    // Requests wait for their permits, which the UI thread never does: the body runs off it.
    std::thread([&] {
    // The item's source is the content string inside files, and that string is what registry_item
    // returns.
    server_->serve("/registry/r/styles/new-york-v4/button.json",
                   R"({"name":"button","files":[{"path":"ui/button.tsx","content":"export function Button() {}"}]})");
    server_->serve("/registry/r/styles/new-york-v4/empty.json", R"({"files":[]})");
    server_->serve("/registry/r/styles/new-york-v4/broken.json", "not json");
    auto files = host(true);
    EXPECT_EQ(files.registry_item("button"), "export function Button() {}");
    EXPECT_EQ(files.registry_item("empty"), std::nullopt);
    EXPECT_EQ(files.registry_item("empty"), std::nullopt);  // remembered
    EXPECT_EQ(files.registry_item("broken"), std::nullopt);
    EXPECT_EQ(files.registry_item("../x"), std::nullopt);
    EXPECT_EQ(files.registry_item("a?b"), std::nullopt);
    // One request each for button, empty and broken. The second empty comes from memory, and the
    // last two names are refused before anything is sent.
    EXPECT_EQ(server_->requests().size(), 3u);
    EXPECT_EQ(std::ifstream(path("cache/olvik/shadcn/button.tsx")).rdbuf() != nullptr, true);
    struct stat info;
    ASSERT_EQ(stat(path("cache/olvik/shadcn").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. What remains must be access for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A later run finds it on disk before asking, also with fetch off.
    ProjectFiles::forget_caches();
    // With memory forgotten and the log emptied, an answer can only come from the disk cache, and
    // a request made from here on would show in the log.
    server_->clear_log();
    EXPECT_EQ(host(false).registry_item("button"), "export function Button() {}");
    // card was not fetched before, so there is no disk copy, and with fetch off the answer is
    // nothing instead of a request.
    EXPECT_EQ(host(false).registry_item("card"), std::nullopt);
    EXPECT_TRUE(server_->requests().empty());
    }).join();
}

// A paper session answered from two containers that a test fills in. An id without a theme gives
// nothing, as std::map::find must not be dereferenced at end().
class FakePaper : public PaperSession {
public:
    std::vector<PaperFile> listed;
    std::map<std::string, std::string> themes;
    std::vector<PaperFile> files() override { return listed; }
    std::optional<std::string> theme(const std::string& id) override {
        auto found = themes.find(id);
        if (found == themes.end()) return std::nullopt;
        return found->second;
    }
};

TEST_F(ProjectFilesHost, SnippetThemes) {
    // The returned factory holds its own copies of the lists, so it can be called repeatedly, and
    // each call hands out a new session that the caller owns.
    auto paper_with = [](std::vector<PaperFile> listed, std::map<std::string, std::string> themes) {
        return [listed, themes]() -> std::unique_ptr<PaperSession> {
            auto paper = std::make_unique<FakePaper>();
            paper->listed = listed;
            paper->themes = themes;
            return paper;
        };
    };
    // The snippets differ in two ways: whether they carry the font-synthesis class that marks
    // them, and whether they use a variable name that can be looked up in the themes.
    const std::string marked = "<div className=\"[font-synthesis:none]\" style={{color: 'var(--brand)'}}/>";
    const std::string unmarked = "<div style={{color: 'var(--brand)'}}/>";
    const std::string no_names = "<div className=\"[font-synthesis:none]\"/>";
    auto make = [&](std::optional<std::string> theme, std::function<std::unique_ptr<PaperSession>()> paper) {
        ProjectFiles::Options options;
        options.theme = std::move(theme);
        options.start_paper = std::move(paper);
        return ProjectFiles(std::move(options));
    };
    // File a has its flag set but defines only --other; file b is unflagged and defines --brand.
    // This separates a choice by variable name from a choice by flag.
    auto two = paper_with({{"a", true}, {"b", false}}, {{"a", ":root{--other: red}"}, {"b", ":root{--brand: blue}"}});
    // A theme given in the options wins, even for a snippet without the mark.
    EXPECT_EQ(make(":root{--given: 1}", two).snippet_theme(unmarked), ":root{--given: 1}");
    EXPECT_EQ(make({}, two).snippet_theme(unmarked), std::nullopt);
    // The snippet uses --brand, which only b defines, so b's theme is chosen although a comes
    // first and is flagged.
    EXPECT_EQ(make({}, two).snippet_theme(marked), ":root{--brand: blue}");
    // With no variable to match, the flagged file decides. The next line shows that a lone
    // unflagged file is not used as a substitute.
    EXPECT_EQ(make({}, two).snippet_theme(no_names), ":root{--other: red}");
    EXPECT_EQ(make({}, paper_with({{"b", false}}, {{"b", ":root{--x: 1}"}})).snippet_theme(no_names), std::nullopt);
    // A factory may return a null session, which must lead to no theme instead of a dereference.
    EXPECT_EQ(make({}, [] { return std::unique_ptr<PaperSession>(); }).snippet_theme(marked), std::nullopt);
}

}  // namespace
}  // namespace olvik::file
