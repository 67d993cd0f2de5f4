/*
 * Keeps the application's open windows in one list and answers questions about the documents in
 * their tabs. The list lives in an application global that list() creates on first use, and it
 * owns the windows. Lookups walk the windows and their shells afresh and return OpenDoc values,
 * whose window pointer turns null when the window dies. Two adapters at the end, ListWindow and
 * ListSide, pass the same functions to the documents code through its interfaces. The front
 * pointer must name a window in the list or be null, so opening, closing and activating each
 * update it.
 */
#include "app/workspace/documents.h"

#include <algorithm>

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include "app/documents/app_actions.h"
#include "app/documents/open.h"
#include "app/file/paths.h"
#include "app/kit/globals.h"
#include "app/keys/installed.h"
#include "app/kit/prompt.h"
#include "app/onboarding/unlock.h"

namespace olvik::workspace {

namespace {

// The list itself: the windows in opening order, the front one, and the next tab id.
struct List {
    std::vector<std::unique_ptr<Window>> windows;
    Window* front = nullptr;
    std::uint64_t next_id = 1;
    bool windowed = false;
};

// The application global that holds the list; copies share it.
struct DocumentsGlobal {
    std::shared_ptr<List> list = std::make_shared<List>();
};

// Installs the global on first use. The reference outlives the call because the global's shared
// pointer holds the list.
List& list() {
    Globals& globals = Globals::of_app();
    if (const DocumentsGlobal* installed = globals.get<DocumentsGlobal>()) return *installed->list;
    return *globals.set(DocumentsGlobal{}).list;
}

// Yields nothing for an unknown id and for a tab that is not a document, so callers need no check
// of the kind.
std::optional<OpenDoc> doc_in(Window* window, std::uint64_t id) {
    const shell::Tab* tab = window->shell().tab(id);
    if (tab == nullptr || tab->kind != shell::TabKind::Document) return std::nullopt;
    return OpenDoc{window, &window->shell(), tab->editor, tab->id};
}

}  // namespace

Window::Window() : shell_(new shell::Shell(this)) { set_content(shell_); }

std::vector<OpenDoc> Documents::all() {
    std::vector<OpenDoc> docs;
    for (const auto& window : list().windows) {
        for (const shell::Tab& tab : window->shell().tabs()) {
            if (tab.kind == shell::TabKind::Document) docs.push_back(OpenDoc{window.get(), &window->shell(), tab.editor, tab.id});
        }
    }
    return docs;
}

std::optional<OpenDoc> Documents::by_id(std::uint64_t id) {
    for (const auto& window : list().windows) {
        // Ids come from one counter for the whole list, not one per window, so the first hit
        // settles the search.
        if (auto doc = doc_in(window.get(), id)) return doc;
    }
    return std::nullopt;
}

std::optional<OpenDoc> Documents::active() {
    Window* window = list().front;
    if (window == nullptr) return std::nullopt;
    const std::optional<std::uint64_t> id = window->shell().active();
    if (!id) return std::nullopt;
    // The active tab may be of another kind; doc_in then returns nothing.
    return doc_in(window, *id);
}

Window* Documents::open_window() {
    List& documents = list();
    auto window = std::make_unique<Window>();
    // FIXME: a window opened while another is in front should open beside it, at its size.
    window->resize(1440, 900);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect bounds(QPoint(), window->size());
        // On an available area of 1920 × 1040 at the origin the centre is (959, 519), which puts
        // the top left corner at (240, 70).
        bounds.moveCenter(screen->availableGeometry().center());
        window->move(bounds.topLeft());
    }
    // Installed before the window shows, so a person cannot close it ahead of the hook.
    documents::install_close_hook(window.get());
    window->show();
    documents.windows.push_back(std::move(window));
    // The local pointer is empty after the move, so the address is read back from the list.
    documents.front = documents.windows.back().get();
    return documents.front;
}

Window* Documents::front() { return list().front; }

void Documents::set_active(const QWidget* window) {
    List& documents = list();
    // Comparing addresses finds the Window behind a plain QWidget pointer without a cast.
    for (const auto& open : documents.windows) {
        if (open.get() == window) documents.front = open.get();
    }
}

std::uint64_t Documents::take_id() { return list().next_id++; }

const std::vector<std::unique_ptr<Window>>& Documents::windows() { return list().windows; }

void Documents::close_window(Window* window) {
    List& documents = list();
    std::erase_if(documents.windows, [&](const std::unique_ptr<Window>& open) { return open.get() == window; });
    // With windows A, B and C and B in front, closing B brings C to the front, while closing A
    // leaves B there.
    if (documents.front == window) documents.front = documents.windows.empty() ? nullptr : documents.windows.back().get();
}

void Documents::close_all() {
    List& documents = list();
    // Cleared first, so code that runs while the windows are destroyed finds no front window
    // instead of a dying one.
    documents.front = nullptr;
    documents.windows.clear();
}

bool Documents::windowed() {
    // Reads the global directly: asking must not create the list, and without one the answer is
    // false.
    const DocumentsGlobal* installed = Globals::of_app().get<DocumentsGlobal>();
    return installed != nullptr && installed->list->windowed;
}

void Documents::set_windowed(bool windowed) { list().windowed = windowed; }

namespace {

// A window of the list as the documents code sees it.
class ListWindow final : public WindowSide {
  public:
    explicit ListWindow(Window* window) : window_(window) {}
    bool alive() const override { return !window_.isNull(); }
    void notify(NoticeKind kind, std::string text) override {
        if (window_) window_->push_notice(kind, std::move(text));
    }
    void prompt(PromptLevel level, std::string message, std::string detail, std::vector<std::string> answers,
                std::function<void(std::optional<int>)> answered) override {
        kit::prompt(window_.data(), level, std::move(message), std::move(detail), std::move(answers), std::move(answered));
    }
    // Looks through the whole list, not just this window.
    bool is_open(std::string_view path) const override { return open_doc_for(path).has_value(); }
    void redraw_all() override {}
    kit::WindowRoot* root() const override { return window_.data(); }

  private:
    // Becomes null when the window is destroyed, so this object may outlive it; alive() reports
    // that and notify() then drops the text.
    QPointer<Window> window_;
};

}  // namespace

std::shared_ptr<WindowSide> window_side(Window* window) {
    if (window == nullptr) return nullptr;
    return std::make_shared<ListWindow>(window);
}

void activate_doc(const OpenDoc& doc) {
    if (!doc.window) return;
    // Set even when the window is hidden, so Documents::active() agrees with the tab selected
    // next.
    list().front = doc.window.data();
    doc.window->shell().activate(doc.id);
    if (doc.window->isVisible()) {
        doc.window->raise();
        doc.window->activateWindow();
    }
}

std::optional<OpenDoc> new_document() {
    List& documents = list();
    // open_window() also sets the front, so later calls reuse the new window.
    Window* window = documents.front != nullptr ? documents.front : Documents::open_window();
    EditorHandle editor = Editor::create();
    editor->window = window;
    const std::uint64_t id = documents.next_id++;
    // The tab gets the editor before the return statement moves the local handle away.
    window->shell().add_document(id, editor);
    return OpenDoc{window, &window->shell(), std::move(editor), id};
}

std::optional<OpenDoc> open_doc_for(std::string_view path) {
    for (OpenDoc& doc : Documents::all()) {
        // A document without a path never matches. With several matches the one in the earliest
        // opened window wins.
        if (doc.editor->path && documents::same_document_file(doc.editor->path->string(), path)) return doc;
    }
    return std::nullopt;
}

namespace {

DocTab tab_of(const OpenDoc& doc) { return DocTab{doc.id, doc.editor, window_side(doc.window.data())}; }

// Holds no state: tabs are looked up by id at each call, so activating a tab closed meanwhile does
// nothing.
class ListSide final : public DocumentsSide {
  public:
    std::optional<DocTab> open_doc_for(std::string_view path) override { return tab(workspace::open_doc_for(path)); }
    std::optional<DocTab> active() override { return tab(Documents::active()); }
    std::optional<DocTab> new_document() override { return tab(workspace::new_document()); }
    void activate(const DocTab& tab) override {
        if (auto doc = Documents::by_id(tab.id)) activate_doc(*doc);
    }
    void notify(const DocTab* in, NoticeKind kind, std::string text) override {
        // A notice for a tab stays with that tab's window. If the window is gone the notice is
        // dropped, not sent to the front one.
        std::shared_ptr<WindowSide> window = in ? in->window : window_side(Documents::front());
        if (window && window->alive()) window->notify(kind, std::move(text));
    }
    std::optional<async::OneshotReceiver<UnlockAnswer>> ask_unlock(
        const DocTab& host, std::string name, std::shared_ptr<const std::vector<std::uint8_t>> sealed) override {
        std::optional<OpenDoc> doc = Documents::by_id(host.id);
        // Nothing is asked when the host tab has closed since the caller got it.
        if (!doc || !doc->window) return std::nullopt;
        return onboarding::Unlock::ask(std::move(name), std::move(sealed), *doc->window, keys::installed_keyring());
    }
    async::OneshotReceiver<std::vector<std::string>> choose_files() override {
        auto [sender, receiver] = async::oneshot<std::vector<std::string>>();
        auto* dialog = new QFileDialog(Documents::front());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
        // Both slots below share the one sender; whichever uses it first empties the optional for
        // the other.
        auto answer = std::make_shared<std::optional<async::OneshotSender<std::vector<std::string>>>>(std::move(sender));
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [answer](const QStringList& files) {
            std::vector<std::string> paths;
            for (const QString& file : files) paths.push_back(file.toStdString());
            if (*answer) std::move(**answer).send(std::move(paths));
            answer->reset();
        });
        // A cancelled dialog gives no files, so the sender is dropped unsent here. After a
        // selection it is already gone and the reset changes nothing.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [answer](int) { answer->reset(); });
        dialog->open();
        // A structured binding is not moved implicitly on return, so the move is written out.
        return std::move(receiver);
    }

  private:
    static std::optional<DocTab> tab(const std::optional<OpenDoc>& doc) {
        if (!doc) return std::nullopt;
        return tab_of(*doc);
    }
};

}  // namespace

std::shared_ptr<DocumentsSide> documents_side() { return std::make_shared<ListSide>(); }

}  // namespace olvik::workspace
