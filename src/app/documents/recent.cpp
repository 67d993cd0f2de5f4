// GIO's headers name struct members `signals`, which Qt defines as a keyword: they come first.
#include <gio/gio.h>

#include "app/documents/recent.h"

#include <sys/stat.h>

#include <QStandardPaths>

#include <chrono>
#include <thread>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/async/executor.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/kit/window_side.h"
#include "app/program/globals.h"

namespace olvik {
namespace {

// Keeps the list of recent designs in memory and on disk, words a file's age, and moves a listed
// file to the trash after asking. Adding or removing a path builds a new list from the global's
// and hands it to one change step, which numbers it and queues a background write. Writes and
// flush share a mutex and the last number written. The global must be installed first: until then
// adding and removing do nothing and the list is empty. The predicate for cloud paths, unset at
// first, keeps those paths out.
std::function<bool(std::string_view)>& cloud_predicate() {
    static std::function<bool(std::string_view)> predicate;
    return predicate;
}

bool valid_utf8(std::string_view text) { return file::display(text) == text; }

void write_task(std::string target, std::vector<std::string> paths, std::shared_ptr<Recents::LastWritten> last,
                std::uint64_t sequence) {
    // Held through the whole write, so writes run one at a time and flush, which takes the same
    // mutex, cannot see the new generation before the file operation has ended.
    std::lock_guard lock(last->mutex);
    // Background writes may start out of order: if 5 ran first, 4 finds 5 > 4 and leaves the newer
    // list on disk.
    if (last->generation > sequence) return;
    last->generation = sequence;
    std::error_code ignored;
    std::filesystem::create_directories(file::parent(target), ignored);
    std::string text = Recents::to_json(paths);
    (void)file::write_atomic(target, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

// The first test is needed because calling an empty std::function throws.
bool is_cloud_path(std::string_view path) { return cloud_predicate() && cloud_predicate()(path); }

void set_cloud_paths(std::function<bool(std::string_view)> predicate) { cloud_predicate() = std::move(predicate); }

std::string Recents::to_json(const std::vector<std::string>& paths) {
    // Made an array explicitly, so that an empty list is written as [] and not as null, which load
    // would not take for a list.
    nlohmann::json list = nlohmann::json::array();
    // dump throws on a string that is not valid UTF-8, so one such path would otherwise stop the
    // whole list from being written.
    for (const auto& path : paths)
        if (valid_utf8(path)) list.push_back(path);
    return list.dump(2);
}

Recents Recents::load(std::optional<std::string> file) {
    Recents recents;
    // Set before anything can fail: a missing or unreadable file gives an empty list that later
    // changes can still write.
    recents.file = std::move(file);
    if (!recents.file) return recents;
    auto bytes = file::read_bounded(*recents.file, file::media_limit);
    if (!bytes.ok()) return recents;
    // With exceptions off, malformed text gives a discarded value, which the is_array test below
    // turns away.
    auto parsed = nlohmann::json::parse(bytes.value().begin(), bytes.value().end(), nullptr, false);
    if (!parsed.is_array()) return recents;
    // Collected apart from the result, so an entry that is not a string gives an empty list, not
    // the part read before it.
    std::vector<std::string> paths;
    for (const auto& item : parsed) {
        if (!item.is_string()) return recents;
        paths.push_back(item.get<std::string>());
    }
    for (auto& path : paths)
        if (!is_cloud_path(path)) recents.paths.push_back(std::move(path));
    return recents;
}

void Recents::init() {
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    std::optional<std::string> file;
    // Without a configuration folder the list lives in memory only, and change queues no write.
    if (!config.isEmpty()) file = config.toStdString() + "/olvik/recent.json";
    Globals::of_app().set(load(std::move(file)));
}

void Recents::change(std::vector<std::string> changed) {
    // Adding the path that is already first ends here, without a write.
    if (changed == paths) return;
    paths = std::move(changed);
    if (!file) return;
    ++generation;
    // The task gets copies and the shared LastWritten, so it never reads the global from the
    // background thread.
    async::run_in_background([target = *file, list = paths, last = last_written, sequence = generation] {
        write_task(target, list, last, sequence);
    });
}

void Recents::add(std::string_view path) {
    if (is_cloud_path(path)) return remove(path);
    auto* recents = Globals::of_app().get_mut<Recents>();
    if (recents == nullptr) return;
    // The new path goes first and its old entry is skipped below: adding C to A, B, C gives C, A,
    // B.
    std::vector<std::string> changed{std::string(path)};
    for (const auto& entry : recents->paths)
        if (!file::same_path(entry, path)) changed.push_back(entry);
    // A new path added to 12 entries makes 13, and the oldest, at the end, drops off.
    if (changed.size() > max_entries) changed.resize(max_entries);
    recents->change(std::move(changed));
    Globals::of_app().notify<Recents>();
}

void Recents::flush() const {
    if (!file) return;
    while (true) {
        {
            // The inner scope frees the mutex before the sleep, so that a waiting write can take
            // it.
            std::lock_guard lock(last_written->mutex);
            if (last_written->generation >= generation) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Recents::remove(std::string_view path) {
    auto* recents = Globals::of_app().get_mut<Recents>();
    if (recents == nullptr) return;
    std::vector<std::string> changed;
    for (const auto& entry : recents->paths)
        if (!file::same_path(entry, path)) changed.push_back(entry);
    recents->change(std::move(changed));
    Globals::of_app().notify<Recents>();
}

std::vector<std::string> Recents::list() {
    const auto* recents = Globals::of_app().get<Recents>();
    std::vector<std::string> out;
    if (recents == nullptr) return out;
    for (const auto& path : recents->paths) {
        struct stat info;
        // A missing file is only hidden here; its entry stays stored and shows again once the file
        // is back.
        if (!is_cloud_path(path) && stat(path.c_str(), &info) == 0) out.push_back(path);
    }
    return out;
}

std::string age_phrase(std::uint64_t seconds) {
    if (seconds < 60) return "Edited just now";
    if (seconds < 3600) return "Edited " + std::to_string(seconds / 60) + " min ago";
    if (seconds < 86400) return "Edited " + std::to_string(seconds / 3600) + " h ago";
    // Counts from 24 up to 48 hours of age, whatever the calendar day; 172800 seconds gives "2
    // days".
    if (seconds < 172800) return "Edited yesterday";
    if (seconds < 2592000) return "Edited " + std::to_string(seconds / 86400) + " days ago";
    return "Edited " + std::to_string(seconds / 2592000) + " months ago";
}

std::optional<std::string> edited_ago(std::string_view path) {
    struct stat info;
    if (stat(std::string(path).c_str(), &info) != 0) return std::nullopt;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto modified = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    // A negative age would become a huge number in the unsigned cast below.
    if (modified > now) return std::nullopt;
    return age_phrase(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - modified).count()));
}

std::optional<std::string> move_to_trash(const std::string& path) {
    // GIO trashes a symbolic link itself, dangling ones too (Qt 6.4 follows links and trashes no
    // dangling one).
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    gboolean moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (moved) return std::nullopt;
    // The message belongs to the GError, so it is copied before that is freed.
    std::string text = error != nullptr ? error->message : "the file could not be moved to the trash";
    if (error != nullptr) g_error_free(error);
    return text;
}

void delete_with(const std::string& path, std::shared_ptr<WindowSide> window, TrashOperation trash) {
    const std::string refused = "Close this document before moving it to Trash.";
    if (window->is_open(path)) return window->notify(NoticeKind::Error, refused);
    window->prompt(PromptLevel::Destructive, "Move \u201c" + file::file_name(path) + "\u201d to Trash?",
                   "This deletes the file from its folder. You can restore it from the system Trash.",
                   {"Cancel", "Move to Trash"},
                   [path, window, trash = std::move(trash), refused](std::optional<int> answer) {
                       // Answer 1 is the second button, "Move to Trash"; Cancel or no answer
                       // changes nothing.
                       if (answer != 1 || !window->alive()) return;
                       // Asked again because the design may have been opened while the prompt was
                       // showing.
                       if (window->is_open(path)) return window->notify(NoticeKind::Error, refused);
                       std::optional<std::string> failed;
                       struct stat info;
                       // lstat looks at a link itself, so a dangling link can still be trashed.
                       if (lstat(path.c_str(), &info) != 0) {
                           failed = strerrordesc_np(errno);
                       } else if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
                           failed = "The recent document is no longer a file.";
                       } else {
                           failed = trash(path);
                       }
                       if (failed) return window->notify(NoticeKind::Error, "Could not move to Trash: " + *failed);
                       Recents::remove(path);
                       window->redraw_all();
                   });
}

}  // namespace olvik
