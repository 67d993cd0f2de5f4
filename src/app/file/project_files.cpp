/*
 * Answers what a JSX conversion asks for from the project's disk, two HTTP hosts and a running
 * Paper application. The constructor settles the root once, and file reads and existence tests
 * then pass through one check on real paths. Icons and registry components look in a mutex-guarded
 * cache before the network and record failed requests there as well as answers. A snippet's theme
 * comes from the options or from the open Paper files, tried in turn.
 */
#include "app/file/project_files.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <QStandardPaths>

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/net/api.h"
#include "design-core/style/theme.h"

namespace olvik::file {
namespace {

// The outer optional of `find` says whether the key was stored, the inner one what the answer was.
// After storing nullopt for "button", `find` gives a filled optional holding nullopt, so a failed
// request is not repeated. Two threads that miss the same key may both fetch; the later store
// wins.
template <typename Key>
struct Cache {
    std::mutex mutex;
    std::map<Key, std::optional<std::string>> values;

    // The lock is held for the look-up and the store only, never across a request.
    std::optional<std::optional<std::string>> find(const Key& key) {
        std::lock_guard lock(mutex);
        auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    void store(const Key& key, std::optional<std::string> value) {
        std::lock_guard lock(mutex);
        values[key] = std::move(value);
    }
    void clear() {
        std::lock_guard lock(mutex);
        values.clear();
    }
};

Cache<std::pair<std::string, std::string>>& icon_cache() {
    static Cache<std::pair<std::string, std::string>> cache;
    return cache;
}

Cache<std::string>& registry_cache() {
    static Cache<std::string> cache;
    return cache;
}

std::optional<std::string> real_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool is_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Icon names as all three icon sets spell them; anything else never reaches a URL.
bool icon_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// Without slashes or dots, an accepted name can stand both in the URL and as a file name in the
// cache folder.
bool registry_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// A Heroicons size and style such as "24/outline".
bool heroicons_variant(std::string_view variant) {
    // For "24/outline" the slash is at 2: one to three digits must stand before it, and the rest
    // may hold neither a hyphen nor a second slash.
    std::size_t slash = variant.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash > 3) return false;
    for (std::size_t i = 0; i < slash; ++i)
        if (variant[i] < '0' || variant[i] > '9') return false;
    std::string_view style = variant.substr(slash + 1);
    return icon_name(style) && style.find('-') == std::string_view::npos;
}

std::optional<std::string> utf8_text(std::vector<std::uint8_t> bytes) {
    std::string text(bytes.begin(), bytes.end());
    if (display(text) != text) return std::nullopt;
    return text;
}

std::optional<std::string> registry_folder(const std::optional<std::string>& configured) {
    if (configured) return configured;
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return std::nullopt;
    return cache.toStdString() + "/olvik/shadcn";
}

// True for an empty list, which lets `snippet_theme` accept the active file's sheet for a snippet
// that references nothing.
bool has_every_name(const std::string& sheet, const std::vector<std::string>& names) {
    for (const auto& name : names)
        if (sheet.find(name + ":") == std::string::npos) return false;
    return true;
}

}  // namespace

ProjectFiles::ProjectFiles(Options options) : options_(std::move(options)) {
    // Set before the early returns below, because icons and registry items are fetched without an
    // entry path too.
    if (!options_.get) options_.get = [](const std::string& url) { return net::get_as(url); };
    if (!options_.entry_path) return;
    auto entry = real_path(*options_.entry_path);
    if (!entry) return;
    std::string folder = parent(*entry);
    // For /w/app/src/a.jsx this tries /w/app/src, /w/app, /w and / in turn; the first with a
    // package.json becomes the root.
    for (std::string at = folder; !at.empty(); at = parent(at)) {
        if (is_file(at == "/" ? "/package.json" : at + "/package.json")) {
            root_ = at;
            return;
        }
        if (at == "/") break;
    }
    root_ = folder;
}

// Both sides are real paths, so a link or `..` leading out of the project is refused, as is a path
// that does not exist. The character after the root must be a slash: with root /w/app, /w/app2/x
// has '2' there and fails. A root of "/" admits every real path.
std::optional<std::string> ProjectFiles::inside_root(std::string_view path) const {
    // A NUL would cut the path short at `c_str()`, and a different path from the one given would
    // be checked.
    if (!root_ || path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    auto real = real_path(std::string(path));
    if (!real) return std::nullopt;
    const std::string& root = *root_;
    if (root != "/" && !(real->size() > root.size() && real->compare(0, root.size(), root) == 0 &&
                         (*real)[root.size()] == '/'))
        return std::nullopt;
    return real;
}

std::optional<std::string> ProjectFiles::read(const std::string& path) {
    auto real = inside_root(path);
    if (!real) return std::nullopt;
    auto bytes = read_bounded(*real, read_limit);
    if (!bytes.ok()) return std::nullopt;
    return utf8_text(std::move(bytes.value()));
}

bool ProjectFiles::exists(const std::string& path) {
    auto real = inside_root(path);
    return real && is_file(*real);
}

std::optional<std::string> ProjectFiles::icon(std::string_view set, std::string_view name) {
    // Tested before the cache: with fetching off, even an icon already held is not served.
    if (!options_.fetch) return std::nullopt;
    std::pair<std::string, std::string> key{std::string(set), std::string(name)};
    if (auto cached = icon_cache().find(key)) return *cached;
    if (!icon_name(name)) return std::nullopt;
    std::string path;
    if (set == "lucide") {
        path = "/lucide-static@latest/icons/" + key.second + ".svg";
    } else if (set == "tabler") {
        path = "/@tabler/icons@latest/icons/outline/" + key.second + ".svg";
    } else if (set.rfind("heroicons/", 0) == 0 && heroicons_variant(set.substr(10))) {
        path = "/heroicons@2/" + std::string(set.substr(10)) + "/" + key.second + ".svg";
    } else {
        return std::nullopt;
    }
    std::optional<std::string> answer;
    if (auto body = options_.get(options_.cdn_base + path); body.ok()) {
        answer = utf8_text(std::move(body.value()));
        if (answer && answer->find("<svg") == std::string::npos) answer.reset();
    }
    // Stored even when empty, so an icon that failed is not requested again until the caches are
    // cleared.
    icon_cache().store(key, answer);
    return answer;
}

namespace {

// Paper's server behind the snippet's interface: a failed call answers nothing.
class LivePaper final : public PaperSession {
public:
    explicit LivePaper(std::unique_ptr<paper::Session> session) : session_(std::move(session)) {}
    std::vector<PaperFile> files() override {
        auto files = session_->files();
        return files ? std::move(files).value() : std::vector<PaperFile>();
    }
    std::optional<std::string> theme(const std::string& file_id) override {
        auto theme = session_->theme(file_id);
        return theme ? std::move(theme).value() : std::nullopt;
    }

private:
    std::unique_ptr<paper::Session> session_;
};

}  // namespace

std::unique_ptr<PaperSession> paper_session() {
    auto session = paper::Session::start();
    if (!session) return nullptr;
    return std::make_unique<LivePaper>(std::move(session).value());
}

// A theme from the options wins whatever the source holds. Otherwise only a source with one of the
// two font-synthesis markers opens a session, and a sheet is taken only if it has every name the
// source references.
std::optional<std::string> ProjectFiles::snippet_theme(std::string_view source) {
    if (options_.theme) return options_.theme;
    if (source.find("[font-synthesis:none]") == std::string_view::npos &&
        source.find("fontSynthesis: 'none'") == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> names = design_core::references(source);
    auto session = options_.start_paper ? options_.start_paper() : paper_session();
    if (!session) return std::nullopt;
    auto files = session->files();
    for (const auto& file : files) {
        if (!file.active) continue;
        auto sheet = session->theme(file.id);
        if (sheet && has_every_name(*sheet, names)) return sheet;
        break;
    }
    // With no names every sheet would pass the test, so nothing could choose between the inactive
    // files and none is asked.
    if (names.empty()) return std::nullopt;
    int asked = 0;
    for (const auto& file : files) {
        if (file.active) continue;
        // Twelve inactive files are asked at most; the thirteenth ends the search.
        if (++asked > 12) break;
        auto sheet = session->theme(file.id);
        if (sheet && has_every_name(*sheet, names)) return sheet;
    }
    return std::nullopt;
}

// Memory comes first, then the disk copy, then the network. A disk hit is returned without
// entering the memory cache, so the next call reads it again.
std::optional<std::string> ProjectFiles::registry_item(std::string_view name) {
    if (!registry_name(name)) return std::nullopt;
    std::string key(name);
    if (auto cached = registry_cache().find(key)) return *cached;
    auto folder = registry_folder(options_.cache_dir);
    if (folder) {
        if (auto bytes = read_bounded(*folder + "/" + key + ".tsx", read_limit); bytes.ok())
            if (auto text = utf8_text(std::move(bytes.value()))) return text;
    }
    // Disk copies are served with fetching off as well. Nothing is stored here, so a later host
    // that may fetch still asks for the item.
    if (!options_.fetch) return std::nullopt;
    std::optional<std::string> answer;
    if (auto body = options_.get(options_.registry_base + "/r/styles/new-york-v4/" + key + ".json"); body.ok()) {
        auto json = nlohmann::json::parse(body.value().begin(), body.value().end(), nullptr, false);
        if (json.is_object() && json.contains("files") && json["files"].is_array() && !json["files"].empty()) {
            const auto& first = json["files"][0];
            if (first.is_object() && first.contains("content") && first["content"].is_string())
                answer = first["content"].get<std::string>();
        }
    }
    // Only a found component reaches the disk; a failure is kept in memory alone, so the next run
    // asks again. The folders are made from the outermost in, and errors are ignored because the
    // answer in hand does not depend on the copy.
    if (answer && folder) {
        std::string olvik = parent(*folder);
        ::mkdir(parent(olvik).c_str(), 0700);
        ::mkdir(olvik.c_str(), 0700);
        ::mkdir(folder->c_str(), 0700);
        (void)write_atomic(*folder + "/" + key + ".tsx",
                           {reinterpret_cast<const std::uint8_t*>(answer->data()), answer->size()});
    }
    registry_cache().store(key, answer);
    return answer;
}

// Disk copies stay, so a registry item may still be answered without a request.
void ProjectFiles::forget_caches() {
    icon_cache().clear();
    registry_cache().clear();
}

}  // namespace olvik::file
