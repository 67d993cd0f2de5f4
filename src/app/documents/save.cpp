#include "app/documents/save.h"

#include <sys/stat.h>


#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

#include "app/account/mirror.h"
#include "app/async/oneshot.h"
#include "app/disk/paths.h"
#include "app/documents/list.h"
#include "app/documents/recent.h"
#include "app/keys/installed.h"
#include "app/kit/file_dialog.h"
#include "app/kit/window_root.h"
#include "app/onboarding/key_setup.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"

namespace olvik::documents {
namespace {

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Shows a notification in the save's window, or in the front window when it has none or it closed.
void notify(const SaveWindow& window, NoticeKind kind, std::string text) {
    if (window && window->alive()) return window->notify(kind, std::move(text));
    documents::notify(std::nullopt, kit::Notice{kind, std::move(text)});
}

// The completion in the editor, inside one update: images read from local files are kept, the design
// belongs to the target file with the key that sealed it, and it counts as saved at the snapshot's
// revision, so edits made while the file was written keep it changed. No change event: a completed
// save schedules no autosave.
void complete(Editor& editor, const std::string& target, SaveDone& done) {
    Editor::Update update(editor);
    for (auto& [source, bytes] : done.images) editor.images.sources.insert_or_assign(source, std::move(bytes));
    const std::string folder = file::parent(target);
    editor.images.folder = folder.empty() ? std::nullopt : std::optional<std::string>(folder);
    editor.path = std::filesystem::path(target);
    editor.name.reset();
    editor.saved_revision = done.revision;
    editor.key_slot.reset();
    editor.key_slot = std::move(done.key);
    editor.notify();
}

// The save job. Locks: the design's first, then the queue; the document lock's guard travels with the
// background write and comes back with its answer.
async::Task<SaveAnswer> write_document_job(EditorHandle editor, Destination destination, SaveWindow window, bool quiet,
                                           std::uint64_t reset_count) {
    const bool autosaving = std::holds_alternative<Destination::Autosave>(destination.target);
    // The design's save lock, then the queue's.
    const std::shared_ptr<async::AsyncMutex> document_mutex = editor->save_lock;
    async::AsyncMutex::Guard document_lock = co_await document_mutex->lock();
    const std::shared_ptr<async::AsyncMutex> queue_mutex = SaveQueue::get();
    async::AsyncMutex::Guard queue_lock = co_await queue_mutex->lock();
    // A design replaced meanwhile is not saved (an autosave says nothing).
    if (editor->reset_count != reset_count) {
        if (autosaving) co_return false;
        co_return design_core::err(std::string("the document was replaced before it could be saved"));
    }
    // The target: the path given, a new file in the folder given, or for an autosave the design's own file
    // or a new one in the designs folder; an autosave with nothing new to write ends here.
    std::string target;
    if (const auto* path = std::get_if<Destination::Path>(&destination.target)) {
        target = path->path;
    } else if (const auto* folder = std::get_if<Destination::Folder>(&destination.target)) {
        target = new_document_path(folder->folder, editor->title());
    } else {
        const bool may_run = autosave_enabled();
        if (!may_run || editor->document.version() == editor->saved_revision) co_return may_run;
        if (editor->path && file::is_olvik_path(editor->path->string())) {
            target = editor->path->string();
        } else {
            const std::string folder = default_folder();
            if (folder.empty()) co_return design_core::err(std::string("no folder for new designs could be found"));
            target = new_document_path(folder, editor->title());
        }
    }
    // The title from the file's name, or the design's.
    std::string title = file::display(file::stem(target));
    if (title.empty()) title = editor->title();
    // The key is reused while the keyring's generation is the one it was derived under.
    SaveWork work;
    {
        Editor::Update update(*editor);
        std::optional<keys::KeyCopy> passphrase = keys::current_key();
        const std::optional<std::uint64_t> generation =
            passphrase ? std::optional<std::uint64_t>(passphrase->generation) : std::nullopt;
        if (reuse_key(editor->key_slot, generation))
            work.reused = KeySlot{editor->key_slot->key.copy(), editor->key_slot->generation};
        work.snapshot = file::snapshot(*editor, title);
        work.passphrase = std::move(passphrase);
    }
    // The queue lock stays here; the document lock goes with the write.
    work.path = target;
    work.document_lock = std::move(document_lock);
    // NOTE: the job is a named local: GCC 12 destroys init-captures of a lambda made inside a co_await
    // expression twice.
    auto shared = std::make_shared<SaveWork>(std::move(work));
    auto writing = async::background([shared] { return save_in_background(std::move(*shared)); });
    Result<SaveDone> done = co_await writing;
    shared.reset();
    // A failed write says why.
    if (!done.ok()) co_return design_core::err(done.error());
    // The document lock goes before the queue lock.
    if (editor->reset_count == reset_count) {
        complete(*editor, target, done.value());
        Recents::add(target);
        tell_saved(target, window);
        if (!quiet) notify(window, NoticeKind::Success, "Saved " + file::file_name(target));
        done.value().document_lock = {};
        queue_lock = {};
        co_return true;
    }
    Recents::add(target);
    done.value().document_lock = {};
    queue_lock = {};
    if (autosaving) co_return false;
    co_return design_core::err(std::string("the previous document was saved, but the editor now contains a different document"));
}

// Runs the job to its end and sends its answer, whether or not anybody still waits.
async::Task<async::Done> run_job(EditorHandle editor, Destination destination, SaveWindow window, bool quiet,
                                 std::uint64_t reset_count, async::OneshotSender<SaveAnswer> answer) {
    auto job = write_document_job(std::move(editor), std::move(destination), std::move(window), quiet, reset_count);
    SaveAnswer answered = co_await std::move(job);
    std::move(answer).send(std::move(answered));
    co_return async::Done{};
}

// The window's root while the window is open; null once it has gone.
kit::WindowRoot* open_root(const SaveWindow& window) {
    if (!window || !window->alive()) return nullptr;
    return window->root();
}

// The key set-up dialog in its mode for saving, on the window: whether a key was stored, once; closed
// when the dialog went away without an answer. Nothing when the window has gone.
std::optional<async::OneshotReceiver<bool>> ask_for_key(const SaveWindow& window) {
    kit::WindowRoot* host = open_root(window);
    if (host == nullptr) return std::nullopt;
    return onboarding::KeySetup::open(onboarding::KeySetupMode::Save, *host);
}

// The platform's save dialog on the window, starting in `folder` with `name` suggested: the chosen path
// once; closed when it was cancelled or the window went with it.
async::OneshotReceiver<std::string> choose_save_path(kit::WindowRoot& root, const std::string& folder,
                                                     const std::string& name) {
    kit::FileRequest request;
    request.choice = kit::FileChoice::SaveFile;
    request.title = "Save As";
    request.filters = {kit::designs_filter()};
    request.folder = folder;
    request.name = name;
    request.object_name = "save-dialog";
    return kit::choose_file(&root, std::move(request));
}

// The platform prompt before a file the extension rule chose is replaced: true for "Replace".
async::OneshotReceiver<bool> confirm_replace(const SaveWindow& window, const std::string& path) {
    auto [sender, receiver] = async::oneshot<bool>();
    auto answer = std::make_shared<std::optional<async::OneshotSender<bool>>>(std::move(sender));
    window->prompt(PromptLevel::Warning,
                   "“" + file::file_name(path) + "” already exists. Do you want to replace it?",
                   "Replacing it overwrites the design saved there.",
                   {"Replace", "Cancel"}, [answer](std::optional<int> chosen) {
                       if (*answer) std::move(**answer).send(chosen == 0);
                       answer->reset();
                   });
    return std::move(receiver);
}

// The dialog route of a save: the path the person picks, with the extension rule and, when that rule
// names another file that exists, their consent to replace it; nothing when they declined.
async::Task<std::optional<std::string>> pick_path(SaveWindow window, std::string folder, std::string name) {
    kit::WindowRoot* root = open_root(window);
    if (root == nullptr) co_return std::nullopt;
    async::OneshotReceiver<std::string> choosing = choose_save_path(*root, folder, name);
    auto chosen = co_await choosing;
    if (!chosen.ok() || chosen.value().empty()) co_return std::nullopt;
    std::string path = olvik_path_for(chosen.value());
    // The dialog confirmed replacing the name it showed, not the one the rule made of it.
    if (path != chosen.value() && exists(path)) {
        if (!window->alive()) co_return std::nullopt;
        async::OneshotReceiver<bool> confirming = confirm_replace(window, path);
        auto replace = co_await confirming;
        if (!replace.ok() || !replace.value()) co_return std::nullopt;
    }
    co_return path;
}

// The folder that holds a path, when it has one.
std::optional<std::string> folder_of(const std::string& path) {
    std::string folder = file::parent(path);
    if (folder.empty()) return std::nullopt;
    return folder;
}

// The longest name a design file gets: the file systems' 255 bytes less the 3 that a download's
// temporary name (".download" for ".olvik") adds beside it.
constexpr std::size_t kLongestName = 252;

// `text` cut to at most `limit` bytes at a character boundary, without white space at its end.
std::string within_bytes(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    int32_t end = static_cast<int32_t>(limit);
    U8_SET_CP_START(bytes, 0, end);
    return trim_white_space(std::string_view(text).substr(0, static_cast<std::size_t>(end)));
}

// The save observers, in the order they were added; UI thread only.
std::vector<SaveObserver>& save_observers() {
    static std::vector<SaveObserver> observers;
    return observers;
}

}  // namespace

std::string trim_white_space(std::string_view text) {
    auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t at = start;
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        if (!u_isUWhiteSpace(c)) break;
        start = at;
    }
    int32_t end = length;
    while (end > start) {
        int32_t at = end;
        UChar32 c;
        U8_PREV(bytes, start, at, c);
        if (!u_isUWhiteSpace(c)) break;
        end = at;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string new_document_path(std::string_view folder, std::string_view title) {
    std::string cleaned(title);
    for (char& c : cleaned) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == ':' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '-';
    }
    cleaned = trim_white_space(cleaned);
    if (cleaned.empty()) cleaned = "Untitled";
    std::string prefix = folder.empty() ? "" : std::string(folder) + (folder.back() == '/' ? "" : "/");
    for (std::uint64_t n = 1;; ++n) {
        const std::string suffix = (n == 1 ? "" : " " + std::to_string(n)) + ".olvik";
        std::string candidate = prefix + within_bytes(cleaned, kLongestName - suffix.size()) + suffix;
        if (!exists(candidate)) return candidate;
    }
}

void observe_saves(SaveObserver observer) { save_observers().push_back(std::move(observer)); }

void tell_saved(const std::string& path, const SaveWindow& window) {
    for (const SaveObserver& observer : save_observers())
        if (observer.saved) observer.saved(path, window);
}

void tell_renamed(const std::string& old_path, const std::string& new_path) {
    for (const SaveObserver& observer : save_observers())
        if (observer.renamed) observer.renamed(old_path, new_path);
}

std::shared_ptr<async::AsyncMutex> SaveQueue::get() {
    auto& globals = Globals::of_app();
    if (const auto* queue = globals.get<SaveQueue>()) return queue->mutex;
    return globals.set(SaveQueue{}).mutex;
}

bool reuse_key(const std::optional<KeySlot>& slot, std::optional<std::uint64_t> keyring_generation) {
    if (!slot) return false;
    return slot->generation == 0 || (keyring_generation && *keyring_generation == slot->generation);
}

Result<SaveDone> save_in_background(SaveWork work) {
    std::optional<KeySlot> key = std::move(work.reused);
    if (!key) {
        if (!work.passphrase) {
            work.document_lock = {};
            return design_core::err(std::string("no key is set up"));
        }
        auto generated = design_file::FileKey::generate(work.passphrase->passphrase.text(), design_file::default_key_params);
        std::uint64_t generation = work.passphrase->generation;
        work.passphrase.reset();
        if (!generated.ok()) {
            work.document_lock = {};
            return design_core::err(generated.error().display());
        }
        key = KeySlot{std::move(generated.value()), generation};
    }
    work.passphrase.reset();
    auto written = file::write_olvik(work.snapshot, key->key, work.path);
    if (!written.ok()) {
        work.document_lock = {};
        return design_core::err(written.error());
    }
    return SaveDone{std::move(written.value()), work.snapshot.revision, std::move(*key), std::move(work.document_lock)};
}

async::Task<SaveAnswer> submit_save(EditorHandle editor, Destination destination, SaveWindow window, bool quiet) {
    // 1 to 3. The job runs on its own, answering once through a channel.
    const std::uint64_t reset_count = editor->reset_count;
    auto channel = async::oneshot<SaveAnswer>();
    run_job(std::move(editor), std::move(destination), std::move(window), quiet, reset_count, std::move(channel.first))
        .detach();
    // Its answer; a channel closed without one means the job stopped.
    auto answer = co_await channel.second;
    if (!answer.ok()) co_return design_core::err(std::string("save task stopped"));
    co_return std::move(answer.value());
}

async::Task<SaveAnswer> write_document_result(EditorHandle editor, std::string path, SaveWindow window, bool quiet) {
    auto saving = submit_save(std::move(editor), Destination{Destination::Path{std::move(path)}}, std::move(window), quiet);
    SaveAnswer answer = co_await std::move(saving);
    co_return answer;
}

async::Task<bool> write_document(EditorHandle editor, std::string path, SaveWindow window, bool quiet) {
    auto saving = write_document_result(std::move(editor), std::move(path), window, quiet);
    SaveAnswer answer = co_await std::move(saving);
    if (answer.ok()) co_return true;
    notify(window, NoticeKind::Error, "Could not save: " + answer.error());
    co_return false;
}

std::string default_folder() {
    if (!Settings::get().local_first) {
        if (std::optional<std::string> mirror = cloud::dir()) return *mirror;
    }
    return Settings::folder().string();
}

std::string olvik_path_for(std::string_view chosen) {
    std::string path(chosen);
    if (file::is_olvik_path(path)) return path;
    const std::string extension = file::extension(path);
    if (!extension.empty()) return path.substr(0, path.size() - extension.size()) + "olvik";
    // A name that ends in its dot ("poster.") has an empty extension: "olvik" takes its place.
    const std::string name = file::file_name(path);
    if (name.size() > 1 && name.back() == '.' && name.find_first_not_of('.') != std::string::npos)
        return path + "olvik";
    return path + ".olvik";
}

async::Task<bool> save(EditorHandle editor, SaveWindow window, bool save_as) {
    // A document key first: a person without one sets one up, or the save stops without a word.
    if (!keys::has_key()) {
        std::optional<async::OneshotReceiver<bool>> asking = ask_for_key(window);
        if (!asking) co_return false;
        auto stored = co_await *asking;
        if (!stored.ok() || !stored.value()) co_return false;
    }
    // Where the design could go.
    const std::string folder = default_folder();
    const std::optional<std::string> cloud_folder =
        cloud::is_cloud_path(folder) ? std::optional<std::string>(folder) : std::nullopt;
    std::optional<std::string> current;
    if (editor->path && file::is_olvik_path(editor->path->string())) current = editor->path->string();
    const std::string title = editor->title();
    // Save into the design's own file, or a new one in the cloud mirror, without a dialog.
    if (!save_as && current) {
        auto writing = write_document(editor, *current, window, false);
        const bool written = co_await std::move(writing);
        co_return written;
    }
    if (!save_as && cloud_folder) {
        auto saving = submit_save(editor, Destination{Destination::Folder{*cloud_folder}}, window, false);
        SaveAnswer answer = co_await std::move(saving);
        if (answer.ok()) co_return answer.value();
        notify(window, NoticeKind::Error, "Could not save: " + answer.error());
        co_return false;
    }
    // The dialog route.
    std::optional<std::string> start;
    if (current && !cloud::is_cloud_path(*current)) start = folder_of(*current);
    if (!start && editor->images.folder) start = editor->images.folder;
    if (!start) start = Settings::folder().string();
    auto picking = pick_path(window, *start, title + ".olvik");
    std::optional<std::string> path = co_await std::move(picking);
    if (!path) co_return false;
    auto writing = write_document(editor, *path, window, false);
    const bool written = co_await std::move(writing);
    co_return written;
}

void save_detached(EditorHandle editor, SaveWindow window, bool save_as) {
    save(std::move(editor), std::move(window), save_as).detach();
}

bool autosave_enabled() {
    return Documents::is_windowed() && Settings::get().autosave && keys::has_key();
}

async::Task<bool> autosave(EditorHandle editor, SaveWindow window) {
    auto saving = submit_save(std::move(editor), Destination{Destination::Autosave{}}, window, true);
    SaveAnswer answer = co_await std::move(saving);
    if (answer.ok()) co_return answer.value();
    notify(window, NoticeKind::Error, "Could not save: " + answer.error());
    co_return false;
}

AutosaveSlot::AutosaveSlot(std::function<bool()> enabled, std::function<void()> due, QObject* parent)
    : QObject(parent), enabled_(std::move(enabled)), due_(std::move(due)), clock_(async::shared_clock()) {}

AutosaveSlot::~AutosaveSlot() {
    clock_->cancel(timer_);
}

bool AutosaveSlot::pending() const {
    return clock_->pending(timer_);
}

std::unique_ptr<AutosaveSlot> AutosaveSlot::connect_to(const EditorHandle& editor, SaveWindow window, QObject* parent) {
    auto slot = std::make_unique<AutosaveSlot>(autosave_enabled, nullptr, parent);
    AutosaveSlot* self = slot.get();
    // The slot holds the editor weakly: the tab owns the editor, the slot only follows it.
    self->due_ = [self, weak = editor->weak(), window = std::move(window)] {
        EditorHandle editor = weak.lock();
        if (!editor) return;
        self->running_ = autosave(std::move(editor), window);
        self->running_.start();
    };
    self->subscription_ = editor->subscribe([self](EditorEvent event) {
        if (event == EditorEvent::Changed) self->changed();
    });
    return slot;
}

void AutosaveSlot::changed() {
    if (!enabled_()) return;
    clock_->cancel(timer_);
    clock_ = async::shared_clock();
    timer_ = clock_->after(delay, this, [this] {
        timer_ = 0;
        due_();
    });
}

}  // namespace olvik::documents
