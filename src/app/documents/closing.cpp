#include "app/documents/closing.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/account/mirror.h"
#include "app/async/executor.h"
#include "app/async/mutex.h"
#include "app/async/oneshot.h"
#include "app/async/timer.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/documents/open.h"
#include "app/documents/recent.h"
#include "app/documents/save.h"
#include "app/kit/window_root.h"

namespace olvik::documents {

std::atomic<bool> QUIT_ASKING{false};

namespace {

// ---- The documents list as closing reaches it ----

bool changed(const Editor& editor) { return editor.document.version() != editor.saved_revision; }

// The designs of one window, or of all windows, in the list's order.
std::vector<OpenDoc> docs_of(std::optional<WindowHandle> window) {
    std::vector<OpenDoc> docs;
    for (OpenDoc& doc : Documents::all()) {
        if (!window || doc.window == *window) docs.push_back(std::move(doc));
    }
    return docs;
}

std::vector<OpenDoc> changed_of(std::optional<WindowHandle> window) {
    std::vector<OpenDoc> docs = docs_of(window);
    std::erase_if(docs, [](const OpenDoc& doc) { return !changed(*doc.editor); });
    return docs;
}

// Takes the window out of the list (the caller or `documents::close_window` closes it) and ends the
// program when it was the last one: Linux sends no event that would open a window again.
void forget(WindowHandle window) {
    const std::vector<WindowEntry> open = Documents::windows();
    const bool listed = std::any_of(open.begin(), open.end(), [&](const WindowEntry& entry) { return entry.window == window; });
    Documents::forget(window);
    if (listed && Documents::windows().empty()) exit_program(0);
}

std::function<void(int)>& program_exit() {
    static std::function<void(int)> exit;
    return exit;
}

// ---- The question ----

enum class Verdict { Close, Discarded, Keep };

async::Task<Verdict> ask(OpenDoc doc) {
    const EditorHandle editor = doc.editor;
    const std::shared_ptr<WindowSide> side = window_side(doc.window);
    // NOTE: every awaited task and job is a named local, and no co_await stands inside && or ||: GCC 12
    // destroys some temporaries of a co_await expression twice and mis-builds one inside a condition.
    async::Task<bool> autosaving = autosave(editor, side);
    const bool autosaved = co_await std::move(autosaving);
    if (autosaved) co_return changed(*editor) ? Verdict::Keep : Verdict::Close;
    const std::string title = editor->title();
    activate_doc(doc);
    // The activation is a step posted to the window; the question opens once it has run (the window's
    // posted steps run in order, where a timer of no delay may fire first on a loaded machine), so that
    // the question finds its tab in front and the tab taking the focus does not take it from the question.
    if (kit::WindowRoot* root = root_of(doc.window)) {
        auto [turned, turn] = async::oneshot<bool>();
        auto held = std::make_shared<std::optional<async::OneshotSender<bool>>>(std::move(turned));
        QTimer::singleShot(0, root, [held] {
            if (*held) std::move(**held).send(true);
            held->reset();
        });
        co_await turn;
    }
    if (root_of(doc.window) == nullptr || side == nullptr || !side->alive()) co_return Verdict::Close;
    auto [sender, receiver] = async::oneshot<std::optional<int>>();
    auto slot = std::make_shared<std::optional<async::OneshotSender<std::optional<int>>>>(std::move(sender));
    side->prompt(PromptLevel::Warning, discard_question(title), kDiscardDetail,
                 {kSaveAnswer, kDontSaveAnswer, kCancelAnswer}, [slot](std::optional<int> index) {
                     if (*slot) std::move(**slot).send(index);
                     slot->reset();
                 });
    const auto reply = co_await receiver;
    const std::optional<int> answer = reply.ok() ? reply.value() : std::nullopt;
    if (answer == 0) {
        async::Task<bool> saving = save(editor, side, false);
        const bool saved = co_await std::move(saving);
        if (!saved) co_return Verdict::Keep;
        co_return changed(*editor) ? Verdict::Keep : Verdict::Close;
    }
    if (answer == 1) co_return Verdict::Discarded;
    co_return Verdict::Keep;
}

// Asks about `docs` in order, then about every design `collect` finds changed afterwards, until none is
// left to ask about. A design is asked about while it is changed and was not answered "Don't Save" at
// its present revision. True when every answer lets the designs go; the final check and the caller's
// close run in one stretch of the UI thread, so no edit comes between them.
async::Task<bool> ask_until_settled(std::vector<OpenDoc> docs, std::function<std::vector<OpenDoc>()> collect) {
    // The revision each design was discarded at; the handle keeps the editor (and so its address).
    std::unordered_map<const Editor*, std::pair<EditorHandle, std::uint64_t>> discarded;
    auto to_ask = [&](const OpenDoc& doc) {
        if (!changed(*doc.editor)) return false;
        auto found = discarded.find(doc.editor.get());
        return found == discarded.end() || found->second.second != doc.editor->document.version();
    };
    while (true) {
        for (const OpenDoc& doc : docs) {
            if (!to_ask(doc)) continue;
            async::Task<Verdict> asking = ask(doc);
            const Verdict verdict = co_await std::move(asking);
            if (verdict == Verdict::Keep) co_return false;
            if (verdict == Verdict::Discarded) {
                discarded[doc.editor.get()] = {doc.editor, doc.editor->document.version()};
            }
        }
        docs = collect();
        std::erase_if(docs, [&](const OpenDoc& doc) { return !to_ask(doc); });
        if (docs.empty()) co_return true;
    }
}

// ---- The closing runs ----

async::Task<async::Done> close_tab_run(OpenDoc doc, WindowHandle window) {
    async::Task<bool> asking = confirm_discard_or_save(doc);
    const bool may_close = co_await std::move(asking);
    if (may_close) remove_tab(window, doc.id);
    co_return async::Done{};
}

async::Task<async::Done> close_others_run(std::vector<OpenDoc> docs, WindowHandle window) {
    for (const OpenDoc& doc : docs) {
        if (changed(*doc.editor)) {
            async::Task<bool> asking = confirm_discard_or_save(doc);
            const bool may_close = co_await std::move(asking);
            if (!may_close) break;
        }
        remove_tab(window, doc.id);
    }
    co_return async::Done{};
}

async::Task<async::Done> window_close_run(std::vector<OpenDoc> docs, WindowHandle window) {
    async::Task<bool> asking = ask_until_settled(std::move(docs), [window] { return changed_of(window); });
    const bool settled = co_await std::move(asking);
    if (!settled) co_return async::Done{};
    // A window that has gone meanwhile is ignored.
    if (root_of(window) != nullptr) {
        close_window(window);
        forget(window);
    }
    co_return async::Done{};
}

async::Task<async::Done> quit_run(std::vector<OpenDoc> docs) {
    async::Task<bool> asking = ask_until_settled(std::move(docs), [] { return changed_of(std::nullopt); });
    const bool settled = co_await std::move(asking);
    if (!settled) {
        QUIT_ASKING = false;
        co_return async::Done{};
    }
    exit_program(0);
    co_return async::Done{};
}

// ---- Renaming ----

// Renames `from` to `to`, never replacing another file: the kernel refuses an existing target in the
// same step; the same file under two names keeps the plain rename.
std::optional<std::string> move_file(const std::string& from, const std::string& to) {
    struct stat old_info {};
    struct stat new_info {};
    const bool same = ::stat(from.c_str(), &old_info) == 0 && ::stat(to.c_str(), &new_info) == 0 &&
                      old_info.st_dev == new_info.st_dev && old_info.st_ino == new_info.st_ino;
    const std::string exists = file::file_name(to) + " already exists";
    if (!same) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
        if (errno == EEXIST) return exists;
        if (errno != EINVAL && errno != ENOSYS) return file::os_error(errno);
        // A file system without the flag: check, then rename.
        struct stat target {};
        if (::lstat(to.c_str(), &target) == 0) return exists;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return file::os_error(errno);
    return std::nullopt;
}

// The design open on `from` (if any), the recent list: they follow the file to `to`.
void follow_move(const EditorHandle& editor, const std::string& from, const std::string& to) {
    if (editor && editor->path && same_document_file(editor->path->string(), from)) {
        Editor::Update update(*editor);
        editor->path = to;
        editor->notify();
    }
    Recents::remove(from);
    Recents::add(to);
}

async::Task<async::Done> rename_run(EditorHandle editor, std::string title, WindowHandle window) {
    const std::shared_ptr<async::AsyncMutex> lock = editor->save_lock;
    async::AsyncMutex::Lock locking = lock->lock();
    async::AsyncMutex::Guard held = co_await locking;
    if (!editor->path) co_return async::Done{};
    const std::string from = editor->path->string();
    const std::filesystem::path folder = editor->path->parent_path();
    const std::string to = (folder / (title + ".olvik")).string();
    if (std::filesystem::path(from) == std::filesystem::path(to)) co_return async::Done{};
    auto job = async::background([from, to] { return move_file(from, to); });
    const std::optional<std::string> failure = co_await job;
    if (failure) {
        notify(window, kit::Notice{NoticeKind::Error, "Could not rename: " + *failure});
        co_return async::Done{};
    }
    follow_move(editor, from, to);
    tell_renamed(from, to);
    co_return async::Done{};
}

// ---- Showing a file ----

void open_folder(const QString& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file::parent(file.toStdString()))));
}

}  // namespace

std::string discard_question(std::string_view title) {
    return "Do you want to save the changes you made to \u201C" + std::string(title) + "\u201D?";
}


async::Task<bool> confirm_discard_or_save(OpenDoc doc) {
    async::Task<Verdict> asking = ask(std::move(doc));
    const Verdict verdict = co_await std::move(asking);
    co_return verdict != Verdict::Keep;
}

void close_tab(WindowHandle window, std::uint64_t id) {
    std::optional<OpenDoc> doc = Documents::by_id(id);
    if (doc && changed(*doc->editor)) {
        close_tab_run(std::move(*doc), window).detach();
        return;
    }
    remove_tab(window, id);
}

void close_other_tabs(WindowHandle window, std::uint64_t keep) {
    std::vector<OpenDoc> docs = docs_of(window);
    std::erase_if(docs, [keep](const OpenDoc& doc) { return doc.id == keep; });
    for (const WindowEntry& entry : Documents::windows()) {
        if (entry.window != window || entry.tabs.isNull()) continue;
        for (const TabEntry& tab : entry.tabs->tab_entries()) {
            if (!tab.editor && tab.id != keep) remove_tab(window, tab.id);
        }
    }
    close_others_run(std::move(docs), window).detach();
}

bool request_window_close(WindowHandle window) {
    std::vector<OpenDoc> docs = changed_of(window);
    if (docs.empty()) {
        forget(window);
        return true;
    }
    window_close_run(std::move(docs), window).detach();
    return false;
}

void quit() {
    if (QUIT_ASKING.exchange(true)) return;
    quit_run(changed_of(std::nullopt)).detach();
}

std::string rename_title(std::string_view typed) {
    std::string title = trim_white_space(typed);
    for (char& c : title) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == ':' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '-';
    }
    return title;
}

void rename(WindowHandle window, std::uint64_t id, std::string_view typed) {
    std::optional<OpenDoc> doc = Documents::by_id(id);
    if (!doc) return;
    const std::string title = rename_title(typed);
    if (title.empty() || title == doc->editor->title()) return;
    if (!doc->editor->path) {
        Editor::Update update(*doc->editor);
        doc->editor->name = title;
        doc->editor->notify();
        return;
    }
    rename_run(doc->editor, title, window).detach();
}

async::Task<std::optional<std::string>> move_design_file(std::shared_ptr<DocumentsSide> documents, std::string from,
                                                         std::string to) {
    const std::optional<DocTab> tab = documents ? documents->open_doc_for(from) : std::nullopt;
    const EditorHandle editor = tab ? tab->editor : nullptr;
    async::AsyncMutex::Guard held;
    if (editor) held = co_await editor->save_lock->lock();
    auto job = async::background([from, to] { return move_file(from, to); });
    std::optional<std::string> failure = co_await job;
    if (failure) co_return failure;
    follow_move(editor, from, to);
    co_return std::nullopt;
}

void reveal(WindowHandle, std::uint64_t id) {
    std::optional<OpenDoc> doc = Documents::by_id(id);
    if (!doc || !doc->editor->path) return;
    const QString file = QString::fromStdString(std::filesystem::absolute(*doc->editor->path).string());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return open_folder(file);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [file](QDBusPendingCallWatcher* done) {
        if (done->isError()) open_folder(file);
        done->deleteLater();
    });
}

void set_program_exit(std::function<void(int)> exit) { program_exit() = std::move(exit); }

void exit_program(int status) {
    if (program_exit()) return program_exit()(status);
    QCoreApplication::exit(status);
}

void end_window(WindowHandle window) {
    close_window(window);
    forget(window);
}

}  // namespace olvik::documents
