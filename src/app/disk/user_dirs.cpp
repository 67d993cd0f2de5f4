/*
 * Reads the environment afresh on each call to work out the documents folder and to shorten paths
 * for display; no state is kept between calls. The folder lookup picks a configuration directory,
 * hands the file's text to a line parser that touches neither disk nor environment, and falls back
 * to a fixed name under the home folder. Display works on the path's bytes alone.
 */
#include "app/disk/user_dirs.h"

#include <cstdlib>

#include "app/disk/disk.h"
#include "app/disk/paths.h"

namespace olvik::paths {

namespace {

// An unset variable and an empty one both come back empty, so callers test only for that. The view
// points into the process environment and holds only until that variable changes.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::optional<std::string> documents_from_user_dirs(std::string_view text, std::string_view home) {
    std::optional<std::string> found;
    std::size_t start = 0;
    // With <= a last line without a newline is still read; start then becomes size + 1 and ends
    // the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR";
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // Also turns away longer names that merely begin with the key, such as
        // XDG_DOCUMENTS_DIR_OLD.
        if (line.empty() || line.front() != '=') continue;
        line.remove_prefix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() != '"') continue;
        line.remove_prefix(1);
        std::string value;
        bool relative = false;
        if (line.substr(0, 5) == "$HOME") {
            const std::string_view rest = line.substr(5);
            // "$HOME" and "$HOME/x" pass, "$HOMEDIR/x" does not.
            if (!rest.empty() && rest.front() != '/' && rest.front() != '"') continue;
            line.remove_prefix(5);
            relative = true;
        } else if (line.empty() || line.front() != '/') {
            continue;
        }
        bool closed = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') {
                closed = true;
                break;
            }
            // Stepping over the backslash takes the next byte literally, so \" adds a quote
            // instead of closing the value.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        if (!closed) continue;
        if (relative) value = std::string(home) + value;
        // Overwritten by each later valid line; a malformed one leaves the earlier value standing.
        found = value;
    }
    return found;
}

std::optional<std::string> documents() {
    const std::string_view home = environment("HOME");
    std::string config(environment("XDG_CONFIG_HOME"));
    if (config.empty() || config.front() != '/') {
        if (home.empty()) return std::nullopt;
        config = std::string(home) + "/.config";
    }
    // The file is small; a larger one, a FIFO or a missing one counts as no entry.
    if (auto text = file::read_bounded(config + "/user-dirs.dirs", 64 * 1024); text.ok()) {
        const std::string contents(text.value().begin(), text.value().end());
        // A bare "$HOME" with no home folder parses to an empty string, which counts as no entry.
        if (auto found = documents_from_user_dirs(contents, home); found && !found->empty()) return found;
    }
    if (home.empty()) return std::nullopt;
    return std::string(home) + "/Documents";
}

std::string display(std::string_view path) {
    std::string_view home = environment("HOME");
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (!home.empty() && path.substr(0, home.size()) == home) {
        if (path.size() == home.size()) return "~";
        // The separator check keeps /home/anna from being shortened when home is /home/ann.
        if (path[home.size()] == '/') return "~/" + file::display(path.substr(home.size() + 1));
    }
    return file::display(path);
}

}  // namespace olvik::paths
