// The Home page with real input in a window root: its texts signed out and through the cloud listing's
// states, the recent and cloud rows (titles, folders, cut texts, trash, opening), the three buttons, the
// column scrolling in a short window, the refresh that rebuilds nothing unchanged, and its pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/account/mirror.h"
#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/cloud/cloud.h"
#include "app/controls/push_button.h"
#include "app/documents/recent.h"
#include "app/program/globals.h"
#include "signed_in.h"
#include "app/home/start_page.h"
#include "app/kit/window_root.h"
#include "app/look/app_icon.h"
#include "app/look/palette.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using start::Row;
using start::StartPage;

// Opening as the page asks for it: the paths looked up, the tabs brought to the front.
class OpeningLog final : public DocumentsSide {
  public:
    std::map<std::string, std::uint64_t> open;  // path → tab id
    std::vector<std::string> log;               // "look /a.olvik", "activate 3", "new"

    // The lookup is logged before the search, so a path with no open tab still leaves a "look"
    // entry. A hit returns a tab that carries just the id, which is what activate() logs: with
    // open["/a.olvik"] = 3 the log reads "look /a.olvik", then "activate 3" if the caller goes on.
    std::optional<DocTab> open_doc_for(std::string_view path) override {
        log.push_back("look " + std::string(path));
        auto found = open.find(std::string(path));
        if (found == open.end()) return std::nullopt;
        return DocTab{found->second, nullptr, nullptr};
    }
    std::optional<DocTab> active() override { return std::nullopt; }
    std::optional<DocTab> new_document() override {
        log.push_back("new");
        return std::nullopt;
    }
    void activate(const DocTab& tab) override { log.push_back("activate " + std::to_string(tab.id)); }
    void notify(const DocTab*, NoticeKind, std::string) override {}
    std::optional<async::OneshotReceiver<UnlockAnswer>> ask_unlock(
        const DocTab*, std::string, std::shared_ptr<const std::vector<std::uint8_t>>) override {
        return std::nullopt;
    }
    // The sender dies when this function returns, so no file list is ever sent to the caller.
    async::OneshotReceiver<std::vector<std::string>> choose_files() override {
        auto [sender, receiver] = async::oneshot<std::vector<std::string>>();
        return std::move(receiver);
    }
};

// The cloud storage's side: mirror files by design id, and what was asked of it.
class FakeStorage final : public cloud::CloudStorage {
  public:
    // Maps a design's id to the path of its local copy. An id with no entry makes mirror_file()
    // return nullopt, which stands for a design that has no copy here; no file needs to exist at
    // the path.
    std::map<std::string, std::string> mirrored;
    std::vector<std::string> log;  // "open c1", "remove c1"

    std::optional<std::string> mirror_file(const std::string& id) const override {
        auto found = mirrored.find(id);
        if (found == mirrored.end()) return std::nullopt;
        return found->second;
    }
    void open(const cloud::RemoteFile& file, std::shared_ptr<DocumentsSide>) override { log.push_back("open " + std::string(file.id())); }
    void remove(const cloud::RemoteFile& file, std::shared_ptr<WindowSide>) override { log.push_back("remove " + std::string(file.id())); }
};

// Runs the event loop until `done` holds, or gives up after ten seconds and returns false. The
// condition is tested before the deadline, so one that already holds returns true without
// processing an event. The short sleep keeps the loop from spinning while another thread works.
bool wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The texts a person sees, top to bottom: the header's, the buttons' labels, headings and status lines,
// and each row's title, second line and age.
void collect_texts(const QWidget* widget, std::vector<std::string>& out) {
    // A hidden widget ends the walk for its whole subtree, so a section that is built but hidden
    // adds no texts.
    if (!widget->isVisible()) return;
    // The order of these names is the order of the texts within one widget, and the expected lists
    // rely on it: a row gives its title, then its second line, then its age. A widget without such
    // a property yields an invalid value and adds nothing, as does an empty text.
    for (const char* name : {"title", "motto", "text", "second", "age"}) {
        const QVariant value = widget->property(name);
        if (value.isValid() && !value.toString().isEmpty()) out.push_back(value.toString().toStdString());
    }
    if (const auto* button = dynamic_cast<const controls::PushButton*>(widget))
        out.push_back(button->label().toStdString());
    // Children come in the order of Qt's child list, not by their position on screen. Creating
    // them in another order, or raising one, changes the collected list even if the layout looks
    // the same.
    for (const QObject* child : widget->children()) {
        if (const auto* child_widget = qobject_cast<const QWidget*>(child)) collect_texts(child_widget, out);
    }
}

// The default stamp is a fixed, readable date, so the age shown for it depends on the day the test
// runs. Tests that check such an age have to compute it rather than spell it out.
cloud::RemoteFile remote(std::string id, std::string name, std::string updated_at = "2024-02-29T12:00:00Z") {
    return cloud::RemoteFile{std::move(id), std::move(name), "", 1, std::move(updated_at)};
}

class StartPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        // Each test has a folder named after itself, emptied first, so files left by an earlier
        // run cannot turn up as rows or change an age.
        folder_ =
            run_folder() / "start-page" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        const char* home = std::getenv("HOME");
        // The value is copied at once, because the setenv() below may invalidate the pointer that
        // getenv() returned.
        saved_home_ = home != nullptr ? std::optional<std::string>(home) : std::nullopt;
        // HOME has to point into the test's folder before the page reads it: paths under "home/"
        // are then shown with "~", and anything beside it is shown in full.
        setenv("HOME", (folder_ / "home").c_str(), 1);
        set_recents({});
        documents_ = std::make_shared<OpeningLog>();
        storage_ = std::make_shared<FakeStorage>();
    }
    void TearDown() override {
        // The window goes first and takes the page with it, so the page is no longer there to
        // react while the globals are removed one after another. page_ dangles from here on.
        root_.reset();
        settle();
        Globals::of_app().remove<cloud::Cloud>();
        testing::sign_out_quietly();
        Globals::of_app().remove<Recents>();
        settle();
        if (saved_home_) setenv("HOME", saved_home_->c_str(), 1);
    }

    // The globals a test needs can be set before or after this call. A failed ASSERT in here
    // returns from this helper alone, and the test body carries on after it.
    void open_page(QSize size = {1440, 900}) {
        root_ = std::make_unique<kit::WindowRoot>();
        root_->setObjectName("window");
        page_ = new StartPage(documents_);
        root_->set_content(page_);
        root_->resize(size);
        root_->show();
        root_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
        // Real key and mouse input follows, so the window must be both exposed and active before a
        // test goes on; Tab, for one, needs an active window to move the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(root_.get()));
        ready();
    }
    // Waits for the recent rows' read and lays the page out.
    void ready() {
        // Settling comes before the wait because refreshing() may still be false just after a
        // global was set, and the wait would then end before the read had begun. The second settle
        // lays out the rows that the read produced.
        settle();
        ASSERT_TRUE(wait_until([&] { return !page_->refreshing(); }));
        settle();
    }

    // A design file of `age` under the test's folder (`in_home`: under its home folder).
    std::string design(const std::string& relative, std::chrono::seconds age = std::chrono::hours(2)) {
        const std::filesystem::path path = folder_ / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, closed at the end of this statement. That matters for the
        // order: a write flushed after utimensat() would set the modification time back to now.
        // The content is a mere placeholder.
        std::ofstream(path) << "design";
        const auto when = std::chrono::system_clock::now() - age;
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
        // Access and modification time are both set, cut to whole seconds. The file can therefore
        // look up to a second older than asked, plus the time the test takes, so ages right below
        // a change of wording would make a test unsteady.
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path.string();
    }
    void set_recents(std::vector<std::string> paths) {
        // Replaces the whole list rather than adding to it. The order of the paths is the order of
        // the rows, so the first path becomes "recent-0".
        Recents recents;
        recents.paths = std::move(paths);
        Globals::of_app().set(std::move(recents));
    }
    void sign_in(cloud::Cloud cloud) {
        // The listing arrives by value, so the caller's copy stays without a storage. Each sign-in
        // within a test shares the same storage_, and its log keeps growing until the test clears
        // it.
        cloud.storage = storage_;
        testing::sign_in_as("org");
        Globals::of_app().set(std::move(cloud));
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        collect_texts(page_, out);
        return out;
    }
    // Null both when there is no such element and when it is not a Row. The first case is also
    // recorded as a failure by find().
    Row* row(const std::string& id) { return dynamic_cast<Row*>(find(id)); }
    QWidget* find(const std::string& id) {
        QWidget* found = root_->findChild<QWidget*>(QString::fromStdString(id));
        // A missing element is a test failure here, so checks that a widget is absent call
        // findChild() on the root directly.
        if (found == nullptr) ADD_FAILURE() << "no element " << id;
        return found;
    }
    QRect in_window(QWidget* widget) {
        // The result is in the window's coordinates and moves as the column scrolls. QRect's
        // right() and bottom() name the last pixel inside: a box at 490 that is 460 wide has
        // right() 949, hence the "+ 1" where two edges are compared.
        return QRect(widget->mapTo(root_.get(), QPoint(0, 0)), widget->size());
    }

    std::filesystem::path folder_;
    std::optional<std::string> saved_home_;
    std::shared_ptr<OpeningLog> documents_;
    std::shared_ptr<FakeStorage> storage_;
    std::unique_ptr<kit::WindowRoot> root_;
    // Belongs to the window root once set as its content; valid from open_page() until root_ is
    // reset.
    StartPage* page_ = nullptr;
};

// The texts at the head of the page in each state, in the order collect_texts() meets them: title,
// motto, then the three button labels. The cloud section, if there is one, follows them and comes
// before the recent files.
const std::vector<std::string> kTop = {"Olvik", "Design in HTML. Every file sealed with your key.",
                                       "New Design", "Open\u2026", "Settings"};
const std::vector<std::string> kNoRecents = {"Recent",
                                             "Documents you open or save on this computer show up here."};

std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    // Parts are appended in order and an empty part adds nothing, which is how the signed-out case
    // drops its cloud section.
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The open prompt's answers: Cancel first, accented (the default), and `confirm` last in the danger
// colour.
void expect_destructive_prompt(QWidget* first, QWidget* last, const QString& confirm) {
    // The casts are unchecked, so callers must pass the prompt's push buttons. A null from find()
    // stays null through the cast and is caught by the assertions below.
    const auto* cancel = static_cast<const controls::PushButton*>(first);
    const auto* confirming = static_cast<const controls::PushButton*>(last);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(confirming, nullptr);
    EXPECT_EQ(cancel->label(), "Cancel");
    EXPECT_EQ(cancel->style(), controls::ButtonStyle::Accent);
    EXPECT_EQ(confirming->label(), confirm);
    EXPECT_EQ(confirming->style(), controls::ButtonStyle::Destructive);
    const kit::Theme& theme = kit::theme();
    // Compares the colour the style resolves to at rest with the theme's danger colour, so a style
    // that keeps its name but loses its red fails as well.
    EXPECT_EQ(
        kit::qcolor(
            controls::looks::button(confirming->style(), controls::looks::State::Rest, theme).background),
        kit::qcolor(theme.danger));
}

TEST_F(StartPageTest, TextsThroughTheCloudListingsStates) {
    struct Case {
        const char* name;
        // No value means signed out, which is different from signed in with an empty listing.
        std::optional<cloud::Cloud> cloud;
        std::vector<std::string> cloud_texts;
    };
    cloud::Cloud loading;
    cloud::Cloud failed;
    failed.error = "Could not list your designs: the service did not answer";
    cloud::Cloud empty;
    empty.loaded = true;
    cloud::Cloud held;
    // Files without `loaded`: the page shows the loading line and the rows it already has
    // together.
    held.files = {remote("c1", "Poster")};
    cloud::Cloud failed_after_listing;
    failed_after_listing.loaded = true;
    failed_after_listing.files = {remote("c1", "Poster")};
    failed_after_listing.error = "offline";
    const std::string sentence = "Olvik Cloud can't be reached, so the latest changes to \u201cPoster\u201d are only on this "
                                 "computer. Olvik will try again.";
    // Starts from the failed listing, so `loaded` and the one file are kept and just the error is
    // replaced. The entry in `waiting` names the same id, "c1", which turns that row's second line
    // into "Not uploaded yet" and adds the "Try Again" button.
    cloud::Cloud waiting = failed_after_listing;
    waiting.error = sentence;
    waiting.waiting = {{"Poster.olvik", "c1", sentence, nullptr}};
    // Computed with the page's own function because the stamp is fixed while today is not; a
    // literal text would go stale.
    const std::string age = start::cloud_age("2024-02-29T12:00:00Z", std::chrono::system_clock::now());
    const std::vector<Case> cases = {
        {"signed out", std::nullopt, {}},
        {"before the first listing", loading, {"Olvik Cloud", "Loading\u2026"}},
        {"the listing failed",
         failed,
         {"Olvik Cloud", "Could not list your designs: the service did not answer"}},
        {"listed, no designs",
         empty,
         {"Olvik Cloud", "Designs you save are kept here, sealed with your key."}},
        {"files held before a listing", held, {"Olvik Cloud", "Loading\u2026", "Poster", "Olvik Cloud", age}},
        {"a design waits for its upload",
         waiting,
         {"Olvik Cloud", sentence, "Try Again", "Poster", "Not uploaded yet", age}},
        {"a later listing failed",
         failed_after_listing,
         {"Olvik Cloud", "offline", "Poster", "Olvik Cloud", age}},
    };
    // One page lives through all the cases, so each step also tests the change from the state
    // before it: leftovers of an earlier state would show up as extra texts.
    open_page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cloud) {
            sign_in(*c.cloud);
        } else {
            testing::sign_out_quietly();
        }
        ready();
        EXPECT_EQ(texts(), join({kTop, c.cloud_texts, kNoRecents}));
    }
    // Signed out again: the section goes.
    testing::sign_out_quietly();
    ready();
    EXPECT_EQ(texts(), join({kTop, kNoRecents}));
}

// "Try Again" on Home runs the refresh at once: the retry that was due is dropped.
TEST_F(StartPageTest, TryAgainRefreshesAtOnce) {
    auto clock = std::make_shared<async::FakeClock>();
    // Time on this clock moves when advance() is called, and this test never calls it. The
    // one-minute retry therefore cannot come due by itself, and if it is no longer pending after
    // the click, it was cancelled.
    async::install_clock(clock);
    cloud::Cloud waiting;
    waiting.loaded = true;
    waiting.files = {remote("c1", "Poster")};
    waiting.error = "Olvik Cloud can't be reached.";
    waiting.waiting = {{"Poster.olvik", "c1", *waiting.error, nullptr}};
    waiting.retry = clock->after(std::chrono::minutes(1), qApp, [] {});
    // The id is kept apart because sign_in() takes its own copy of the listing, and the check at
    // the end asks the clock about this very timer.
    const async::TimerId due = waiting.retry;
    sign_in(waiting);
    open_page();
    ASSERT_TRUE(find("start-cloud-action")->isVisible());
    click(find("start-cloud-action"));
    settle();
    EXPECT_FALSE(clock->pending(due));
    async::install_clock(nullptr);
}

TEST_F(StartPageTest, RecentRowsTitlesFoldersAndAges) {
    // These names pin down how a title is cut: the last extension goes and no more.
    // ".hidden.olvik" becomes ".hidden", "a.b.olvik" becomes "a.b", and the bare ".hidden" keeps
    // its whole name because its dot begins the name instead of an extension.
    const std::string hidden = design("home/Designs/.hidden.olvik");
    const std::string dotted = design("home/Designs/a.b.olvik", std::chrono::minutes(5));
    const std::string bare = design("home/.hidden", std::chrono::hours(30));
    const std::string outside = design("elsewhere/Card.olvik", std::chrono::seconds(10));
    // Never created on disk. The path stands in the middle of the list and must give no row, while
    // the rows around it keep their order.
    const std::string gone = (folder_ / "gone.olvik").string();
    set_recents({hidden, dotted, gone, bare, outside});
    open_page();
    const std::string elsewhere = (folder_ / "elsewhere").string();
    // Rows follow the order of the list, not their ages: 2 hours, 5 minutes, 30 hours
    // ("yesterday"), 10 seconds ("just now"). A file right in the home folder shows "~", and one
    // outside it shows its full folder.
    EXPECT_EQ(texts(), join({kTop,
                             {"Recent", ".hidden", "~/Designs", "Edited 2 h ago", "a.b", "~/Designs",
                              "Edited 5 min ago", ".hidden", "~", "Edited yesterday", "Card", elsewhere,
                              "Edited just now"}}));
    EXPECT_EQ(row("recent-0")->trash()->toolTip(), "Move to Trash");
    EXPECT_EQ(row("recent-0")->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(StartPageTest, LongTitlesAndFoldersAreCutWhileTheAgeAndTrashStayWhole) {
    // Wide letters make both lines overflow the column. The file name is 126 characters long with
    // its extension, well under the usual limit of 255 for a name, so the file can still be
    // created.
    const std::string name(120, 'w');
    const std::string path =
        design("home/" + std::string(60, 'f') + "/" + std::string(40, 'g') + "/" + name + ".olvik");
    set_recents({path});
    open_page();
    Row* long_row = row("recent-0");
    ASSERT_NE(long_row, nullptr);
    EXPECT_TRUE(long_row->shown_title().endsWith(QChar(0x2026))) << long_row->shown_title().toStdString();
    EXPECT_TRUE(long_row->shown_second().endsWith(QChar(0x2026))) << long_row->shown_second().toStdString();
    // The folder is cut at its far end: the leading "~/" stays and the ellipsis closes the line.
    EXPECT_TRUE(long_row->shown_second().startsWith("~/"));
    const QRect age = long_row->age_rect();
    EXPECT_EQ(long_row->texts().age, "Edited 2 h ago");
    EXPECT_GT(age.width(), 60);
    EXPECT_GE(age.left(), 0);
    // The age must end at least 12 px before the trash button, however long the title and folder
    // are; those two give way instead.
    EXPECT_LE(age.right(), long_row->trash()->geometry().left() - 12);
    EXPECT_TRUE(long_row->rect().contains(long_row->trash()->geometry()));
    EXPECT_EQ(in_window(long_row).width(), 460);
    // The column is 460 px wide and centred, so in a 1440 px window its left edge is at 490.
    EXPECT_EQ(in_window(long_row).left(), (1440 - 460) / 2);
}

TEST_F(StartPageTest, TrashPromptsAndOpensNothingARowOpens) {
    const std::string first = design("home/Designs/First.olvik");
    const std::string second = design("home/Designs/Second.olvik");
    set_recents({first, second});
    // Gives the second design a tab, so that clicking its row later finds tab 7; the first one has
    // none.
    documents_->open[second] = 7;
    open_page();
    click(find("delete-recent-0"));
    settle();
    // The prompt names the file with its extension, unlike the row's title, since it is the file
    // that would go.
    EXPECT_EQ(root_->dialog_titles(), std::vector<std::string>{"Move \u201cFirst.olvik\u201d to Trash?"});
    // The trash button lies inside the row, so this shows that its click does not also count as a
    // click on the row, which would have left a "look" entry.
    EXPECT_TRUE(documents_->log.empty());
    expect_destructive_prompt(find("prompt-0"), find("prompt-1"), "Move to Trash");
    click(find("prompt-0"));  // Cancel
    settle();
    EXPECT_TRUE(root_->dialog_titles().empty());
    EXPECT_TRUE(std::filesystem::exists(first));

    // The row of a design open in a tab only brings the tab to the front.
    click(find("recent-1"));
    settle();
    EXPECT_EQ(documents_->log, (std::vector<std::string>{"look " + second, "activate 7"}));
}

TEST_F(StartPageTest, CloudRowsOpenTheirTabOrTheStorageAndDeleteAfterAsking) {
    cloud::Cloud listing;
    listing.loaded = true;
    // The second stamp lacks the leading zero of its month and has no time, so it cannot be read
    // as a stamp and the row has to do without an age.
    listing.files = {remote("c1", "Poster"), remote("c2", "Card", "2024-2-29")};
    storage_->mirrored["c1"] = (folder_ / "mirror" / "Poster.olvik").string();
    documents_->open[storage_->mirrored["c1"]] = 3;
    sign_in(listing);
    open_page();
    EXPECT_EQ(row("cloud-1")->texts().age, "");  // an unreadable stamp: no age
    EXPECT_EQ(row("cloud-0")->trash()->toolTip(), "Delete");
    click(find("cloud-0"));
    click(find("cloud-1"));
    settle();
    // The two rows take different ways. c1 has a local copy whose path is open in tab 3, so the
    // tab comes forward and the storage is not asked. c2 has no copy, so there is no path to look
    // up and the click goes straight to the storage.
    EXPECT_EQ(documents_->log, (std::vector<std::string>{"look " + storage_->mirrored["c1"], "activate 3"}));
    EXPECT_EQ(storage_->log, std::vector<std::string>{"open c2"});

    // An open design is not deleted; another is, once confirmed.
    storage_->log.clear();
    click(find("delete-cloud-1"));
    settle();
    ASSERT_EQ(root_->dialog_titles(), std::vector<std::string>{"Delete \u201cCard\u201d?"});
    EXPECT_TRUE(storage_->log.empty());
    expect_destructive_prompt(find("prompt-0"), find("prompt-1"), "Delete");
    click(find("prompt-1"));
    settle();
    EXPECT_EQ(storage_->log, std::vector<std::string>{"remove c2"});
}

TEST_F(StartPageTest, TheThreeButtonsDispatchTheirActionsOnceEach) {
    open_page();
    std::map<actions::ActionId, int> counts;
    for (actions::ActionId id :
         {actions::ActionId::NewDocument, actions::ActionId::Open, actions::ActionId::OpenSettings})
        actions::on(root_.get(), id, [&counts, id] { ++counts[id]; });
    click(find("start-new"));
    click(find("start-open"));
    click(find("start-settings"));
    settle();
    EXPECT_EQ(counts, (std::map<actions::ActionId, int>{{actions::ActionId::NewDocument, 1},
                                                        {actions::ActionId::Open, 1},
                                                        {actions::ActionId::OpenSettings, 1}}));
    EXPECT_EQ(dynamic_cast<controls::PushButton*>(find("start-new"))->style(), controls::ButtonStyle::Accent);
    EXPECT_EQ(dynamic_cast<controls::PushButton*>(find("start-open"))->style(),
              controls::ButtonStyle::Default);
    // The column's 460 px, as the header spans them.
    const QRect column = in_window(find("start-header"));
    EXPECT_EQ(column.width(), 460);
    // The outer buttons must touch both edges of the column: New Design begins where the header
    // begins, and Settings ends where it ends.
    EXPECT_EQ(in_window(find("start-settings")).right(), column.right());
    EXPECT_EQ(in_window(find("start-new")).left(), column.left());
    EXPECT_EQ(column.left(), (1440 - 460) / 2);
}

TEST_F(StartPageTest, TheColumnScrollsInAShortWindowAndItsLastRowOpens) {
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(design("home/Designs/Design " + std::to_string(i) + ".olvik"));
    set_recents(paths);
    // The cloud section stands above the recent files, so its 30 rows push the last recent row far
    // below a 900 px window.
    cloud::Cloud listing;
    listing.loaded = true;
    for (int i = 0; i < 30; ++i)
        listing.files.push_back(remote("c" + std::to_string(i), "Cloud " + std::to_string(i)));
    sign_in(listing);
    open_page({1440, 900});
    QWidget* last = find("recent-11");
    const auto visible = [&] {
        const QRect box = in_window(last);
        // True when the row lies wholly inside the window; bottom() is its last pixel, hence the
        // strict comparison with the height.
        return box.top() >= 0 && box.bottom() < root_->height();
    };
    EXPECT_FALSE(visible());
    // Each turn sends one notch of the wheel. The limit of 200 lets the test fail at the assertion
    // below instead of looping forever if the column does not scroll.
    for (int turn = 0; turn < 200 && !visible(); ++turn)
        wheel(page_->scroll_area()->viewport(), QPoint(0, -120));
    ASSERT_TRUE(visible());
    click(last);
    settle();
    // Just the first entry is checked: no tab is open for this path, and what the page does after
    // the failed lookup is not this test's concern.
    EXPECT_EQ(documents_->log.front(), "look " + paths.back());
}

// A long list makes its rows as they come near the view; the rows not made yet keep their room, so the
// page is as tall as with every row and the rows made later land where that room was.
TEST_F(StartPageTest, ALongCloudListMakesItsRowsAsTheyComeIntoView) {
    set_recents({design("home/Designs/Card.olvik")});
    cloud::Cloud listing;
    listing.loaded = true;
    for (int i = 0; i < 500; ++i)
        listing.files.push_back(remote("c" + std::to_string(i), "Cloud " + std::to_string(i)));
    sign_in(listing);
    open_page({1440, 900});
    const std::uint64_t first = page_->rows_built();
    // 501 rows would be needed for everything; at the start those near the 900 px view must do.
    // The bound is loose on purpose of the row height, which follows the font.
    EXPECT_LT(first, 60u);
    EXPECT_EQ(root_->findChild<QWidget*>("cloud-499"), nullptr);
    const int recent_top = in_window(find("start-recent")).top();
    const int list_top = in_window(find("start-cloud-list")).top();
    // The distance from one row's top to the next: the row's height and a gap of 2 px.
    const int pitch = Row::height_hint(page_->font()) + 2;
    // 500 rows have 499 gaps between them, so the list is 500 * pitch - 2 tall, and the next
    // section begins 32 px below it. This holds while most of the rows do not exist yet.
    EXPECT_EQ(recent_top, list_top + 500 * pitch - 2 + 32);
    // To the end: every row is there, in its place, with its texts.
    QScrollBar* bar = page_->scroll_area()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    Row* last = row("cloud-499");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->texts().title, "Cloud 499");
    // bottom() + 1 is the edge right under the row; the same 32 px as before must separate it from
    // the next section.
    EXPECT_EQ(in_window(last).bottom() + 1 + 32, in_window(find("start-recent")).top());
    // Adding the scroll offset turns a position in the window back into one in the column. Before
    // scrolling the offset was 0, so the sum must equal the first reading if the height did not
    // change as rows were made.
    EXPECT_EQ(in_window(find("start-recent")).top() + bar->value(), recent_top);
    // 500 cloud rows and the one recent row, each built a single time.
    EXPECT_EQ(page_->rows_built(), 501u);
    // A row made on the way opens its own design.
    page_->scroll_area()->ensureWidgetVisible(find("cloud-250"));
    settle();
    click(find("cloud-250"));
    settle();
    EXPECT_EQ(storage_->log, std::vector<std::string>{"open c250"});
}

TEST_F(StartPageTest, ARefreshWithNothingChangedRebuildsNoRow) {
    const std::string first = design("home/Designs/First.olvik");
    const std::string second = design("home/Designs/Second.olvik");
    set_recents({first, second});
    cloud::Cloud listing;
    listing.loaded = true;
    listing.files = {remote("c1", "Poster")};
    sign_in(listing);
    open_page();
    const std::uint64_t built = page_->rows_built();
    // Two recent rows and one cloud row. The counter grows with each row built and does not fall
    // when a row goes.
    EXPECT_EQ(built, 3u);
    page_->refresh();
    ready();
    EXPECT_EQ(page_->rows_built(), built);
    // A new design at the top: every row below it now shows another design.
    const std::string third = design("home/Designs/Third.olvik");
    set_recents({third, first, second});
    ready();
    // Rows are matched by position: places 0, 1 and 2 now hold Third, First and Second, and each
    // differs from what stood there before. The cloud row is unchanged and not counted again.
    EXPECT_EQ(page_->rows_built(), built + 3);
    EXPECT_EQ(row("recent-2")->texts().title, "Second");
    // One design gone from the end: nothing is rebuilt, the last row goes.
    set_recents({third, first});
    ready();
    EXPECT_EQ(page_->rows_built(), built + 3);
    EXPECT_EQ(root_->findChild<QWidget*>("recent-2"), nullptr);
}

// The ages move on without any global changing: once a minute while the page shows, and when it comes
// into view again; never while it is hidden.
TEST_F(StartPageTest, AgesAreReadAgainEachMinuteWhileShownAndWhenShownAgain) {
    using namespace std::chrono_literals;
    auto clock = std::make_shared<async::FakeClock>();
    // Must be in place before the page opens, so that the page's minute timer runs on it. The fake
    // clock drives just the ticks; the ages still come from the system time and the files' times,
    // which is why age_to() rewrites the file's time instead of waiting.
    async::install_clock(clock);
    const std::string path = design("home/Designs/Card.olvik", 2h);
    set_recents({path});
    open_page();
    const auto age_to = [&](std::chrono::seconds age) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 (std::chrono::system_clock::now() - age).time_since_epoch())
                                 .count();
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    EXPECT_EQ(row("recent-0")->texts().age, "Edited 2 h ago");
    age_to(5h);
    clock->advance(59s);
    ready();
    // The file already says five hours, but 59 seconds have passed on the clock, so the row keeps
    // its old text. One more second completes the minute and brings the new age.
    EXPECT_EQ(row("recent-0")->texts().age, "Edited 2 h ago");
    clock->advance(1s);
    ready();
    EXPECT_EQ(row("recent-0")->texts().age, "Edited 5 h ago");
    // Hidden: no tick reads the files.
    page_->hide();
    age_to(7h);
    // Two full minutes pass, enough for two ticks if the timer were still running while the page
    // is hidden.
    clock->advance(120s);
    ready();
    EXPECT_EQ(row("recent-0")->texts().age, "Edited 5 h ago");
    page_->show();
    ready();
    EXPECT_EQ(row("recent-0")->texts().age, "Edited 7 h ago");
    // The page goes while the clock its timer was set on is still installed; TearDown() would
    // destroy it too late for that.
    root_.reset();
    async::install_clock(nullptr);
}

// The palette's change reaches the retained page: the backdrop and a row's title follow it at once.
TEST_F(StartPageTest, AChangeOfAppearanceRecoloursThePage) {
    set_recents({design("home/Designs/Card.olvik")});
    open_page();
    // The point (20, 20) is in the page's margin, far left of the column, so it shows the plain
    // backdrop. grab() paints the page anew at each call.
    const auto backdrop_colour = [&] { return page_->grab().toImage().pixelColor(20, 20); };
    EXPECT_EQ(backdrop_colour().rgb(), kit::qcolor(palette::app_palette()->canvas).rgb());
    palette::apply(kit::Mode::Dark);
    settle();
    EXPECT_EQ(backdrop_colour().rgb(), kit::qcolor(palette::app_palette()->canvas).rgb());
    // Comparing with the palette alone would also pass if the palette had never changed. The
    // bounds on lightness, on a scale to 255, show that dark and light really differ.
    EXPECT_LT(backdrop_colour().lightness(), 60);
    palette::apply(kit::Mode::Light);
    settle();
    EXPECT_GT(backdrop_colour().lightness(), 200);
}

// The page places the application icon by its opaque body, pixels 100 to 923 of the 1024 px picture.
TEST_F(StartPageTest, TheApplicationIconsBodySpansPixels100To923) {
    QImage icon;
    ASSERT_TRUE(icon.loadFromData(app_icon::IMAGE->bytes.data(), int(app_icon::IMAGE->bytes.size())));
    ASSERT_EQ(icon.size(), QSize(1024, 1024));
    // The bounds start inside out, so the first opaque pixel sets all four. A picture without one
    // would leave 1024 and -1 and fail the comparison.
    int left = 1024, right = -1, top = 1024, bottom = -1;
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            // Pixels less than about half opaque do not belong to the body, which keeps soft edges
            // and faint shadows from widening it.
            if (qAlpha(icon.pixel(x, y)) < 128) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
            bottom = std::max(bottom, y);
        }
    }
    // Both ends count, so the body is 923 - 100 + 1 = 824 px wide and high, with 100 px free on
    // each side.
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{100, 100, 923, 923}));
}

TEST_F(StartPageTest, Pictures) {
    std::vector<std::string> paths = {
        design("home/Designs/Landing page.olvik", std::chrono::minutes(3)),
        design("home/Designs/Client work/Pricing card.olvik", std::chrono::hours(5)),
        design("home/Designs/Mobile sign-in.olvik", std::chrono::hours(30)),
        design("home/Designs/" + std::string("A design with a very long name that does not fit the column") +
                   ".olvik",
               std::chrono::hours(24 * 12)),
    };
    set_recents(paths);
    open_page();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        settle();
        const std::string name = mode == kit::Mode::Light ? "light" : "dark";
        hover(find("recent-1"));
        shoot(root_.get(), "signed-out-" + name);
        // Tab moves along the buttons; the focused one's ring is whole.
        ASSERT_TRUE(key("tab").ok());
        settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(dynamic_cast<controls::PushButton*>(QApplication::focusWidget()) != nullptr);
        shoot(root_.get(), "focused-" + name);
        // Without this the focus ring would also be in the signed-in picture, and the dark round
        // would begin with a button already focused.
        QApplication::focusWidget()->clearFocus();
        cloud::Cloud listing;
        listing.loaded = true;
        const auto now = std::chrono::system_clock::now();
        // Writes a UTC stamp in the form the listing uses, relative to now, so the ages in the
        // pictures stay the same from run to run. The text takes 20 characters and its end mark,
        // which fits the buffer.
        const auto stamp = [&](std::chrono::seconds ago) {
            const std::time_t t = std::chrono::system_clock::to_time_t(now - ago);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
            return std::string(text);
        };
        listing.files = {remote("c1", "Brand guidelines", stamp(std::chrono::minutes(12))),
                         remote("c2", "Team offsite poster", stamp(std::chrono::hours(26)))};
        sign_in(listing);
        ready();
        hover(find("delete-cloud-0"));
        shoot(root_.get(), "signed-in-" + name);
        // The next round begins with the signed-out picture again, so the cloud section has to be
        // gone by then.
        testing::sign_out_quietly();
        ready();
    }
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test

namespace olvik::ui_test {
namespace {

// The page's boxes against headless Chromium laying out the same tree written as HTML and CSS
// (tests/app/data/home/home.html): the column's left edge, the tops and heights of the header, the
// buttons, the sections, the status line and the rows, and every width that does not follow a text's.
// Run by the oracle tests (OLVIK_ORACLE=1; needs node, playwright-core and /usr/bin/chromium).
TEST_F(StartPageTest, OracleBoxesAsChromiumLaysOutTheTree) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const std::string command = "node '" OLVIK_CHROMIUM_BOXES_SCRIPT "' '" OLVIK_APP_DATA "/home/home.html'";
    std::string output;
    {
        // The pipe is closed at the end of this block by pclose(), which also waits for the script
        // to exit, so the output is complete before it is parsed.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
    }
    // Parsing without exceptions turns bad output into a discarded value, which is no array; the
    // assertion below then prints what the script really said.
    const nlohmann::json pages = nlohmann::json::parse(output, nullptr, false);
    ASSERT_TRUE(pages.is_array() && pages.size() == 1) << output;

    set_recents({design("home/Designs/First.olvik"), design("home/Designs/Second.olvik"),
                 design("home/Designs/Third.olvik")});
    cloud::Cloud listing;
    // `loaded` stays false, so the page shows its loading line as well as both rows, and the
    // status line can be measured along with them.
    listing.files = {remote("c1", "Poster"), remote("c2", "Card")};
    sign_in(listing);
    open_page({1440, 900});
    // What follows a text's width: the buttons' widths and the left edge of those after them.
    const std::set<std::string> text_wide = {"start-new", "start-open", "start-settings"};
    // Guards the loop below: with fewer boxes in the HTML the test would otherwise pass while
    // comparing less.
    ASSERT_EQ(pages[0].size(), 17u);
    for (const auto& [name, box] : pages[0].items()) {
        SCOPED_TRACE(name);
        QWidget* widget = find(name);
        ASSERT_NE(widget, nullptr);
        // The names in the HTML are the widgets' object names, and a box is an array of x, y,
        // width and height. One pixel of difference is allowed for rounding.
        const QRect ours = in_window(widget);
        const double x = box[0], y = box[1], width = box[2], height = box[3];
        EXPECT_NEAR(ours.y(), y, 1.0);
        EXPECT_NEAR(ours.height(), height, 1.0);
        // Button widths follow their labels, and text may measure differently in the two engines,
        // so Settings is checked by its right edge and New Design by its left. The button between
        // them is compared in height and vertical position alone.
        if (name == "start-settings") {
            EXPECT_NEAR(ours.x() + ours.width(), x + width, 1.0);
        } else if (name == "start-new") {
            EXPECT_NEAR(ours.x(), x, 1.0);
        } else if (!text_wide.contains(name)) {
            EXPECT_NEAR(ours.x(), x, 1.0);
            EXPECT_NEAR(ours.width(), width, 1.0);
        }
    }
}

// The `home` target of olvik-ui-script: its steps set the globals, its dump reads what the page shows.
TEST(StartPageScript, TheHomeTargetShowsItsGlobals) {
    // A plain TEST, because the page runs in a process of its own: the globals are set there by
    // the script's steps, and the fixture's would not reach it.
    application();
    QTemporaryDir folder;
    const std::string path = (folder.path() + "/Card.olvik").toStdString();
    std::ofstream(path) << "design";
    QProcess process;
    process.start(
        OLVIK_UI_SCRIPT,
        {"--target", "home", "--size", "1440x900", "--run",
         QString::fromStdString("home-recents " + path +
                                "; wait 300; dump home; home-cloud listed Poster; wait 300; dump home")});
    // Gives up after 30 seconds, so a script that hangs fails the test instead of blocking the
    // run.
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::vector<nlohmann::ordered_json> dumps;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const auto parsed = nlohmann::ordered_json::parse(line.toStdString());
        // The script prints one JSON object per line. Those whose "do" begins with "dump" are
        // kept, in order, so the first is the page with a recent file and the second the page with
        // the cloud listing added.
        if (parsed.value("do", "").rfind("dump", 0) == 0) dumps.push_back(parsed["result"]);
    }
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["rows"], nlohmann::ordered_json::array({"recent-0"}));
    // Places 0 to 4 are the title, the motto and the three buttons, and 5 is the "Recent" heading,
    // so the first row's title is at 6. In the second dump the cloud section comes first, and the
    // same places hold its heading and its first design.
    EXPECT_EQ(dumps[0]["texts"][6], "Card");
    EXPECT_EQ(dumps[1]["rows"], nlohmann::ordered_json::array({"cloud-0", "recent-0"}));
    EXPECT_EQ(dumps[1]["texts"][5], "Olvik Cloud");
    EXPECT_EQ(dumps[1]["texts"][6], "Poster");
}

}  // namespace
}  // namespace olvik::ui_test
