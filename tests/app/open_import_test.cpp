/*
 * Checks the steps between a user's path and a loaded design: which paths can be imported, which
 * style sheets a page may pull in, how a file's content is classified, whether two paths name one
 * document, and how a typed key is tried on a sealed file. The tests share one scratch folder with
 * sheets both inside and beside the page's own folder. Loading and classifying return their
 * results directly, while a key attempt works in the background and reports through a callback, so
 * that test has to turn the Qt event loop. Web requests go to a loopback server whose log shows
 * what was asked for.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/documents/open.h"
#include "app/file/import.h"
#include "app/file/read.h"
#include "app/keys/keyring.h"
#include "app/onboarding/unlock_attempt.h"
#include "support/loopback_server.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

namespace olvik {
namespace {

namespace fs = std::filesystem;

// Builds the folder afresh for each test: `site` plays the page's folder, with one sheet in it and
// one in `css`, while `outside.css` lies next to it. Every refused local path needs a real file
// behind it, or a refusal could not be told from a missing file.
class OpenImport : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qt_application();
        dir_ = testing::scratch_dir("open");
        fs::create_directories(dir_ / "site" / "css");
        put("site/css/a.css", ".a { color: red }");
        put("site/local.css", ".local { color: blue }");
        put("outside.css", ".outside { color: green }");
        // The link's own name lies inside `site` but its target does not, so a check of the
        // spelled path alone would let it through.
        fs::create_symlink(dir_ / "outside.css", dir_ / "site" / "link-out.css");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next line runs. Parent folders are not created here: the folder in `name` has to exist
    // already.
    void put(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Turns a missing sheet into the word "nothing", which keeps a refused sheet distinct from one
    // that loaded with empty text.
    static std::string load(design_core::Loader& loader, std::string_view url, std::string_view base = {}) {
        auto sheet = loader.stylesheet(url, base);
        return sheet ? sheet->text : "nothing";
    }
    fs::path dir_;
};

TEST_F(OpenImport, ComponentAndPagePaths) {
    // The extension is matched without regard to case, as `b.TSX` shows.
    for (auto path : {"a.js", "b.TSX", "c.mjs", "d.ts", "e.jsx"}) EXPECT_TRUE(file::is_component_path(path)) << path;
    for (auto path : {"a.html", "b.HTM"}) {
        EXPECT_FALSE(file::is_component_path(path));
        EXPECT_TRUE(file::is_importable_path(path));
    }
    // `.tsx` is an extension with no name before it and `tsx` is a name with no extension; neither
    // counts as a component.
    for (auto path : {".tsx", "a.css", "a.olvik", "tsx"}) EXPECT_FALSE(file::is_importable_path(path)) << path;
    EXPECT_EQ(file::base_folder("/site/page.html"), "/site");
    // A bare file name has the current folder as its base, while an empty path has no base at all.
    EXPECT_EQ(file::base_folder("page.html"), ".");
    EXPECT_EQ(file::base_folder(""), std::nullopt);
}

TEST_F(OpenImport, LocalSheetsStayInTheirFolder) {
    auto ranges = std::make_shared<file::FontRanges>();
    auto loader = file::page_loader(path("site"), {}, ranges);
    // The query and the fragment are not part of the file name: `css/a.css?v=1#x` reads
    // `css/a.css`.
    EXPECT_EQ(load(*loader, "css/a.css?v=1#x"), ".a { color: red }");
    EXPECT_EQ(load(*loader, "local.css"), ".local { color: blue }");
    EXPECT_EQ(load(*loader, "../outside.css"), "nothing");
    EXPECT_EQ(load(*loader, "link-out.css"), "nothing");
    EXPECT_EQ(load(*loader, "/etc/passwd"), "nothing");
    EXPECT_EQ(load(*loader, "file://" + path("outside.css")), "nothing");
    EXPECT_EQ(load(*loader, "data:text/css,.x{}"), "nothing");
    // Pasted HTML has no folder: none of its local sheets load, absolute or file URLs included.
    auto pasted = file::page_loader(std::nullopt, {}, ranges);
    for (auto url : {std::string("local.css"), path("site/local.css"), "file://" + path("site/local.css")})
        EXPECT_EQ(load(*pasted, url), "nothing") << url;
}

TEST_F(OpenImport, RemoteSheetsOnlyWithFetchAndFontRangesFromTheBrowserAnswer) {
    testing::LoopbackServer server(dir_ / "http");
    server.serve("/theme.css", ".remote { color: red }");
    // The font service answers the browser agent with ranges; the test server answers both alike.
    server.serve("/fonts.test/css2",
                 "@font-face { font-family: 'Inter'; src: url(a.woff2); unicode-range: U+0000-00FF; }\n"
                 "@font-face { font-family: 'Inter'; src: url(b.woff2); unicode-range: U+0100-024F, U+0259; }\n"
                 "@font-face { font-family: \"Inter\"; src: url(c.woff2); unicode-range: U+0370-03FF; }\n"
                 "@font-face { font-family: Mono; src: url(d.woff2); }\n");
    // The loader returns the sheet's text and records the font ranges here on the side, so the
    // test keeps its own pointer to the map.
    auto ranges = std::make_shared<file::FontRanges>();
    file::SheetFetchOptions off;
    // Only the font host is set, so `quiet` also shows that fetching is off unless it is asked
    // for.
    off.fonts_host = "fonts.test";
    auto quiet = file::page_loader(path("site"), off, ranges);
    EXPECT_EQ(load(*quiet, server.base() + "/theme.css"), "nothing");
    EXPECT_EQ(load(*quiet, "local.css"), ".local { color: blue }");
    EXPECT_TRUE(server.requests().empty());

    file::SheetFetchOptions on = off;
    on.fetch = true;
    auto loader = file::page_loader(path("site"), on, ranges);
    // Imports run on the background pool, where requests may wait for their permits.
    std::string remote, fonts;
    std::thread([&] {
        remote = load(*loader, server.base() + "/theme.css");
        // Drops the theme request from the log, so the two entries counted below belong to the
        // font sheet alone.
        server.clear_log();
        fonts = load(*loader, server.base() + "/fonts.test/css2?family=Inter");
    }).join();
    EXPECT_EQ(remote, ".remote { color: red }");
    EXPECT_NE(fonts, "nothing");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // One load of the font sheet makes two requests, the browser agent first and the app's own
    // agent second. A log entry is the path, a tab and the agent.
    EXPECT_EQ(requests[0], "/fonts.test/css2?family=Inter\t" + std::string(file::desktop_browser_agent));
    EXPECT_EQ(requests[1], "/fonts.test/css2?family=Inter\tOlvik/0.1.0");
    // The three Inter rules add up to one list in sheet order. The second rule gives two entries,
    // and its single code point U+0259 becomes a range with equal ends, {0x259, 0x259}.
    EXPECT_EQ((*ranges)["Inter"], (file::UnicodeRanges{{0, 0xFF}, {0x100, 0x24F}, {0x259, 0x259}, {0x370, 0x3FF}}));
    // A family without `unicode-range` gets no entry. `count` is used because indexing a standard
    // map would insert one.
    EXPECT_EQ(ranges->count("Mono"), 0u);
}

TEST_F(OpenImport, ReadClassifiesByContent) {
    auto key = design_file::FileKey::generate("a document key", {8, 1, 1});
    auto sealed = design_file::seal_entries({}, *key);
    // Sealed bytes under an HTML name: the expected "sealed" can come from the content alone.
    std::ofstream(path("renamed.html"), std::ios::binary).write(reinterpret_cast<const char*>(sealed->data()), sealed->size());
    put("page.txt", "<p>page</p>");
    put("fake.olvik", "<p>not sealed</p>");
    put("binary.html", "\x89PNG\r\n\x1A\n\x01\x02IHDR");
    put("button.tsx", "export default () => <button/>");
    put("broken.tsx", "const x = 1;");
    // The line break puts `new WeakMap()` on the second line, which is the 2 in the expected
    // `weakmap.tsx:2`.
    put("weakmap.tsx", "export default () => <p>{\n  new WeakMap().size}</p>;");
    struct Case {
        std::string path, expected;
    };
    const Case cases[] = {
        {path("renamed.html"), "sealed"},
        {path("page.txt"), "html <p>page</p>"},
        {path("fake.olvik"), "fake.olvik is damaged: it doesn't start like a .olvik file"},
        {path("binary.html"), "binary.html is not an HTML or .olvik file"},
        {path("button.tsx"), "html <!doctype html><html><head><meta charset=\"utf-8\"><script "
                             "src=\"https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4\"></script></head><body>"
                             "<button></button></body></html>"},
        {path("broken.tsx"), "Could not render broken.tsx: no component to render was found"},
        {path("weakmap.tsx"), "weakmap.tsx:2: WeakMap is not supported"},
        {path("missing.html"), path("missing.html") + ": No such file or directory (os error 2)"},
        {path("site"), path("site") + " is not a regular file"},
    };
    // Folds the three outcomes into one string: an error gives its message, a sealed file gives
    // "sealed", and a page gives "html " followed by its text.
    for (const auto& c : cases) {
        auto read = file::read(c.path, false);
        std::string got = !read.ok() ? read.error()
                          : std::holds_alternative<file::Contents::Sealed>(read->value)
                              ? "sealed"
                              : "html " + std::get<file::Contents::Html>(read->value).text;
        EXPECT_EQ(got, c.expected) << c.path;
    }
    EXPECT_EQ(file::load_blocking(path("renamed.html"), nullptr).error(), "no document key is set up on this computer");
    design_file::SecretBytes wrong(std::string_view("another document key"));
    EXPECT_EQ(file::load_blocking(path("renamed.html"), &wrong).error(), "this file can't be opened with that key");
    design_file::SecretBytes right(std::string_view("a document key"));
    // The file was sealed with no entries, so this error comes from the step after the key:
    // reaching it shows that the key was accepted.
    EXPECT_EQ(file::load_blocking(path("renamed.html"), &right).error(), "the file has no design in it");
}

TEST_F(OpenImport, OpenDocumentComparisonAndUntouchedTabs) {
    put("design.olvik", "x");
    fs::create_symlink(dir_ / "design.olvik", dir_ / "alias.olvik");
    const std::string saved = path("design.olvik");
    // Joined as strings on purpose: `dir_ / "//design.olvik"` would discard the folder, because
    // the right side is an absolute path.
    EXPECT_TRUE(documents::same_document_file(saved, dir_.string() + "//design.olvik"));
    EXPECT_TRUE(documents::same_document_file(saved, dir_.string() + "/./design.olvik"));
    EXPECT_TRUE(documents::same_document_file(saved, path("alias.olvik")));
    EXPECT_TRUE(documents::same_document_file(saved, path("site/../design.olvik")));
    EXPECT_FALSE(documents::same_document_file(saved, path("Design.olvik")));
    // Both spellings lead to the same place, but no file exists there, and then they do not count
    // as one document.
    EXPECT_FALSE(documents::same_document_file(path("gone.olvik"), path("site/../gone.olvik")));
    EXPECT_TRUE(documents::untouched(documents::TabState{}));
    EXPECT_FALSE(documents::untouched(documents::TabState{true, false, false, 0, 0}));
    EXPECT_FALSE(documents::untouched(documents::TabState{false, true, false, 0, 0}));
    EXPECT_FALSE(documents::untouched(documents::TabState{false, false, true, 0, 0}));
    // With all flags false, the differing numbers 2 and 1 are enough to make the tab touched; the
    // equal zeros of the default state are not.
    EXPECT_FALSE(documents::untouched(documents::TabState{false, false, false, 2, 1}));
}

TEST_F(OpenImport, UnlockAttempts) {
    auto key = design_file::FileKey::generate("the file's own key", {8, 1, 1});
    auto sealed = design_file::seal_entries({}, *key);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(sealed->data(), sealed->data() + sealed->size());
    auto keyring = keys::Keyring::install(std::make_shared<keys::MemoryStore>());
    std::vector<std::optional<bool>> answers;  // the stored flag, or nothing for a cancel
    auto attempt = onboarding::UnlockAttempt::make("Card.olvik", bytes, keyring.get(),
                                                   [&](std::optional<onboarding::UnlockAttempt::Answer> answer) {
                                                       answers.push_back(answer ? std::optional<bool>(answer->stored) : std::nullopt);
                                                   });
    // `submit` returns whether an attempt started, not whether the key fits. An empty key is
    // turned down at once.
    EXPECT_FALSE(attempt->submit("", false));
    ASSERT_TRUE(attempt->submit("not the key at all", true));
    // The event loop has not run since the first `submit`, so that attempt is still busy and even
    // the right key is refused.
    EXPECT_FALSE(attempt->submit("the file's own key", true)) << "one attempt at a time";
    testing::run_until([&] { return !attempt->busy(); });
    EXPECT_EQ(attempt->error(), "That key doesn't open \u201cCard.olvik\u201d.");
    // A wrong key sets the error text without calling back, which leaves the attempt open for
    // another try.
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(attempt->submit("the file's own key", true));
    testing::run_until([&] { return !answers.empty(); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], true);
    // Storing the key brought the generation to 2; the last check of this test relies on that
    // number.
    EXPECT_EQ(keyring->generation(), 2u);
    EXPECT_FALSE(attempt->submit("the file's own key", true)) << "answered once";

    // Cancelled while the attempt runs: one empty answer, the late result dropped.
    std::vector<std::optional<bool>> later;
    auto cancelled = onboarding::UnlockAttempt::make("Card.olvik", bytes, keyring.get(),
                                                     [&](std::optional<onboarding::UnlockAttempt::Answer> answer) {
                                                         later.push_back(answer ? std::optional<bool>(answer->stored) : std::nullopt);
                                                     });
    // The key is the right one, so a result that slipped through after the cancel would show up as
    // a second entry in `later`.
    ASSERT_TRUE(cancelled->submit("the file's own key", false));
    cancelled->cancel();
    // These waits are bounded and their results ignored: the sleep gives background work time to
    // finish, and the last loop, whose condition is never true, delivers anything still queued
    // before the entries are counted.
    testing::run_until([&] { return !cancelled->busy(); }, std::chrono::milliseconds(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    testing::run_until([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0], std::nullopt);
    // A key that opens the file but breaks the rules is not stored.
    std::vector<std::optional<bool>> short_key;
    auto other = design_file::FileKey::generate("short", {8, 1, 1});
    auto other_sealed = design_file::seal_entries({}, *other);
    auto other_bytes = std::make_shared<const std::vector<std::uint8_t>>(other_sealed->data(), other_sealed->data() + other_sealed->size());
    auto remembered = onboarding::UnlockAttempt::make("Old.olvik", other_bytes, keyring.get(),
                                                      [&](std::optional<onboarding::UnlockAttempt::Answer> answer) {
                                                          short_key.push_back(answer ? std::optional<bool>(answer->stored) : std::nullopt);
                                                      });
    ASSERT_TRUE(remembered->submit("short", true));
    testing::run_until([&] { return !short_key.empty(); });
    // Storing was requested, yet the answer carries false: the flag tells what happened to the
    // key, not what was asked. The file still opened, since a cancel would have given an empty
    // answer.
    EXPECT_EQ(short_key, (std::vector<std::optional<bool>>{false}));
    EXPECT_EQ(keyring->generation(), 2u);
}

}  // namespace
}  // namespace olvik
