#pragma once
// The recent designs, newest first, at most 12, kept in recent.json in the configuration folder. The
// global lives on the UI thread; each change writes the whole list on the background executor, and a
// write overtaken by a newer change does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace olvik {

class WindowSide;

class Recents {
public:
    static constexpr std::size_t max_entries = 12;

    struct LastWritten {
        std::mutex mutex;
        std::uint64_t generation = 0;
    };

    std::vector<std::string> paths;
    std::optional<std::string> file;
    std::uint64_t generation = 0;
    std::shared_ptr<LastWritten> last_written = std::make_shared<LastWritten>();

    // Reads recent.json from the configuration folder and installs the global.
    static void init();
    // The list stored in `file` (empty when it is missing or not an array of strings), cloud paths left out.
    static Recents load(std::optional<std::string> file);

    static void add(std::string_view path);
    static void remove(std::string_view path);
    // The entries whose files exist now, cloud paths left out.
    static std::vector<std::string> list();

    // The JSON text written: an array of strings, two-space indentation, no final line feed. Paths that
    // are not UTF-8 are left out.
    static std::string to_json(const std::vector<std::string>& paths);

    // Blocks until the write of the newest list has ended (command-line tools and tests).
    void flush() const;

private:
    void change(std::vector<std::string> changed);
};

// Whether a path lies in the cloud mirror; false until an account's mirror says otherwise.
bool is_cloud_path(std::string_view path);
void set_cloud_paths(std::function<bool(std::string_view)> predicate);

// "Edited just now", "Edited 5 min ago", ... for an age in whole seconds.
std::string age_phrase(std::uint64_t seconds);
// The age phrase of a file's modification time; nothing when unreadable or in the future.
std::optional<std::string> edited_ago(std::string_view path);

// Moves a recent design's file (a symbolic link itself, not its target) to the trash; answers the
// trash's error text on failure.
using TrashOperation = std::function<std::optional<std::string>(const std::string& path)>;
std::optional<std::string> move_to_trash(const std::string& path);

// Asks in `window` whether to move the file to the trash, and does so with `trash`.
void delete_with(const std::string& path, std::shared_ptr<WindowSide> window, TrashOperation trash);
inline void delete_recent(const std::string& path, std::shared_ptr<WindowSide> window) {
    delete_with(path, std::move(window), move_to_trash);
}

}  // namespace olvik
