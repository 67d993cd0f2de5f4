#include "app/documents/save.h"

#include <sys/stat.h>

#include <QStandardPaths>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "app/file/paths.h"
#include "app/globals.h"

namespace olvik::documents {
namespace {

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool is_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes `path` and its missing parents with `mode`; true when it is a folder afterwards.
bool make_folders(const std::string& path, mode_t mode) {
    if (is_folder(path)) return true;
    std::string parent = file::parent(path);
    if (!parent.empty() && parent != path && !make_folders(parent, mode)) return false;
    return ::mkdir(path.c_str(), mode) == 0 || is_folder(path);
}

// Trims Unicode White_Space from both ends of a UTF-8 text.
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

std::string standard_folder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}

}  // namespace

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
        std::string candidate = prefix + cleaned + (n == 1 ? "" : " " + std::to_string(n)) + ".olvik";
        if (!exists(candidate)) return candidate;
    }
}

Result<std::string> default_dir() {
    std::string documents = standard_folder(QStandardPaths::DocumentsLocation);
    if (!documents.empty() && is_folder(documents)) {
        std::string candidate = documents + "/Olvik";
        if (is_folder(candidate)) return candidate;
        if (make_folders(candidate, 0777)) return candidate;
        return documents;
    }
    // No documents folder: a private folder of the program's data, never the shared temporary folder
    // (cleaned at boot, and any user may have made an "Olvik" there).
    std::string data = standard_folder(QStandardPaths::GenericDataLocation);
    if (data.empty() || data.front() != '/') return design_core::err(std::string("no folder for new designs could be found"));
    std::string olvik = data + "/olvik";
    if (!make_folders(data, 0700) || !make_folders(olvik, 0700) || !make_folders(olvik + "/Designs", 0700))
        return design_core::err(std::string("no folder for new designs could be found"));
    return olvik + "/Designs";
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

AutosaveSlot::AutosaveSlot(std::function<bool()> enabled, std::function<void()> due, QObject* parent)
    : QObject(parent), enabled_(std::move(enabled)), due_(std::move(due)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (enabled_()) due_();
    });
}

void AutosaveSlot::changed() {
    if (!enabled_()) {
        timer_.stop();
        return;
    }
    timer_.start();
}

}  // namespace olvik::documents
