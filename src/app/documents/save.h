#pragma once
// The save road's parts that stand without an editor: names and the folder of new designs, the
// application-wide SaveQueue, the choice between reusing a design's file key and deriving a new one,
// the background part of a save (derive if needed, write, seal, write atomically) and the autosave slot.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/async/mutex.h"
#include "app/file/bundle.h"
#include "app/keys/keyring.h"
#include "design-file/key.h"

namespace olvik::documents {

template <typename T>
using Result = design_core::Result<T, std::string>;

// The first "{title}.olvik", "{title} 2.olvik", ... in `folder` that names no file yet. "/", ":", "\",
// C0 controls and DEL become "-"; an empty title becomes "Untitled".
std::string new_document_path(std::string_view folder, std::string_view title);

// The default folder for designs: "Olvik" in the documents folder (made when missing; the documents
// folder itself if that fails), or without a documents folder "olvik/Designs" in the XDG data folder,
// made private. Never the shared temporary folder.
Result<std::string> default_dir();

// The save queue: one asynchronous mutex that every save job holds while it works, installed by the
// first save.
struct SaveQueue {
    std::shared_ptr<async::AsyncMutex> mutex = std::make_shared<async::AsyncMutex>();
    static std::shared_ptr<async::AsyncMutex> get();
};

// The file key kept with a design and the keyring generation it belongs to (0: not from the keyring).
struct KeySlot {
    design_file::FileKey key;
    std::uint64_t generation = 0;
};

// Whether the design's key seals the next save: a key of generation 0 always, a keyring key while the
// keyring's generation is still its own.
bool reuse_key(const std::optional<KeySlot>& slot, std::optional<std::uint64_t> keyring_generation);

// What the background part of a save takes and gives back.
struct SaveWork {
    std::optional<KeySlot> reused;
    file::SaveSnapshot snapshot;
    std::string path;
    std::optional<keys::KeyCopy> passphrase;
    async::AsyncMutex::Guard document_lock;
};
struct SaveDone {
    file::ReadImages images;
    std::uint64_t revision = 0;
    KeySlot key;
    async::AsyncMutex::Guard document_lock;
};

// Derives a new key (64 MiB, 3 passes, one lane, a fresh salt) unless one is reused, wipes the
// passphrase copy, and writes the file. Blocking: runs on the background executor. On failure the
// document lock has been released.
Result<SaveDone> save_in_background(SaveWork work);

// A single-shot timer per design that each change restarts while autosave is enabled; when it fires,
// `due` runs (the workspace connects it to the autosave of its design).
class AutosaveSlot : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds delay{1500};

    AutosaveSlot(std::function<bool()> enabled, std::function<void()> due, QObject* parent = nullptr);

    // A change of the design (not selection or layout): restarts the delay, or stops it when
    // autosave is not enabled now.
    void changed();
    bool pending() const { return timer_.isActive(); }

private:
    std::function<bool()> enabled_;
    std::function<void()> due_;
    QTimer timer_;
};

}  // namespace olvik::documents
