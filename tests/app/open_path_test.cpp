// Opening designs against a documents list whose tabs are records, page imports with their sheets and
// fonts against a logging loopback server, and files added to an open design.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/documents/open.h"
#include "app/documents/recent.h"
#include "app/file/import.h"
#include "app/keys/installed.h"
#include "app/program/globals.h"
#include "design-file/container.h"
#include "fake_documents.h"
#include "support/loopback_server.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

namespace olvik {
namespace {

namespace fs = std::filesystem;
using testing::FakeDocuments;

constexpr const char* font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class OpenPath : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::qt_application();
        // A folder per test: background work a test started (the recent list's write, a save) never lands
        // in the next test's folder.
        static int tests_run = 0;
        dir_ = testing::scratch_dir("open-path-" + std::to_string(++tests_run));
        side_ = std::make_shared<FakeDocuments>();
        side_->open_window();
        use_key(std::nullopt);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void put(const std::string& name, const std::string& text) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Installs the keyring global with `passphrase` (or no key) in a memory store.
    void use_key(std::optional<std::string> passphrase) {
        auto store = std::make_shared<keys::MemoryStore>();
        if (passphrase) (void)store->store(*passphrase);
        keys::install_keyring(store);
        side_->keyring = keys::installed_keyring();
    }

    // A sealed design of one 320 px card on each of two pages, sealed with `passphrase`.
    void seal(const std::string& name, const std::string& passphrase, bool with_design = true) {
        auto key = design_file::FileKey::generate(passphrase, {8, 1, 1});
        const std::string html =
            "<!--olvik--><!doctype html><html><head><style data-base></style></head><body>"
            "<div data-canvas-x=\"0\" data-canvas-y=\"0\" data-page=\"0\" style=\"width: 320px; height: "
            "200px\"></div>"
            "<div data-canvas-x=\"0\" data-canvas-y=\"0\" data-page=\"1\" style=\"width: 100px; height: "
            "50px\"></div>"
            "</body></html>";
        const std::string view = R"({"zoom":0.5,"pan_x":10.0,"pan_y":20.0,"page":1})";
        const std::string pages = R"(["Home","Detail"])";
        auto bytes = [](const std::string& text) {
            return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                 text.size());
        };
        std::vector<design_file::EntryView> entries;
        if (with_design) entries.push_back({"document.html", bytes(html)});
        entries.push_back({"view.json", bytes(view)});
        entries.push_back({"pages.json", bytes(pages)});
        auto sealed = design_file::seal_entries(entries, *key);
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(sealed->data()), sealed->size());
    }

    void open(const std::string& file) {
        auto task = documents::open_path(file, side_);
        testing::run_task(task, std::chrono::seconds(30));
    }
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (const auto& notice : side_->notices) out.push_back(notice.text);
        return out;
    }

    fs::path dir_;
    std::shared_ptr<FakeDocuments> side_;
};

TEST_F(OpenPath, PagesBecomeUnsavedDesignsInAnUntouchedTabOrANewOne) {
    put("site/card.html",
        "<html><head><link rel=stylesheet href=\"css/a.css?v=1#x\"></head>"
        "<body><div class=a id=card>Card</div></body></html>");
    put("site/css/a.css", ".a { width: 240px; color: rgb(255, 0, 0) }");
    // Home in front: a new tab.
    open(path("site/card.html"));
    ASSERT_EQ(side_->tabs.size(), 1u);
    const Editor& first = *side_->tabs[0].editor;
    EXPECT_FALSE(first.path);
    EXPECT_EQ(first.title(), "card");
    EXPECT_EQ(first.saved_revision, first.document.version());
    EXPECT_FALSE(first.document.roots().empty());
    EXPECT_EQ(side_->front_tab, 1u);
    // A page has no file path, so opening it again gives another tab.
    open(path("site/card.html"));
    EXPECT_EQ(side_->tabs.size(), 2u);
    // An untouched new tab in front receives the page.
    side_->new_document();
    open(path("site/card.html"));
    EXPECT_EQ(side_->tabs.size(), 3u);
    EXPECT_FALSE(side_->tabs[2].editor->document.roots().empty());
    EXPECT_TRUE(side_->notices.empty());
}

TEST_F(OpenPath, SealedDesignsOpenWithTheKeyInForceOnce) {
    use_key("the document key in force");
    seal("design.olvik", "the document key in force");
    fs::create_symlink(dir_ / "design.olvik", dir_ / "alias.txt");
    open(path("design.olvik"));
    ASSERT_EQ(side_->tabs.size(), 1u);
    Editor& editor = *side_->tabs[0].editor;
    ASSERT_TRUE(editor.path);
    EXPECT_EQ(editor.path->string(), path("design.olvik"));
    // The key in force came with the keyring's generation, so saves reuse it while that holds.
    ASSERT_TRUE(editor.key_slot);
    EXPECT_EQ(editor.key_slot->generation, keys::installed_keyring()->generation());
    EXPECT_EQ(editor.document.pages().size(), 2u);
    EXPECT_EQ(editor.document.current_page(), 1u);
    EXPECT_EQ(editor.camera.zoom, 0.5f);
    EXPECT_EQ(editor.saved_revision, editor.document.version());
    // The same file by another spelling or through a link is the open tab.
    side_->open_window();
    open(dir_.string() + "//./design.olvik");
    open(path("alias.txt"));
    EXPECT_EQ(side_->tabs.size(), 1u);
    EXPECT_EQ(side_->front, 1);
    EXPECT_TRUE(side_->unlocks.empty());
    // Two openings at once of a file not yet open end in one tab.
    seal("other.olvik", "the document key in force");
    auto a = documents::open_path(path("other.olvik"), side_);
    auto b = documents::open_path(path("other.olvik"), side_);
    int finished = 0;
    a.start([&] { ++finished; });
    b.start([&] { ++finished; });
    ASSERT_TRUE(testing::run_until([&] { return finished == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(side_->tabs.size(), 2u);
    EXPECT_TRUE(side_->notices.empty());
}

TEST_F(OpenPath, OtherKeysComeFromTheUnlockDialog) {
    seal("card.olvik", "the file's own key");
    // No key set up and Home in front: the dialog shows on the front window over Home, while no tab is
    // made for the file; a cancel leaves no tab behind.
    side_->on_unlock = [this](FakeDocuments::Unlock& unlock) {
        EXPECT_TRUE(side_->tabs.empty()) << "a tab came before the file opened";
        EXPECT_FALSE(side_->front_tab) << "Home left the front";
        unlock.attempt->cancel();
    };
    open(path("card.olvik"));
    ASSERT_EQ(side_->unlocks.size(), 1u);
    EXPECT_EQ(side_->unlocks[0].name, "card.olvik");
    EXPECT_EQ(side_->unlocks[0].window, side_->front);
    EXPECT_TRUE(side_->tabs.empty());
    EXPECT_FALSE(side_->front_tab);
    EXPECT_TRUE(side_->notices.empty());
    // A key in force that does not open the file: the dialog again; a wrong key keeps it asking, the
    // right one opens the file in a new tab, made only then.
    use_key("another document key");
    side_->on_unlock = [](FakeDocuments::Unlock& unlock) { unlock.attempt->submit("not it either", false); };
    auto task = documents::open_path(path("card.olvik"), side_);
    bool done = false;
    task.start([&] { done = true; });
    ASSERT_TRUE(
        testing::run_until([&] { return side_->unlocks.size() == 2 && !side_->unlocks[1].attempt->busy(); },
                           std::chrono::seconds(30)));
    EXPECT_EQ(side_->unlocks[1].attempt->error(), "That key doesn't open \u201ccard.olvik\u201d.");
    EXPECT_FALSE(done);
    EXPECT_TRUE(side_->tabs.empty());
    side_->unlocks[1].attempt->submit("the file's own key", false);
    ASSERT_TRUE(testing::run_until([&] { return done; }, std::chrono::seconds(30)));
    ASSERT_EQ(side_->tabs.size(), 1u);
    ASSERT_TRUE(side_->tabs[0].editor->path);
    // A typed key that was not stored belongs to this file alone: generation 0.
    ASSERT_TRUE(side_->tabs[0].editor->key_slot);
    EXPECT_EQ(side_->tabs[0].editor->key_slot->generation, 0u);
    EXPECT_EQ(side_->unlocks.size(), 2u);
    // With no key set up and "remember" ticked, the typed key becomes the document key: the design's key
    // carries the keyring's new generation.
    use_key(std::nullopt);
    seal("kept.olvik", "a key worth keeping");
    side_->on_unlock = [](FakeDocuments::Unlock& unlock) {
        unlock.attempt->submit("a key worth keeping", true);
    };
    open(path("kept.olvik"));
    ASSERT_EQ(side_->tabs.size(), 2u);
    ASSERT_TRUE(side_->tabs[1].editor->key_slot);
    EXPECT_EQ(keys::installed_keyring()->generation(), 2u);
    EXPECT_EQ(side_->tabs[1].editor->key_slot->generation, 2u);
}

TEST_F(OpenPath, FailuresAreOneNoticeAndPlaceNothing) {
    use_key("the document key in force");
    put("fake.olvik", "<p>not sealed</p>");
    put("binary.html", "\x89PNG\r\n\x1A\n\x01\x02IHDR");
    seal("empty.olvik", "the document key in force", false);
    fs::create_directories(dir_ / "folder.html");
    struct Case {
        std::string path, notice;
        std::size_t tabs;
    };
    const Case cases[] = {
        {path("missing.html"),
         "Could not open: " + path("missing.html") + ": No such file or directory (os error 2)", 0},
        {path("folder.html"), "Could not open: " + path("folder.html") + " is not a regular file", 0},
        {path("fake.olvik"), "Could not open: fake.olvik is damaged: it doesn't start like a .olvik file", 0},
        {path("binary.html"), "Could not open: binary.html is not an HTML or .olvik file", 0},
        // The preparation fails after a tab was chosen: that tab shows the notice and stays empty.
        {path("empty.olvik"), "Could not open: the file has no design in it", 1},
    };
    for (const Case& c : cases) {
        side_->notices.clear();
        open(c.path);
        EXPECT_EQ(notices(), std::vector<std::string>{c.notice}) << c.path;
        EXPECT_EQ(side_->notices.empty() ? NoticeKind::Plain : side_->notices[0].kind, NoticeKind::Error);
        EXPECT_EQ(side_->tabs.size(), c.tabs) << c.path;
    }
    EXPECT_TRUE(documents::untouched(*side_->tabs[0].editor));
    // No window and none can open: nothing happens.
    auto none = std::make_shared<FakeDocuments>();
    none->windows_can_open = false;
    put("page.html", "<p>x</p>");
    auto task = documents::open_path(path("page.html"), none);
    testing::run_task(task);
    EXPECT_TRUE(none->tabs.empty());
    EXPECT_TRUE(none->notices.empty());
}

// Where the key is asked and which tab then takes the file: the front window's untouched design tab
// hosts the dialog and receives the file; with no window open, one opens for the dialog alone.
TEST_F(OpenPath, TheKeyIsAskedOnTheFrontWindowAndTheTabComesWithTheFile) {
    seal("card.olvik", "the file's own key");
    side_->on_unlock = [](FakeDocuments::Unlock& unlock) { unlock.attempt->submit("the file's own key", false); };
    const std::optional<DocTab> blank = side_->new_document();
    ASSERT_TRUE(blank);
    open(path("card.olvik"));
    ASSERT_EQ(side_->unlocks.size(), 1u);
    EXPECT_EQ(side_->unlocks[0].window, 1);
    ASSERT_EQ(side_->tabs.size(), 1u);
    EXPECT_EQ(side_->tabs[0].id, blank->id);
    EXPECT_TRUE(side_->tabs[0].editor->path);

    side_ = std::make_shared<FakeDocuments>();
    side_->keyring = keys::installed_keyring();
    side_->on_unlock = [this](FakeDocuments::Unlock& unlock) {
        EXPECT_TRUE(side_->tabs.empty());
        unlock.attempt->cancel();
    };
    open(path("card.olvik"));
    ASSERT_EQ(side_->unlocks.size(), 1u);
    EXPECT_EQ(side_->windows, 1);
    EXPECT_EQ(side_->unlocks[0].window, 1);
    EXPECT_TRUE(side_->tabs.empty());
}

// A sealed file whose header is cut short or out of bounds says it is damaged at once: no unlock dialog
// asks for a key first, with no key set up or with one.
TEST_F(OpenPath, ADamagedSealedFileSaysSoBeforeAnyKeyIsAsked) {
    seal("card.olvik", "the file's own key");
    std::string whole;
    {
        std::ifstream in(dir_ / "card.olvik", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto changed = [&](std::size_t at, std::string bytes) { return whole.substr(0, at) + bytes + whole.substr(at + bytes.size()); };
    struct Case {
        std::string name, bytes, notice;
    };
    const Case cases[] = {
        {"cut.olvik", whole.substr(0, 40), "Could not open: the file is damaged (file is truncated)"},
        {"header.olvik", whole.substr(0, 76), "Could not open: the file is damaged (file is truncated)"},
        {"newer.olvik", changed(8, std::string("\x02\x00", 2)),
         "Could not open: this file needs a newer version of the app (format 2)"},
        {"cipher.olvik", changed(36, "\x07"), "Could not open: this file needs a newer version of the app (format 1)"},
        {"memory.olvik", changed(11, std::string("\xff\xff\xff\x7f", 4)),
         "Could not open: the file is damaged (unreasonable key settings)"},
        {"passes.olvik", changed(15, std::string("\x00\x00\x00\x00", 4)),
         "Could not open: the file is damaged (unreasonable key settings)"},
        {"lanes.olvik", changed(19, "\x11"), "Could not open: the file is damaged (unreasonable key settings)"},
    };
    for (bool key_set : {false, true}) {
        use_key(key_set ? std::optional<std::string>("the file's own key") : std::nullopt);
        side_->on_unlock = [](FakeDocuments::Unlock& unlock) { unlock.attempt->cancel(); };
        for (const Case& c : cases) {
            put(c.name, c.bytes);
            side_->notices.clear();
            open(path(c.name));
            EXPECT_TRUE(side_->unlocks.empty()) << c.name;
            EXPECT_EQ(notices(), std::vector<std::string>{c.notice}) << c.name;
            EXPECT_TRUE(side_->tabs.empty()) << c.name;
        }
    }
}

TEST_F(OpenPath, RecentFilesKeepSealedDesignsAndLoseFilesThatAreGone) {
    use_key("the document key in force");
    seal("kept.olvik", "the document key in force");
    put("page.html", "<p>page</p>");
    put("locked.html", "<p>locked</p>");
    ::chmod(path("locked.html").c_str(), 0);
    Globals::of_app().set(Recents::load(path("recent.json")));
    Recents::add(path("gone.olvik"));
    Recents::add(path("locked.html"));
    open(path("kept.olvik"));
    open(path("page.html"));
    open(path("gone.olvik"));
    open(path("locked.html"));
    // A sealed design joins the list once applied, a page never; a path that no longer exists leaves
    // it, a file that exists but cannot be read stays (when the test runs as root it is read and opens).
    EXPECT_EQ(Recents::list(), (std::vector<std::string>{path("kept.olvik"), path("locked.html")}));
    ::chmod(path("locked.html").c_str(), 0644);
    // The list is written in the background into the test's folder: let it land before the folder goes.
    Globals::of_app().get<Recents>()->flush();
    Globals::of_app().remove<Recents>();
}

TEST_F(OpenPath, TheOpenDialogOpensTheChosenFilesInTurn) {
    use_key("the document key in force");
    put("a.html", "<p>a</p>");
    seal("b.olvik", "the document key in force");
    put("c.html", "<p>c</p>");
    side_->chosen_files = {path("a.html"), path("b.olvik"), path("c.html")};
    documents::open_dialog(side_);
    ASSERT_TRUE(testing::run_until([&] { return side_->tabs.size() == 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(side_->tabs[0].editor->title(), "a");
    EXPECT_EQ(side_->tabs[1].editor->title(), "b");
    EXPECT_EQ(side_->tabs[2].editor->title(), "c");
}

// ---- Page imports: sheets and fonts, local and from the web ----

class PageImportFetch : public OpenPath {
  protected:
    void SetUp() override {
        OpenPath::SetUp();
        server_ = std::make_unique<testing::LoopbackServer>(dir_ / "http");
        server_->serve("/theme.css", ".remote { color: rgb(0, 0, 255) }");
        server_->serve("/fonts.test/css2",
                       "@font-face { font-family: 'Remote'; src: url(" + server_->base() +
                           "/remote.ttf) format('truetype'); unicode-range: U+0000-00FF; }\n");
        std::ifstream font(font_file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(font)), std::istreambuf_iterator<char>());
        server_->serve("/remote.ttf", bytes);
        put("site/fonts/local.ttf", bytes);
        put("site/css/a.css", ".a { color: rgb(255, 0, 0) }");
        put("site/page.html",
            "<html><head><link rel=stylesheet href=\"css/a.css?v=1#x\">"
            "<link rel=stylesheet href=\"" +
                server_->base() +
                "/theme.css\">"
                "<link rel=stylesheet href=\"" +
                server_->base() +
                "/fonts.test/css2?family=Remote\">"
                "<style>@font-face { font-family: Local; src: url(fonts/local.ttf); }"
                "@font-face { font-family: Far; src: url(" +
                server_->base() +
                "/remote.ttf); }</style></head>"
                "<body><p class=a>local</p><p class=remote>remote</p></body></html>");
    }
    file::PageImport import(bool fetch, std::optional<std::string> base) {
        file::SheetFetchOptions sheets;
        sheets.fetch = fetch;
        sheets.fonts_host = "fonts.test";
        std::ifstream in(dir_ / "site/page.html");
        std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        file::PageImport page;
        // Imports run on the background pool, where requests may wait for their permits.
        std::thread([&] { page = file::import_page(html, base, file::PagePlacement::Page, sheets); }).join();
        return page;
    }
    static std::string styles(const file::PageImport& page) {
        std::string out;
        std::function<void(const design_core::ParsedNode&)> walk = [&](const design_core::ParsedNode& node) {
            if (node.tag == "p") out += node.style.to_css() + "\n";
            if (auto* children = std::get_if<design_core::ParsedContent::Children>(&node.content.payload))
                for (const auto& child : children->nodes) walk(child);
        };
        for (const auto& root : page.nodes) walk(root);
        return out;
    }
    static std::vector<std::string> families(const file::PageImport& page) {
        std::vector<std::string> out;
        for (const WebFont& font : page.fonts) out.push_back(font.family);
        return out;
    }
    std::unique_ptr<testing::LoopbackServer> server_;
};

TEST_F(PageImportFetch, WithFetchOffNothingIsAskedOfTheWebWhileLocalSheetsAndFontsLoad) {
    file::PageImport page = import(false, path("site"));
    EXPECT_TRUE(server_->requests().empty());
    const std::string css = styles(page);
    EXPECT_NE(css.find("color: #FF0000"), std::string::npos) << css;
    EXPECT_EQ(css.find("color: #0000FF"), std::string::npos) << css;
    EXPECT_EQ(families(page), std::vector<std::string>{"Local"});
    // Pasted: no folder, no fetch, no sheets and no fonts at all.
    file::PageImport pasted = import(false, std::nullopt);
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_EQ(styles(pasted).find("color: #FF0000"), std::string::npos);
    EXPECT_TRUE(pasted.fonts.empty());
}

TEST_F(PageImportFetch, WithFetchOnTheFontSheetIsAskedOncePerAgent) {
    file::PageImport page = import(true, path("site"));
    std::vector<std::string> fonts_sheet;
    for (const std::string& request : server_->requests())
        if (request.rfind("/fonts.test/css2", 0) == 0)
            fonts_sheet.push_back(request.substr(request.find('\t') + 1));
    EXPECT_EQ(fonts_sheet, (std::vector<std::string>{file::desktop_browser_agent, "Olvik/0.1.0"}));
    EXPECT_NE(styles(page).find("color: #0000FF"), std::string::npos);
    // Far names Remote's file: fetched once, it serves both families.
    EXPECT_EQ(families(page), (std::vector<std::string>{"Remote", "Local", "Far"}));
    ASSERT_EQ(page.fonts.size(), 3u);
    ASSERT_TRUE(page.fonts[0].ranges);
    EXPECT_EQ(*page.fonts[0].ranges, (std::vector<UnicodeRange>{{0, 0xFF}}));
    EXPECT_TRUE(page.fonts[2].data.same(page.fonts[0].data));
    EXPECT_FALSE(page.fonts[2].ranges);
    std::size_t fetched = 0;
    for (const std::string& request : server_->requests()) fetched += request.rfind("/remote.ttf", 0) == 0;
    EXPECT_EQ(fetched, 1u);
}

TEST_F(PageImportFetch, StoredFormLoadsNoSheetsAndKeepsItsUrls) {
    const std::string stored = "  \n<!--olvik--><html><head><link rel=stylesheet href=\"" + server_->base() +
                               "/theme.css\"></head><body><img data-canvas-x=\"0\" data-canvas-y=\"0\" "
                               "src=\"pic.png\"></body></html>";
    file::PageImport page;
    std::thread([&] {
        page = file::import_page(stored, path("site"), file::PagePlacement::Page, true);
    }).join();
    EXPECT_TRUE(server_->requests().empty());
    ASSERT_EQ(page.nodes.size(), 1u);
    auto* image = std::get_if<design_core::ParsedContent::Image>(&page.nodes[0].content.payload);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->src, "pic.png");
}

// ---- Files added to an open design ----

TEST_F(OpenPath, ImportedFilesLandSideBySideAsOneStep) {
    put("one.html",
        "<html><body style=\"margin:0\"><div style=\"width: 300px; height: 100px\"></div></body></html>");
    put("two.html", "<html><body><div style=\"width: 900px; height: 100px\"></div></body></html>");
    put("three.html", "<p>three</p>");
    put("bad.html", "\x89PNG\r\n\x1A\n\x01\x02IHDR");
    auto doc = side_->new_document();
    Editor& editor = *doc->editor;
    auto window = side_->window(1);
    const std::size_t before = editor.document.undo_steps().size();
    file::import_files(doc->editor,
                       {path("one.html"), path("bad.html"), path("two.html"), path("three.html")},
                       design_core::Point{100, 50}, window);
    ASSERT_TRUE(
        testing::run_until([&] { return editor.document.roots().size() == 3; }, std::chrono::seconds(30)));
    ASSERT_TRUE(testing::run_until([&] { return !side_->notices.empty(); }));
    EXPECT_EQ(notices(), std::vector<std::string>{"bad.html is not an HTML file"});
    EXPECT_EQ(editor.document.undo_steps().size(), before + 1);
    std::vector<float> xs, ys;
    std::vector<std::string> names;
    for (design_core::NodeId id : editor.document.roots()) {
        const auto& position = editor.document.positions().at(id);
        xs.push_back(position.x);
        ys.push_back(position.y);
        names.push_back(editor.document.get(id)->name.value_or("-"));
    }
    // Each page frame is as wide as its page's viewport (1440) at least.
    EXPECT_EQ(xs[0], 100);
    EXPECT_EQ(ys, (std::vector<float>{50, 50, 50}));
    EXPECT_GT(xs[1], xs[0] + 400);
    EXPECT_GT(xs[2], xs[1] + 400);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(editor.selection.size(), 3u);

    // Every file fails: no undo step, the selection unchanged.
    side_->notices.clear();
    const std::size_t steps = editor.document.undo_steps().size();
    file::import_files(doc->editor, {path("bad.html"), path("none.html")}, std::nullopt, window);
    ASSERT_TRUE(testing::run_until([&] { return !side_->notices.empty(); }));
    EXPECT_EQ(notices(), std::vector<std::string>{"bad.html is not an HTML file\n" + path("none.html") +
                                                  ": No such file or directory (os error 2)"});
    EXPECT_EQ(editor.document.undo_steps().size(), steps);
    EXPECT_EQ(editor.selection.size(), 3u);
}

}  // namespace
}  // namespace olvik
