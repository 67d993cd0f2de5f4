// The save road with editors on a Qt event loop: a design's entries written and read back into an
// editor, the save job's answers and locks, key reuse across saves, autosave, and secrets kept out of
// every message.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

#include <atomic>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <fstream>

#include "app/disk/disk.h"
#include "app/documents/list.h"
#include "app/documents/save.h"
#include "app/file/bundle.h"
#include "app/keys/installed.h"
#include "app/settings/settings.h"
#include "design-core/html/parse.h"
#include "design-core/html/writer.h"
#include "design-file/support/process.h"
#include "qt_loop.h"
#include "scratch_dir.h"

namespace olvik::documents {
namespace {

namespace fs = std::filesystem;
using design_core::Content;
using design_core::NodeId;
using design_core::Style;

// The key that SetUp puts into the keyring and the one reopen uses unless told otherwise.
const char* const passphrase = "road document key";

// A file that cannot be opened gives an empty vector and no error, so callers that depend on the
// content check for that.
std::vector<std::uint8_t> bytes_of_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A real encoded picture, two pixels square, made in memory so the tests need no image file of
// their own.
std::vector<std::uint8_t> png_bytes() {
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return {out.begin(), out.end()};
}

// The window of a save: the notices it was shown.
class NoticeWindow final : public WindowSide {
  public:
    bool alive() const override { return true; }
    void notify(NoticeKind, std::string text) override { notices.push_back(std::move(text)); }
    void prompt(PromptLevel, std::string, std::string, std::vector<std::string>,
                std::function<void(std::optional<int>)> answered) override {
        // Replies at once with no choice, so a save that asks something is not left waiting.
        answered(std::nullopt);
    }
    bool is_open(std::string_view) const override { return false; }
    void redraw_all() override {}
    std::vector<std::string> notices;
};

// Gives each test a scratch folder, a keyring with a known passphrase, and settings under which
// autosave may run. The HTML writer is replaced by one that does the same work but counts its
// calls, can pause and signals when it has been entered, which lets a test act in the middle of a
// save.
class SaveJob : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        dir_ = testing::scratch_dir("save-job");
        fs::create_directories(dir_ / "designs");
        // A new store for each test, so a passphrase changed in one is not seen by the next.
        keys::install_keyring(std::make_shared<keys::MemoryStore>());
        ASSERT_TRUE(keys::installed_keyring()->set(passphrase).ok());
        documents::Documents::close_all();
        // Autosave writes only when this is set, the preference below is on and a key exists.
        // AutosaveThatMayNotRunWritesNothing switches these off in turn.
        documents::Documents::set_windowed(true);
        Settings::update([&](Preferences& preferences) {
            preferences.autosave = true;
            preferences.folder = dir_ / "designs";
        });
        // The program's writer, watched: how many run at once, and an optional pause inside.
        file::set_stored_html_writer([this](const design_core::Document& document, std::string_view font,
                                            std::string_view title) {
            // The count stays up through the pause, so a second writer entering meanwhile would
            // see 2 and overlap_ would keep that value.
            int now = ++writing_;
            overlap_ = std::max(overlap_.load(), now);
            ++writes_;
            // Set before the pause: a test waits for this flag and then changes the editor while
            // the writer is still inside.
            entered_ = true;
            if (pause_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms_.load()));
            --writing_;
            return design_core::html::document_to_html(document, {}, font, title, false);
        });
    }
    // The writer captures this fixture, so it is taken out before the fixture is destroyed.
    void TearDown() override {
        file::set_stored_html_writer({});
        documents::Documents::set_windowed(false);
        Settings::update([](Preferences& preferences) { preferences = Preferences{}; });
        fs::remove_all(dir_);
    }

    // A design that has no path yet and one unsaved layer.
    static EditorHandle editor_with_layer() {
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        edit(*editor);
        return editor;
    }
    // One edit: a new layer, announced as a change.
    static void edit(Editor& editor) {
        // The guard covers the document changes and the changed() call, and ends with the
        // function.
        Editor::Update update(editor);
        NodeId layer = editor.document.create("div", Style{}, Content::children());
        // Each call leaves one more root on the current page, so a test can tell from the number
        // of roots which state of the design reached the file.
        editor.document.attach(layer, std::nullopt, std::nullopt, {0, 0});
        editor.changed();
    }

    // Drives the event loop until the task is done, for up to 60 seconds, and moves its answer
    // out.
    static SaveAnswer run(async::Task<SaveAnswer> task) {
        return std::move(testing::run_task(task, std::chrono::seconds(60)));
    }
    static SaveAnswer save_to(const EditorHandle& editor, const fs::path& path, SaveWindow window = nullptr) {
        // Worked out before the call, because arguments are evaluated in no fixed order and window
        // could already be moved from when it is compared with null.
        const bool quiet = window == nullptr;
        return run(write_document_result(editor, path.string(), std::move(window), quiet));
    }
    // Goes through submit_save to get the full answer: true, false when autosave was not allowed
    // to write, or an error text. autosave() gives only a bool.
    static SaveAnswer autosave_now(const EditorHandle& editor) {
        return run(submit_save(editor, Destination{Destination::Autosave{}}, nullptr, true));
    }
    // Holds the design's save lock, as a rename does, until the guard is dropped.
    static std::optional<async::AsyncMutex::Guard> hold_lock(const EditorHandle& editor) {
        std::optional<async::AsyncMutex::Guard> guard;
        // The lambda captures nothing on purpose. A coroutine keeps copies of its parameters but
        // reads captures through the lambda object, so the lock is passed by value, which keeps it
        // alive while waiting. The reference to guard is good because run_task ends before this
        // function returns.
        auto take = [](std::shared_ptr<async::AsyncMutex> lock,
                       std::optional<async::AsyncMutex::Guard>& out) -> async::Task<int> {
            out = co_await lock->lock();
            co_return 0;
        };
        auto taking = take(editor->save_lock, guard);
        testing::run_task(taking);
        return guard;
    }
    // Reads the design back from disk with no help from the editor that wrote it, so the result
    // shows what the file really holds.
    static file::PreparedBundle reopen(const fs::path& path, const char* with = passphrase) {
        auto opened = design_file::open_with_passphrase(bytes_of_file(path), with);
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().display());
        auto prepared = file::prepare_bundle(std::move(opened.value().bundle));
        EXPECT_TRUE(prepared.ok());
        return std::move(prepared.value());
    }

    fs::path dir_;
    // Atomic because the writer may run on another thread than the test that reads them.
    std::atomic<int> writing_{0}, overlap_{0}, writes_{0}, pause_ms_{0};
    std::atomic<bool> entered_{false};
};

TEST_F(SaveJob, ADesignSavedAndReopenedKeepsPagesViewImagesAndFonts) {
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    const std::vector<std::uint8_t> png = png_bytes();
    // This picture exists only on disk and is named by a CSS url below. shot.png is the opposite
    // case: it is only in the editor's memory.
    std::ofstream(dir_ / "local.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    const std::vector<std::uint8_t> font = bytes_of_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    {
        // The braces end the update before the fonts are added and the save begins.
        Editor::Update update(*editor);
        Editor& e = *editor;
        e.document.rename_page(0, "Home");
        e.document.add_page("Details", std::nullopt);
        NodeId shot = e.document.create("img", Style{}, Content::image("shot.png"));
        e.document.attach(shot, std::nullopt, std::nullopt, {10, 20});
        e.images.sources.insert_or_assign("shot.png", std::make_shared<const std::vector<std::uint8_t>>(png));
        e.images.folder = dir_.string();
        // From here on the new root goes to the second page, and that page is the one that must be
        // current after reopening.
        e.show_page(1);
        Style backed;
        backed.apply_declarations("background-image: url(local.png); width: 300px");
        NodeId card = e.document.create("div", backed, Content::children());
        e.document.attach(card, std::nullopt, std::nullopt, {400, 0});
        e.document.set_canvas_color(design_core::Color::parse("#102030").value());
        // 0.1f has no exact binary form, so an equal camera after reopening shows that the numbers
        // survive being written as text.
        e.camera = Camera{12.5f, -3.0f, 0.1f};
        e.changed();
    }
    editor->add_web_fonts({WebFont{"Brand", "DejaVu Sans", std::vector<UnicodeRange>{{32, 126}},
                                   text::FontBytes::make(font)}});
    auto window = std::make_shared<NoticeWindow>();
    const fs::path file = dir_ / "Card.olvik";
    // With a window and quiet off, success is announced in a notice.
    auto saved = run(write_document_result(editor, file.string(), window, false));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(saved.value());
    EXPECT_EQ(window->notices, std::vector<std::string>{"Saved Card.olvik"});
    // The design counts as saved when this revision equals the document's version; the other tests
    // use the same comparison.
    EXPECT_EQ(editor->saved_revision, editor->document.version());
    EXPECT_EQ(editor->title(), "Card");
    ASSERT_TRUE(editor->key_slot.has_value());
    // The slot keeps the key together with the keyring generation it came from, so that a later
    // save can tell whether the key may be reused.
    EXPECT_EQ(editor->key_slot->generation, keys::installed_keyring()->generation());
    EXPECT_TRUE(editor->images.sources.contains("local.png")) << "a picture read from its file is kept";

    // The entries in their order.
    auto opened = design_file::open_with_passphrase(bytes_of_file(file), passphrase);
    ASSERT_TRUE(opened.ok());
    std::vector<std::string> names;
    for (const auto& entry : opened.value().bundle.entries) names.push_back(entry.name);
    // Pictures already in memory come before the one read from its folder. Fonts are stored by
    // index, and fonts.json, which refers to them by those names, comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"document.html", "view.json", "pages.json", "assets/shot.png",
                                               "assets/local.png", "fonts/0", "fonts.json"}));

    EditorHandle reopened = Editor::create(EditorSetup{std::vector<std::string>{}});
    // The last argument is the key's generation. It is 0 here, so the check at the end can tell it
    // from a value taken from the keyring.
    file::apply_bundle(*reopened, file.string(), reopen(file), opened.value().key.copy(), 0);
    const Editor& r = *reopened;
    ASSERT_EQ(r.document.pages().size(), 2u);
    EXPECT_EQ(r.document.pages()[0].name, "Home");
    EXPECT_EQ(r.document.pages()[1].name, "Details");
    EXPECT_EQ(r.document.current_page(), 1u);
    // roots() covers the current page only, which holds the card; the picture is on the first
    // page.
    EXPECT_EQ(r.document.roots().size(), 1u);
    EXPECT_EQ(r.document.pages()[0].roots.size(), 1u);
    EXPECT_EQ(r.camera, (Camera{12.5f, -3.0f, 0.1f}));
    // A stored zoom above zero is used as it stands, so no zoom to fit is left waiting.
    EXPECT_FALSE(r.pending_fit.has_value());
    ASSERT_TRUE(r.document.canvas_color().has_value());
    EXPECT_EQ(r.document.canvas_color()->to_css(), design_core::Color::parse("#102030")->to_css());
    EXPECT_TRUE(r.images.sources.contains("shot.png"));
    EXPECT_TRUE(r.images.sources.contains("local.png"));
    EXPECT_EQ(r.images.folder, dir_.string());
    ASSERT_EQ(r.web_fonts.size(), 1u);
    EXPECT_EQ(r.web_fonts[0].family, "Brand");
    EXPECT_EQ(r.web_fonts[0].ranges, (std::vector<UnicodeRange>{{32, 126}}));
    EXPECT_EQ(r.web_fonts[0].data->size(), font.size());
    EXPECT_EQ(r.saved_revision, r.document.version());
    EXPECT_EQ(r.title(), "Card");
    ASSERT_TRUE(r.key_slot.has_value());
    EXPECT_EQ(r.key_slot->generation, 0u);
}

// Files sealed by the independent writer, with entries missing, malformed, unknown or shared, open in
// an editor as they should; saved again, the unknown entry is gone. Runs with OLVIK_ORACLE=1.
TEST_F(SaveJob, OracleWrittenFilesOpenInAnEditor) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    const std::vector<std::uint8_t> png = png_bytes();
    std::ofstream(dir_ / "pic.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Writes each text to a file of its own, passes the script a list of entry=path pairs and
    // gives it the passphrase on standard input. The entries keep the order of texts, followed by
    // files.
    auto seal = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts,
                    std::vector<std::string> files) {
        std::vector<std::string> argv = {"/usr/bin/python3", OLVIK_FILE_ORACLE_SCRIPT, "seal", (dir_ / name).string(), "64,1,1"};
        for (const auto& [entry, text] : texts) {
            // argv grows by one with each entry, so its size is a free suffix: it starts at five
            // items, which gives full.olvik-5, then full.olvik-6.
            const fs::path at = dir_ / (name + "-" + std::to_string(argv.size()));
            std::ofstream(at, std::ios::binary) << text;
            argv.push_back(entry + "=" + at.string());
        }
        argv.insert(argv.end(), files.begin(), files.end());
        auto ran = olvik_test::run(argv, passphrase);
        EXPECT_EQ(ran.status, 0) << ran.err;
        return dir_ / name;
    };
    // Of the four fonts only A and D survive: B names no file and C names an entry that is not in
    // the bundle. D shares fonts/0 with A, and since its coverage is not a list of ranges, it
    // opens without any. Card goes to the second page and Loose, which names no page, to the
    // first.
    const fs::path full = seal(
        "full.olvik",
        {{"document.html", "<!--olvik--><html><body><div data-page=\"1\">Card</div><div>Loose</div></body></html>"},
         {"pages.json", R"(["Home","Details"])"},
         {"view.json", R"({"zoom":0,"pan_x":1,"pan_y":2,"page":1,"canvas":"rebeccapurple"})"},
         {"fonts.json", R"([{"family":"A","name":"A","file":"fonts/0","coverage":[[32,126]]},{"family":"B","name":"B"},)"
                        R"({"family":"C","name":"C","file":"fonts/9"},{"family":"D","name":"D","file":"fonts/0","coverage":"all"}])"},
         {"notes.txt", "not part of a design"}},
        {"fonts/0=" + font, "assets/pic.png=" + (dir_ / "pic.png").string()});
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    auto opened = design_file::open_with_passphrase(bytes_of_file(full), passphrase);
    ASSERT_TRUE(opened.ok());
    file::apply_bundle(*editor, full.string(), reopen(full), opened.value().key.copy(), 0);
    EXPECT_EQ(editor->document.pages()[1].name, "Details");
    EXPECT_EQ(editor->document.current_page(), 1u);
    EXPECT_EQ(editor->document.roots().size(), 1u);
    EXPECT_TRUE(editor->pending_fit.has_value()) << "a zoom of 0 opens zoomed to fit";
    EXPECT_TRUE(editor->document.canvas_color().has_value());
    ASSERT_EQ(editor->web_fonts.size(), 2u);
    EXPECT_EQ(editor->web_fonts[0].ranges, (std::vector<UnicodeRange>{{32, 126}}));
    // No ranges means that coverage is unrestricted, which is different from an empty list.
    EXPECT_EQ(editor->web_fonts[1].ranges, std::nullopt);
    EXPECT_TRUE(editor->images.sources.contains("pic.png"));
    // Saved again: the unknown entry stays behind.
    edit(*editor);
    ASSERT_TRUE(save_to(editor, full).ok());
    auto again = design_file::open_with_passphrase(bytes_of_file(full), passphrase);
    ASSERT_TRUE(again.ok());
    // A save builds the entries from the editor, so an entry that the editor did not take in
    // cannot be carried along.
    for (const auto& entry : again.value().bundle.entries) EXPECT_NE(entry.name, "notes.txt");

    // The document is sound and each of the JSON entries beside it is malformed. They must be
    // ignored one by one instead of making the file fail to open.
    const fs::path broken = seal("broken.olvik",
                                 {{"document.html", "<html><body><div data-page=\"1\"></div></body></html>"},
                                  {"pages.json", R"({"a":1})"}, {"view.json", "not json"}, {"fonts.json", "[1,2]"}},
                                 {});
    EditorHandle other = Editor::create(EditorSetup{std::vector<std::string>{}});
    auto key = design_file::open_with_passphrase(bytes_of_file(broken), passphrase);
    ASSERT_TRUE(key.ok());
    file::apply_bundle(*other, broken.string(), reopen(broken), key.value().key.copy(), 0);
    ASSERT_EQ(other->document.pages().size(), 1u);
    // An object in place of a list of names leaves the single default page. The root asks for page
    // 1, which does not exist, and so lands on page 0.
    EXPECT_EQ(other->document.pages()[0].name, "Page 1");
    EXPECT_EQ(other->document.roots().size(), 1u);
    EXPECT_TRUE(other->pending_fit.has_value());
    EXPECT_FALSE(other->document.canvas_color().has_value());
    EXPECT_TRUE(other->web_fonts.empty());
}

TEST(DocumentFromParsed, RootsFindTheirPagesAndARow) {
    // A page number may have a plus sign and leading zeros, so 1, +1, 01 and the last 1 all mean
    // the second page. The other five values are no valid index and fall back to the first page.
    auto [roots, theme] = design_core::html::parse_html_with_theme(
        "<html><body>"
        "<div data-page=\"1\" style=\"width:100px\"></div><div data-page=\"+1\" style=\"width:50%\"></div>"
        "<div data-page=\"01\" style=\"width:200px\"></div><div data-page=\"-1\"></div><div data-page=\"1.0\"></div>"
        "<div data-page=\"+\"></div><div data-page=\"\"></div><div data-page=\"99999999999999999999\"></div>"
        "<div data-page=\"1\" data-canvas-x=\"7\" data-canvas-y=\"9\"></div>"
        "</body></html>");
    ASSERT_EQ(roots.size(), 9u);
    design_core::Document two = file::document_from_parsed(roots, theme, {"A", "B"});
    ASSERT_EQ(two.pages().size(), 2u);
    EXPECT_EQ(two.current_page(), 0u);
    EXPECT_EQ(two.roots().size(), 5u) << "signs, decimals, empty and too large land on the first page";
    const std::vector<NodeId>& second = two.pages()[1].roots;
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(two.root_position(second[0]).x, 0);
    // Roots without a position are laid out in a row with gaps of 80: 0 + 100 + 80 is 180. The
    // root of width 50% has no pixel width and takes up 400, so the next one starts at 180 + 400 +
    // 80, which is 660.
    EXPECT_EQ(two.root_position(second[1]).x, 180);
    EXPECT_EQ(two.root_position(second[2]).x, 660);
    EXPECT_EQ(two.root_position(second[3]).x, 7) << "a root's own canvas position stands";
    // Without page names there is one page, "Page 1", and everything is on it.
    design_core::Document one = file::document_from_parsed(roots, theme, {});
    // With a single page, the index 1 is out of range as well, so all nine roots share it.
    ASSERT_EQ(one.pages().size(), 1u);
    EXPECT_EQ(one.pages()[0].name, "Page 1");
    EXPECT_EQ(one.roots().size(), 9u);
}

TEST_F(SaveJob, TheViewOfAnOpenedFile) {
    struct Case {
        const char* view;  // nullptr: no view.json
        bool fit;
        std::size_t page;
    };
    // Zoom and page are judged apart from each other. A zoom that is zero, negative or null asks
    // for a fit while a good page still counts, and a page of 5, 1.0 or -1 falls back to 0 while a
    // good zoom still counts. An unreadable canvas colour is dropped without harm to the rest.
    const Case cases[] = {
        {nullptr, true, 0},
        {R"({"zoom":0,"pan_x":1,"pan_y":2,"page":1})", true, 1},
        {R"({"zoom":-2,"pan_x":1,"pan_y":2,"page":0})", true, 0},
        {R"({"zoom":null,"pan_x":1,"pan_y":2,"page":1})", true, 1},
        {R"({"zoom":2,"pan_x":1,"pan_y":2,"page":5})", false, 0},
        {R"({"zoom":2,"pan_x":1,"pan_y":2,"page":1.0})", false, 0},
        {R"({"zoom":2,"pan_x":1,"pan_y":2,"page":-1})", false, 0},
        {R"({"zoom":0.5,"pan_x":-4,"pan_y":8,"page":1,"canvas":"nonsense"})", false, 1},
    };
    for (const Case& c : cases) {
        // Built in memory and not encrypted, so the cases test only how the entries are read.
        design_file::Bundle bundle;
        bundle.entries.push_back({"document.html", design_file::SecretBytes(std::string_view("<html><body></body></html>"))});
        bundle.entries.push_back({"pages.json", design_file::SecretBytes(std::string_view(R"(["a","b"])"))});
        if (c.view) bundle.entries.push_back({"view.json", design_file::SecretBytes(std::string_view(c.view))});
        auto prepared = file::prepare_bundle(std::move(bundle));
        ASSERT_TRUE(prepared.ok());
        EXPECT_FALSE(prepared->document.canvas_color().has_value()) << (c.view ? c.view : "none");
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        // No decryption happens here, so this key need not match anything; apply_bundle just needs
        // one to put in the editor's slot.
        auto key = design_file::FileKey::derive("k", {}, {8, 1, 1});
        file::apply_bundle(*editor, (dir_ / "x.olvik").string(), std::move(prepared.value()), std::move(key.value()), 4);
        EXPECT_EQ(editor->pending_fit.has_value(), c.fit) << (c.view ? c.view : "none");
        EXPECT_EQ(editor->document.current_page(), c.page) << (c.view ? c.view : "none");
        // Where a fit is pending, the camera has yet to be worked out, so its zoom is checked only
        // in the other cases.
        if (!c.fit) {
            EXPECT_GT(editor->camera.zoom, 0.0f);
        }
        // The generation arrives from the caller unchanged, whatever the view said.
        EXPECT_EQ(editor->key_slot->generation, 4u);
    }
}

TEST_F(SaveJob, NoKeyAnywhere) {
    // Replaces the keyring from SetUp with one that holds no passphrase.
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    EditorHandle editor = editor_with_layer();
    auto answer = save_to(editor, dir_ / "x.olvik");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "no key is set up");
    // The missing key is noticed before anything is created on disk, and the design goes on
    // counting as unsaved.
    EXPECT_FALSE(fs::exists(dir_ / "x.olvik"));
    EXPECT_NE(editor->saved_revision, editor->document.version());
}

TEST_F(SaveJob, BackToBackAndEditsDuringTheWrite) {
    EditorHandle editor = editor_with_layer();
    // A save and an autosave submitted together: the autosave finds nothing left to write.
    auto first = write_document_result(editor, (dir_ / "designs/Mine.olvik").string(), nullptr, true);
    auto second = submit_save(editor, Destination{Destination::Autosave{}}, nullptr, true);
    // Both tasks are started before the event loop runs, so the autosave is already submitted when
    // the first save finishes.
    first.start();
    second.start();
    ASSERT_TRUE(testing::run_until([&] { return first.done() && second.done(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(first.result().value());
    // Finding the design already saved counts as success, not as false; the single write shows
    // that the file was not written twice.
    EXPECT_TRUE(second.result().value());
    EXPECT_EQ(writes_.load(), 1);
    // An edit while the file is written: the save succeeds and the design stays changed.
    edit(*editor);
    // The pause leaves time for an edit while the writer is inside.
    pause_ms_ = 300;
    // Still true from the first save, so without this the wait below would end at once.
    entered_ = false;
    auto third = autosave(editor, nullptr);
    third.start();
    ASSERT_TRUE(testing::run_until([&] { return entered_.load(); }));
    edit(*editor);
    ASSERT_TRUE(testing::run_until([&] { return third.done(); }));
    EXPECT_TRUE(third.result());
    // The save records the revision it wrote and not the current one. Otherwise the layer added
    // meanwhile would count as saved and be lost without a word.
    EXPECT_LT(editor->saved_revision, editor->document.version());
    // The file holds the design as it was when the save began: two layers, not three.
    EXPECT_EQ(editor->document.roots().size(), 3u);
    EXPECT_EQ(reopen(dir_ / "designs/Mine.olvik").document.roots().size(), 2u);
}

TEST_F(SaveJob, AutosaveNamesNewFilesInTheDefaultFolder) {
    // An empty file is enough to occupy the name: autosave must step to "Untitled 2" and not
    // overwrite it.
    std::ofstream(dir_ / "designs/Untitled.olvik").close();
    EditorHandle fresh = editor_with_layer();
    EXPECT_TRUE(autosave_now(fresh).value());
    EXPECT_EQ(fresh->path, dir_ / "designs/Untitled 2.olvik");
    EXPECT_EQ(fresh->title(), "Untitled 2");
    // A design imported from a page keeps the page; its design goes to the default folder.
    std::ofstream(dir_ / "page.html") << "<p>page</p>";
    EditorHandle imported = editor_with_layer();
    imported->name = "page";
    // The design knows the folder of its page, for finding pictures, but that folder must not
    // decide where autosave puts the file.
    imported->images.folder = dir_.string();
    EXPECT_TRUE(autosave_now(imported).value());
    EXPECT_EQ(imported->path, dir_ / "designs/page.olvik");
    // The page is still its 11 bytes, <p>page</p>, so the import did not overwrite its source.
    EXPECT_EQ(bytes_of_file(dir_ / "page.html").size(), 11u);
    // Saved now: the next autosave has nothing to do and says so.
    EXPECT_TRUE(autosave_now(imported).value());
    // One write for each of the two designs and none for the repeated autosave.
    EXPECT_EQ(writes_.load(), 2);
}

TEST_F(SaveJob, AutosaveThatMayNotRunWritesNothing) {
    EditorHandle editor = editor_with_layer();
    // Each condition is put back before the next is taken away, so each refusal has exactly one
    // cause. The answers hold the value false, not an error: an autosave that may not run is no
    // failure.
    Settings::update([](Preferences& preferences) { preferences.autosave = false; });
    EXPECT_FALSE(autosave_enabled());
    EXPECT_FALSE(autosave_now(editor).value());
    Settings::update([](Preferences& preferences) { preferences.autosave = true; });
    documents::Documents::set_windowed(false);
    EXPECT_FALSE(autosave_now(editor).value());
    documents::Documents::set_windowed(true);
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    EXPECT_FALSE(autosave_now(editor).value());
    // No attempt got as far as the writer, and no placeholder file was left in the folder.
    EXPECT_EQ(writes_.load(), 0);
    EXPECT_TRUE(fs::is_empty(dir_ / "designs"));
}

TEST_F(SaveJob, ADesignReplacedBeforeOrDuringTheSave) {
    EditorHandle editor = editor_with_layer();
    // Before: the job waits for the lock, meanwhile the tab receives another design.
    auto rename = hold_lock(editor);
    auto to_path = write_document_result(editor, (dir_ / "a.olvik").string(), nullptr, true);
    auto to_autosave = submit_save(editor, Destination{Destination::Autosave{}}, nullptr, true);
    to_path.start();
    to_autosave.start();
    // The condition is never met, so this simply runs the event loop for 50 ms, long enough for
    // both jobs to start and wait for the lock.
    testing::run_until([] { return false; }, std::chrono::milliseconds(50));
    // The saves take this call as a sign that the tab holds another design, so a job must look
    // again after it gets the lock and not trust what it saw when it was submitted.
    editor->reset_caches();
    rename.reset();
    ASSERT_TRUE(testing::run_until([&] { return to_path.done() && to_autosave.done(); }));
    // Someone asked for the save to a path and is told why it failed. The autosave was asked for
    // by nobody and just reports false.
    EXPECT_EQ(to_path.result().error(), "the document was replaced before it could be saved");
    EXPECT_FALSE(to_autosave.result().value());
    EXPECT_FALSE(fs::exists(dir_ / "a.olvik"));
    // During: the file is written, the editor is not told.
    pause_ms_ = 300;
    // Reset so that the wait below is for this save, even if an earlier one had set it.
    entered_ = false;
    auto during = write_document_result(editor, (dir_ / "b.olvik").string(), nullptr, true);
    during.start();
    ASSERT_TRUE(testing::run_until([&] { return entered_.load(); }));
    // The writer has already taken the old design, so the file is still completed. What must not
    // happen is that its result is recorded on the new one.
    editor->reset_caches();
    ASSERT_TRUE(testing::run_until([&] { return during.done(); }, std::chrono::seconds(60)));
    EXPECT_EQ(during.result().error(),
              "the previous document was saved, but the editor now contains a different document");
    EXPECT_TRUE(fs::exists(dir_ / "b.olvik"));
    // The new design has not been given the path of the old one, so a later autosave will not
    // overwrite b.olvik with it.
    EXPECT_FALSE(editor->path.has_value());
}

TEST_F(SaveJob, OneDerivationOverAHundredSavesAndANewSaltAfterTheKeyChanges) {
    EditorHandle editor = editor_with_layer();
    const fs::path file = dir_ / "design.olvik";
    // The counter belongs to the process and may already be above zero, so only differences from
    // here are compared.
    const std::uint64_t before = design_file::FileKey::derivations();
    for (int save = 0; save < 100; ++save) {
        ASSERT_TRUE(save_to(editor, file).ok());
        // Gives the next round something new to write.
        edit(*editor);
    }
    // The first save derives the key and leaves it in the editor's slot; the other 99 take it from
    // there.
    EXPECT_EQ(design_file::FileKey::derivations() - before, 1u);
    const std::vector<std::uint8_t> old_header = bytes_of_file(file);
    // Setting a passphrase changes the keyring's generation, so the key in the slot no longer
    // matches and the next save must derive a new one.
    ASSERT_TRUE(keys::installed_keyring()->set("a second document key").ok());
    ASSERT_TRUE(save_to(editor, file).ok());
    EXPECT_EQ(design_file::FileKey::derivations() - before, 2u);
    const std::vector<std::uint8_t> new_header = bytes_of_file(file);
    // Compares the 16 bytes from offset 20 up to 36. A new key with the old salt would pass the
    // derivation count but fail here.
    EXPECT_FALSE(std::equal(old_header.begin() + 20, old_header.begin() + 36, new_header.begin() + 20))
        << "a fresh salt at offset 20";
    ASSERT_TRUE(save_to(editor, file).ok());
    EXPECT_EQ(design_file::FileKey::derivations() - before, 2u) << "the new key is reused in turn";
    EXPECT_TRUE(design_file::open_with_passphrase(bytes_of_file(file), "a second document key").ok());
}

TEST_F(SaveJob, TenDesignsAutosavingAtOnceAreWrittenOneAtATime) {
    // Keeps each writer inside long enough for an overlap to show.
    pause_ms_ = 10;
    std::vector<EditorHandle> editors;
    std::vector<async::Task<bool>> saves;
    for (int i = 0; i < 10; ++i) editors.push_back(editor_with_layer());
    for (const EditorHandle& editor : editors) {
        saves.push_back(autosave(editor, nullptr));
        saves.back().start();
    }
    // The saves are waited for together: each was started without waiting for the one before it,
    // which is what makes them compete.
    ASSERT_TRUE(testing::run_until(
        [&] { return std::all_of(saves.begin(), saves.end(), [](const auto& s) { return s.done(); }); },
        std::chrono::seconds(120)));
    for (auto& save : saves) EXPECT_TRUE(save.result());
    // The highest number of writers seen inside at once over the ten saves.
    EXPECT_EQ(overlap_.load(), 1);
    std::set<fs::path> paths;
    for (const EditorHandle& editor : editors) paths.insert(*editor->path);
    // Ten different paths show that no two saves chose the same free name. The first gets the
    // plain name and the numbers start at 2, so ten designs end at "Untitled 10".
    EXPECT_EQ(paths.size(), 10u);
    EXPECT_TRUE(paths.contains(dir_ / "designs/Untitled.olvik"));
    EXPECT_TRUE(paths.contains(dir_ / "designs/Untitled 10.olvik"));
}

TEST_F(SaveJob, ASaveWaitsForAHolderOfTheDocumentLock) {
    EditorHandle editor = editor_with_layer();
    // Takes the lock that a rename would hold, before the save is submitted.
    auto rename = hold_lock(editor);
    auto saving = write_document_result(editor, (dir_ / "waits.olvik").string(), nullptr, true);
    saving.start();
    // Runs the event loop for 300 ms without expecting anything, so the save has every chance to
    // go ahead wrongly.
    testing::run_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(saving.done());
    EXPECT_FALSE(fs::exists(dir_ / "waits.olvik"));
    // Dropping the guard releases the lock, and the waiting save then finishes without being
    // started again.
    rename.reset();
    ASSERT_TRUE(testing::run_until([&] { return saving.done(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(saving.result().value());
    EXPECT_TRUE(fs::exists(dir_ / "waits.olvik"));
}

// The connected slot: edits a second apart for ten seconds start no save; one follows 1.5 s after
// the last.
TEST_F(SaveJob, AutosaveFollowsTheLastOfARunOfEdits) {
    EditorHandle editor = editor_with_layer();
    ASSERT_TRUE(save_to(editor, dir_ / "designs/Timed.olvik").ok());  // the key is derived once, here
    writes_ = 0;
    auto window = std::make_shared<NoticeWindow>();
    // The slot is held for the rest of the test, since it is what turns the edits into saves.
    std::unique_ptr<AutosaveSlot> slot = AutosaveSlot::connect_to(editor, window);
    QElapsedTimer clock;
    clock.start();
    // -1 means that nothing has been written yet, and 0 could be a real time.
    std::atomic<qint64> written_at{-1};
    // Takes the place of the fixture's writer and notes when a write begins, so the time spent on
    // writing the file itself does not count towards the delay.
    file::set_stored_html_writer([&](const design_core::Document& document, std::string_view font, std::string_view title) {
        written_at = clock.elapsed();
        return design_core::html::document_to_html(document, {}, font, title, false);
    });
    qint64 last_edit = 0;
    for (int second = 0; second < 10; ++second) {
        edit(*editor);
        last_edit = clock.elapsed();
        // The gap of one second is shorter than the delay of 1.5 seconds, so each edit must
        // restart the waiting time. A delay counted from the first edit would fire during the
        // second gap.
        testing::run_until([&] { return clock.elapsed() >= last_edit + 1000; });
    }
    EXPECT_EQ(written_at.load(), -1) << "no autosave within a run of edits";
    // The slot starts the save by itself; the test only lets the event loop run until the
    // revisions agree.
    ASSERT_TRUE(testing::run_until([&] { return editor->saved_revision == editor->document.version(); }));
    // A tolerance of 100 ms either way, because timers and the event loop are not exact.
    EXPECT_NEAR(static_cast<double>(written_at.load() - last_edit), 1500.0, 100.0);
    EXPECT_TRUE(window->notices.empty()) << "autosaves are quiet";
}

// A passphrase given to the program never reaches a notification, an answer or the error stream, on
// success or failure, in the save road or in the probe that drives it.
TEST_F(SaveJob, TheCanaryPassphraseIsInNoMessage) {
    const std::string canary = "canary-5e1d-passphrase";
    ASSERT_TRUE(keys::installed_keyring()->set(canary).ok());
    const fs::path captured = dir_ / "stderr.txt";
    // Text still buffered from before must go to the real error stream and not into the capture.
    fflush(stderr);
    // Redirecting descriptor 2 itself also catches output that does not go through C++ streams.
    // The duplicate kept here lets the stream be restored afterwards.
    const int saved_stderr = dup(2);
    const int capture = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, 2);
    std::vector<std::string> texts;
    auto window = std::make_shared<NoticeWindow>();
    EditorHandle editor = editor_with_layer();
    // Two targets that fail in different ways, a missing folder and a path that is itself a
    // folder, and then one that works, so that messages of both kinds are collected.
    for (const fs::path& target : {dir_ / "missing/x.olvik", dir_ / "designs", dir_ / "ok.olvik"}) {
        auto answer = run(write_document_result(editor, target.string(), window, false));
        texts.push_back(answer.ok() ? "true" : answer.error());
        // Makes the design differ from what was last saved before the next attempt.
        edit(*editor);
    }
    auto shown = write_document(editor, (dir_ / "missing/y.olvik").string(), window, false);
    testing::run_task(shown);
    EditorHandle lost = editor_with_layer();
    // With a path already set, autosave writes there instead of choosing a new name, and the
    // missing folder makes it fail.
    lost->path = dir_ / "missing/lost.olvik";
    auto failing = autosave(lost, window);
    EXPECT_FALSE(testing::run_task(failing));
    // Flushed before the descriptor is restored; otherwise buffered messages would go to the
    // terminal and escape the check.
    fflush(stderr);
    dup2(saved_stderr, 2);
    ::close(saved_stderr);
    ::close(capture);
    std::ifstream in(captured);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    texts.insert(texts.end(), window->notices.begin(), window->notices.end());
    // Without this the search below could pass simply because no notice had been shown.
    EXPECT_GE(window->notices.size(), 2u);
    // The probe, fed the passphrase on standard input, succeeding and failing.
    std::ofstream(dir_ / "page.html") << "<div style=\"width:40px;height:40px\">probe</div>";
    for (const fs::path& out : {dir_ / "probe.olvik", dir_ / "missing/probe.olvik"}) {
        // The passphrase goes in on standard input and not as an argument. Both output streams of
        // the child are added to the texts to be searched.
        auto ran = olvik_test::run({OLVIK_PROBE, "save", (dir_ / "page.html").string(), out.string(), "3"}, canary + "\n");
        texts.push_back(ran.out);
        texts.push_back(ran.err);
    }
    // Shows that the probe got through a whole save, so its success output is among the texts
    // searched.
    EXPECT_TRUE(fs::exists(dir_ / "probe.olvik"));
    for (const std::string& text : texts) EXPECT_EQ(text.find(canary), std::string::npos) << text;
}

}  // namespace
}  // namespace olvik::documents
