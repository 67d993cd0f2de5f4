/*
 * Keeps the program's open windows and designs in one application global and carries out the
 * operations on it. Lookups start from `windows()`, which leaves closed windows out; `front()`,
 * `all()`, `by_id()` and `active()` build on its answer. Field changes go through `change_list`,
 * which also tells the observers. Tab changes, notices and the closing of a single window are
 * queued on the event loop and look the window up again when they run. `pending` bridges the time
 * between a new design's answer and its tab. `ListSide` hands the same operations to the code that
 * opens files.
 */
#include "app/documents/list.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "app/async/oneshot.h"
#include "app/documents/app_actions.h"
#include "app/documents/open.h"
#include "app/documents/window_bounds.h"
#include "app/keys/installed.h"
#include "app/kit/file_dialog.h"
#include "app/kit/prompt.h"
#include "app/onboarding/unlock.h"
#include "app/program/globals.h"

namespace olvik::documents {

namespace {

Documents* list() {
    return Globals::of_app().get_mut<Documents>();
}

// Changes the list in place and tells its observers.
template <typename Change>
void change_list(Change change) {
    Globals& globals = Globals::of_app();
    Documents* documents = globals.get_mut<Documents>();
    // Without an installed list the change is not run at all, so callers that need it to take
    // effect install a list first.
    if (documents == nullptr) return;
    change(*documents);
    globals.notify<Documents>();
}

// A step for the window, run once the current event has been handled, with the window's tabs; dropped
// when the window (or its content) has gone by then.
void update_window(WindowHandle window, QPointer<WindowTabs> tabs,
                   std::function<void(kit::WindowRoot&, WindowTabs&)> step) {
    kit::WindowRoot* root = root_of(window);
    if (root == nullptr) return;
    // The root is the timer's context object, so Qt drops the call when the root is destroyed
    // first. The tabs are checked apart from it, since they can go while the root still stands.
    QTimer::singleShot(0, root, [window, tabs, step = std::move(step)] {
        kit::WindowRoot* now = root_of(window);
        if (now == nullptr || tabs.isNull()) return;
        step(*now, *tabs);
    });
}

// Searches the open windows only: a forgotten window is not found even while it is still on the
// screen.
std::optional<WindowEntry> entry_of(WindowHandle window) {
    for (const WindowEntry& entry : Documents::windows()) {
        if (entry.window == window) return entry;
    }
    return std::nullopt;
}

std::optional<TabEntry> tab_in(const WindowEntry& entry, std::uint64_t id) {
    if (entry.tabs.isNull()) return std::nullopt;
    for (TabEntry& tab : entry.tabs->tab_entries()) {
        if (tab.id == id) return tab;
    }
    return std::nullopt;
}

// A tab without an editor gives nothing, just like an id the window does not show.
std::optional<OpenDoc> design_in(const WindowEntry& entry, std::uint64_t id) {
    const std::optional<TabEntry> tab = tab_in(entry, id);
    if (!tab || !tab->editor) return std::nullopt;
    return OpenDoc{entry.window, tab->editor, tab->id};
}

// The window manager's frame around a window's client area; none before the window is mapped or where
// no window manager draws one.
QMargins frame_extents(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // A frame starting at (100, 100) around a client area starting at (104, 130) gives a left
    // margin of 4 and a top margin of 30. `right()` and `bottom()` of a QRect lie one pixel inside
    // the true edge, which cancels out in the differences.
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Where a window that is about to open goes: the screen, the frame extents it is assumed to get, and the
// front window's frame when it cascades from one.
struct NewWindowPlace {
    QRect available;
    QMargins extents;
    std::optional<QRect> front_frame;
};

NewWindowPlace new_window_place() {
    NewWindowPlace place;
    // The primary screen is only the default; a front window with valid geometry puts the new one
    // on its own screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (std::optional<WindowEntry> front = Documents::front()) {
        if (kit::WindowRoot* root = root_of(front->window); root != nullptr && root->geometry().isValid()) {
            // The new window gets the same decorations from the same window manager.
            place.extents = frame_extents(*root);
            place.front_frame = root->frameGeometry();
            if (root->screen() != nullptr) screen = root->screen();
        }
    }
    if (screen != nullptr) place.available = screen->availableGeometry();
    return place;
}

QRect new_window_bounds(const NewWindowPlace& place) {
    return fit_new_window(place.available, place.extents, place.front_frame);
}

// The frame extents of a first window are known only once the window manager has framed it: then the
// window is placed again with them, once, so that its frame (not only its client area) fits and is
// centred.
class FramePlacer : public QObject {
public:
    FramePlacer(kit::WindowRoot* root, NewWindowPlace place) : QObject(root), root_(root), place_(place) {
        // The placer is a child of the root it watches, so it cannot outlive it.
        root->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // These events are only occasions to measure. While the extents are still all zero the
        // filter stays in place and tries again at the next one.
        if (watched == root_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                 event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint)) {
            const QMargins extents = frame_extents(*root_);
            if (!extents.isNull()) {
                // Removed before the window is placed again, or the move and resize this causes
                // would come back here.
                root_->removeEventFilter(this);
                if (extents != place_.extents) {
                    place_.extents = extents;
                    const QRect bounds = new_window_bounds(place_);
                    // Deferred, so the geometry does not change in the middle of the event being
                    // filtered. The lambda copies the root and the bounds because the placer may
                    // be deleted by then.
                    QTimer::singleShot(0, root_, [root = root_, bounds] { root->setGeometry(bounds); });
                }
                deleteLater();
            }
        }
        // The event is only observed; the window still handles it.
        return false;
    }

private:
    kit::WindowRoot* root_;
    NewWindowPlace place_;
};

}  // namespace

void Documents::install() {
    Globals::of_app().set(Documents{});
}

// The answer is a copy, so callers can go through it while the list itself changes.
std::vector<WindowEntry> Documents::windows() {
    std::vector<WindowEntry> open;
    if (const Documents* documents = list()) {
        for (const WindowEntry& entry : documents->registered) {
            if (root_of(entry.window) != nullptr && !entry.tabs.isNull()) open.push_back(entry);
        }
    }
    return open;
}

std::optional<WindowEntry> Documents::front() {
    const std::vector<WindowEntry> open = windows();
    if (open.empty()) return std::nullopt;
    // The front mark may be unset or name a window that has closed. With windows A, B and C made
    // in that order and the mark on a closed B, the answer is C.
    if (const Documents* documents = list(); documents != nullptr && documents->front_window) {
        for (const WindowEntry& entry : open) {
            if (entry.window == *documents->front_window) return entry;
        }
    }
    return open.back();
}

std::vector<OpenDoc> Documents::all() {
    std::vector<OpenDoc> docs;
    const Documents* documents = list();
    for (const WindowEntry& entry : windows()) {
        for (const TabEntry& tab : entry.tabs->tab_entries()) {
            if (tab.editor) docs.push_back(OpenDoc{entry.window, tab.editor, tab.id});
        }
        // `documents` is not null here: without a list `windows()` is empty and the loop is never
        // entered. The `tab_in` check keeps a design from being listed twice while its tab is
        // there but its pending entry is not yet erased.
        for (const OpenDoc& doc : documents->pending) {
            if (doc.window == entry.window && !tab_in(entry, doc.id)) docs.push_back(doc);
        }
    }
    return docs;
}

// Goes through `all()`, so a design still waiting for its tab is found, while the id of a Settings
// tab is not.
std::optional<OpenDoc> Documents::by_id(std::uint64_t id) {
    for (const OpenDoc& doc : all()) {
        if (doc.id == id) return doc;
    }
    return std::nullopt;
}

std::optional<OpenDoc> Documents::active() {
    const std::optional<WindowEntry> front = Documents::front();
    if (!front) return std::nullopt;
    // A design whose tab is about to be added is the front tab of its window.
    const std::vector<OpenDoc>& pending = list()->pending;
    // Searched from the back, so the newest waiting design wins: with 4 and 5 both pending in the
    // front window, the answer is 5.
    for (auto doc = pending.rbegin(); doc != pending.rend(); ++doc) {
        if (doc->window == front->window && !tab_in(*front, doc->id)) return *doc;
    }
    const std::optional<std::uint64_t> id = front->tabs->active();
    if (!id) return std::nullopt;
    return design_in(*front, *id);
}

void Documents::set_active(WindowHandle window) {
    change_list([&](Documents& documents) { documents.front_window = window; });
}

// Only the list changes; the window itself is not closed. Its pending designs stay in the field,
// but `all()` passes over them because it starts from the registered windows.
void Documents::forget(WindowHandle window) {
    change_list([&](Documents& documents) {
        std::erase_if(documents.registered, [&](const WindowEntry& entry) { return entry.window == window; });
        if (documents.front_window == window) documents.front_window.reset();
    });
}

bool Documents::is_windowed() {
    const Documents* documents = list();
    return documents != nullptr && documents->windowed;
}

void Documents::set_windowed(bool windowed) {
    // Needed first, since `change_list` would drop the flag when there is no list.
    if (list() == nullptr) install();
    change_list([&](Documents& documents) { documents.windowed = windowed; });
}

std::optional<WindowEntry> open_window() {
    if (list() == nullptr) Documents::install();
    // Measured before the new root is made and registered, so the front window here is still the
    // previous one.
    const NewWindowPlace place = new_window_place();
    const QRect bounds = new_window_bounds(place);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kApplicationId.data(), kApplicationId.size()));
    auto* root = new kit::WindowRoot;
    // Closing deletes the root instead of just hiding it, and the guarded pointers to it become
    // null.
    root->setAttribute(Qt::WA_DeleteOnClose);
    const WindowHandle window = kit::register_window(root);
    WindowTabs* view = make_window_content(root);
    root->set_content(view);
    // NOTE: the tabs are the root's content from here on; without them the window would be no window of
    // the list.
    if (root->content() != view) {
        std::fprintf(stderr, "open_window ran its build closure\n");
        std::abort();
    }
    root->setGeometry(bounds);
    // A cascading window already has extents measured from the front window; only one without such
    // a model must wait for its own frame.
    if (!place.front_frame) new FramePlacer(root, place);
    install_close_hook(root);
    root->show();
    root->raise();
    root->activateWindow();
    const WindowEntry entry{window, QPointer<WindowTabs>(view)};
    // Both fields change in one step, so observers are told once and see the new window already
    // marked as front.
    change_list([&](Documents& documents) {
        documents.registered.push_back(entry);
        documents.front_window = window;
    });
    return entry;
}

std::optional<OpenDoc> new_document() {
    std::optional<WindowEntry> target = Documents::front();
    if (!target) target = open_window();
    if (!target) return std::nullopt;
    EditorHandle editor = Editor::create();
    editor->window = root_of(target->window);
    // Read before the change starts, so that the clean-up below works from a finished answer and
    // does not go through the list while it is being altered.
    const std::vector<WindowEntry> open = Documents::windows();
    auto is_open = [&](WindowHandle window) {
        return std::any_of(open.begin(), open.end(),
                           [&](const WindowEntry& entry) { return entry.window == window; });
    };
    OpenDoc doc{target->window, std::move(editor), 0};
    change_list([&](Documents& documents) {
        // Incremented before use, so a fresh list hands out 1 first and 0 is never given to a
        // design.
        doc.id = ++documents.next_id;
        // The step that adds a tab is dropped when its window has gone, and that step is what
        // normally erases the entry. Leftovers of closed windows are therefore cleared here.
        std::erase_if(documents.pending, [&](const OpenDoc& waiting) { return !is_open(waiting.window); });
        documents.pending.push_back(doc);
    });
    // Queued only after the id is set, because the lambda takes its own copy of `doc`.
    update_window(target->window, target->tabs, [doc](kit::WindowRoot&, WindowTabs& view) {
        view.add_document(doc.id, doc.editor);
        // Erased after the tab is added: the other way round, the design would for a moment be
        // neither in a tab nor pending, and lookups would miss it.
        change_list([&](Documents& documents) {
            std::erase_if(documents.pending, [&](const OpenDoc& waiting) { return waiting.id == doc.id; });
        });
    });
    return doc;
}

void activate_doc(const OpenDoc& doc) {
    const std::optional<WindowEntry> entry = entry_of(doc.window);
    if (!entry) return;
    const std::uint64_t id = doc.id;
    // For a design fresh from `new_document`, the step that adds its tab was queued earlier, so
    // the tab exists when this one runs.
    update_window(entry->window, entry->tabs, [id](kit::WindowRoot& root, WindowTabs& view) {
        // Where the desktop decides which window is in front (Wayland), this is a request it may refuse.
        root.raise();
        root.activateWindow();
        view.activate(id);
    });
    // Set at once, so `front()` answers with this window before it is raised, and also when the
    // desktop refuses to raise it.
    Documents::set_active(doc.window);
}

void remove_tab(WindowHandle window, std::uint64_t id) {
    const std::optional<WindowEntry> entry = entry_of(window);
    if (!entry) return;
    update_window(entry->window, entry->tabs,
                  [id](kit::WindowRoot&, WindowTabs& view) { view.remove_tab(id); });
}

void notify(std::optional<WindowHandle> window, kit::Notice notice) {
    // The target is settled now: a notice without a window goes to the window in front at the time
    // of the call, even if another comes forward before it shows.
    std::optional<WindowHandle> target = window;
    if (!target) {
        if (std::optional<WindowEntry> front = Documents::front()) target = front->window;
    }
    if (!target) return;
    kit::WindowRoot* root = root_of(*target);
    if (root == nullptr) return;
    QTimer::singleShot(0, root, [handle = *target, notice = std::move(notice)] {
        if (kit::WindowRoot* now = root_of(handle)) kit::notify(now, notice);
    });
}

void close_window(WindowHandle window) {
    kit::WindowRoot* root = root_of(window);
    if (root == nullptr) return;
    QTimer::singleShot(0, root, [window] {
        kit::WindowRoot* now = root_of(window);
        if (now == nullptr) return;
        // Hiding and deleting send no close event, unlike `close()`. The entry stays registered,
        // and `windows()` leaves it out once the window has gone.
        now->hide();
        now->deleteLater();
    });
}

void open_settings() {
    std::optional<WindowEntry> target = Documents::front();
    if (!target) target = open_window();
    if (!target) return;
    std::uint64_t id = 0;
    // Drawn from the same counter as the designs, so the Settings tab cannot share an id with one
    // of them.
    change_list([&](Documents& documents) { id = ++documents.next_id; });
    update_window(target->window, target->tabs,
                  [id](kit::WindowRoot&, WindowTabs& view) { view.open_settings(id); });
}

async::Task<async::Done> steps_done() {
    auto [sender, receiver] = async::oneshot<async::Done>();
    // Queued after the steps, which are queued calls of the same event loop, so it runs after them.
    QTimer::singleShot(0, qApp,
                       [sender = std::make_shared<async::OneshotSender<async::Done>>(std::move(sender))] {
                           // The lambda is const, but the sender behind the shared pointer is not,
                           // so it can be moved from here.
                           std::move(*sender).send(async::Done{});
                       });
    auto ran = co_await receiver;
    (void)ran;
    co_return async::Done{};
}

std::optional<OpenDoc> open_doc_for(std::string_view path) {
    for (OpenDoc& doc : Documents::all()) {
        // A design without a file never matches. When two open designs match, the first in window
        // order is the answer.
        if (doc.editor->path && same_document_file(doc.editor->path->string(), path)) return doc;
    }
    return std::nullopt;
}

std::optional<OpenDoc> reuse_or_new(const std::optional<OpenDoc>& candidate) {
    // A given candidate must hold an editor.
    if (candidate && untouched(*candidate->editor)) return candidate;
    return new_document();
}

void Documents::close_all() {
    // Every window the list made, forgotten ones too.
    for (const QPointer<kit::WindowRoot>& root : kit::registered_roots()) delete root.data();
    // The tab counter and the windowed flag are kept: if the last id was 7, the next design gets
    // 8.
    change_list([](Documents& documents) {
        documents.registered.clear();
        documents.front_window.reset();
        documents.pending.clear();
    });
}

namespace {

DocTab tab_of(const OpenDoc& doc) {
    return DocTab{doc.id, doc.editor, window_side(doc.window)};
}

// Holds no state of its own; each call asks the list anew, so separate instances give the same
// answers.
class ListSide final : public DocumentsSide {
  public:
    std::optional<DocTab> open_doc_for(std::string_view path) override {
        // Qualified, because the plain name would find this member function instead of the one in
        // the namespace.
        return tab(documents::open_doc_for(path));
    }
    std::optional<DocTab> active() override { return tab(Documents::active()); }
    std::optional<DocTab> new_document() override { return tab(documents::new_document()); }
    void activate(const DocTab& tab) override {
        // The design is looked up again by its id, so a tab closed in the meantime is passed over.
        if (auto doc = Documents::by_id(tab.id)) activate_doc(*doc);
    }
    void notify(const DocTab* in, NoticeKind kind, std::string text) override {
        // A tab that names a window keeps its notice there: when that window has gone, the notice
        // is dropped and not moved to the front window. Without a tab, or with one that has no
        // window, the front window shows it.
        if (in != nullptr && in->window) {
            if (in->window->alive()) in->window->notify(kind, std::move(text));
            return;
        }
        documents::notify(std::nullopt, kit::Notice{kind, std::move(text)});
    }
    std::optional<async::OneshotReceiver<UnlockAnswer>> ask_unlock(
        const DocTab* host, std::string name,
        std::shared_ptr<const std::vector<std::uint8_t>> sealed) override {
        // A given host decides alone: if its design has gone, nothing is asked, even when other
        // windows are open. Only without a host does the question go to the front window, or to a
        // new one when none is open.
        std::optional<WindowHandle> window;
        if (host != nullptr) {
            if (std::optional<OpenDoc> doc = Documents::by_id(host->id)) window = doc->window;
        } else if (std::optional<WindowEntry> front = Documents::front()) {
            window = front->window;
        } else if (std::optional<WindowEntry> opened = open_window()) {
            window = opened->window;
        }
        kit::WindowRoot* root = window ? root_of(*window) : nullptr;
        if (root == nullptr) return std::nullopt;
        return onboarding::Unlock::ask(std::move(name), std::move(sealed), *root, keys::installed_keyring());
    }
    async::OneshotReceiver<std::vector<std::string>> choose_files() override {
        const std::optional<WindowEntry> front = Documents::front();
        kit::FileRequest request;
        request.choice = kit::FileChoice::OpenFiles;
        request.title = "Open";
        request.accept = "Open";
        request.filters = {kit::designs_filter(), kit::pages_filter()};
        // With no window open the dialog gets no parent; unlike the unlock question, this opens no
        // window for it.
        return kit::choose_files(front ? root_of(front->window) : nullptr, std::move(request));
    }

  private:
    static std::optional<DocTab> tab(const std::optional<OpenDoc>& doc) {
        if (!doc) return std::nullopt;
        return tab_of(*doc);
    }
};

}  // namespace

std::shared_ptr<WindowSide> window_side(std::optional<WindowHandle> window) {
    if (!window) return nullptr;
    return window_side(root_of(*window));
}

std::shared_ptr<WindowSide> window_side(kit::WindowRoot* root) {
    // The list is searched when the question is put, not when the side is made, so the answer
    // follows files opened or closed in between.
    return kit::window_side_of(root, [](std::string_view path) { return open_doc_for(path).has_value(); });
}

std::shared_ptr<DocumentsSide> documents_side() {
    return std::make_shared<ListSide>();
}

}  // namespace olvik::documents
