#pragma once
// The save road: every write of a design to its .olvik file is one save job. The job takes the
// design's save lock, then the application-wide SaveQueue; on the UI thread it picks the target,
// decides whether the design's file key is reused and snapshots the editor; in the background it
// derives a key if needed, seals and writes the file atomically; back on the UI thread the editor
// takes the file, its key and the saved revision. Also: names and the folder of new designs, Save and
// Save As, and autosave with its per-design slot.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/async/clock.h"
#include "app/async/mutex.h"
#include "app/async/task.h"
#include "app/editor/editor.h"
#include "app/file/bundle.h"
#include "app/keys/keyring.h"
#include "app/kit/window_side.h"
#include "design-file/key.h"

namespace olvik::documents {

template <typename T>
using Result = design_core::Result<T, std::string>;

// The text without Unicode White_Space at either end.
std::string trim_white_space(std::string_view text);

// The first "{title}.olvik", "{title} 2.olvik", ... in `folder` that names no file yet. "/", ":", "\",
// C0 controls and DEL become "-"; an empty title becomes "Untitled".
std::string new_document_path(std::string_view folder, std::string_view title);

// The save queue: one asynchronous mutex that every save job holds while it works, installed by the
// first save.
struct SaveQueue {
    std::shared_ptr<async::AsyncMutex> mutex = std::make_shared<async::AsyncMutex>();
    static std::shared_ptr<async::AsyncMutex> get();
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

// Where a save goes.
struct Destination {
    // The design's own .olvik file, else a new file in the default folder; written only when the
    // design changed and autosave may run.
    struct Autosave {};
    // A new file in the folder, named after the design's title.
    struct Folder {
        std::string folder;
    };
    // Exactly this file, created or replaced.
    struct Path {
        std::string path;
    };
    std::variant<Autosave, Folder, Path> target;
};

// True: the target holds the design as it was at the snapshot (for an autosave also: nothing needed
// writing). False: nothing written, nothing to report. A message: the save failed; the caller shows it.
using SaveAnswer = design_core::Result<bool, std::string>;

// The window a save reports in; null: the front window.
using SaveWindow = std::shared_ptr<WindowSide>;

// Told after every save that wrote a design file (`saved`: its path and the save's window) and after
// every rename of a design file on disk (`renamed`: old and new path), on the UI thread; the cloud
// observes them to upload and rename the designs of its mirror. An observer with an empty part is not
// told of that part.
struct SaveObserver {
    std::function<void(const std::string& path, const SaveWindow& window)> saved;
    std::function<void(const std::string& old_path, const std::string& new_path)> renamed;
};
// Adds an observer for the rest of the program's run; observers are told in the order they were added.
void observe_saves(SaveObserver observer);
// Tells every observer of a save or a rename (the rename of a file on disk is told from the closing code).
void tell_saved(const std::string& path, const SaveWindow& window);
void tell_renamed(const std::string& old_path, const std::string& new_path);

// Hands the request to a new save job, which runs to its end even when nobody waits for it any more,
// and answers what the job answers ("save task stopped" when it ended without an answer).
async::Task<SaveAnswer> submit_save(EditorHandle editor, Destination destination, SaveWindow window, bool quiet);

// submit_save to exactly `path`.
async::Task<SaveAnswer> write_document_result(EditorHandle editor, std::string path, SaveWindow window, bool quiet);

// As write_document_result, a message shown as the error notification "Could not save: {}" and
// answered false; every other answer becomes true.
async::Task<bool> write_document(EditorHandle editor, std::string path, SaveWindow window, bool quiet);

// The folder a design without a file of its own goes to: the designs folder when `local_first` is
// on; otherwise the cloud mirror folder while signed in; otherwise the designs folder.
std::string default_folder();

// The save dialog's extension rule: a chosen path that is not a .olvik path gets "olvik" in place of
// its extension, or added when it has none ("poster", ".hidden" and "poster." get ".olvik" after them).
std::string olvik_path_for(std::string_view chosen);

// Save and Save As of one design. A document key comes first: with none set up, the key set-up dialog
// ("Set a key to save") opens on the window and the save goes on only once it stored one. Then Save
// writes the design's own .olvik file; a design without one goes, while signed in, to a new file in
// the cloud mirror named after its title; Save As, and Save of a design that is in neither place, ask
// for a path in the platform's save dialog, which starts in the folder of the design's file (outside
// the mirror), else its base folder, else the designs folder, and suggests "{title}.olvik". A chosen
// name that the extension rule turns into another existing file is written only when the person
// confirms replacing it.
//
// True when the design was written; false when the person declined (no key, the dialog cancelled, the
// replacement refused), the window had gone, or the save failed (its failure has then been shown as
// "Could not save: {}"). UI thread.
async::Task<bool> save(EditorHandle editor, SaveWindow window, bool save_as);

// Starts `save` and lets it run to its end on its own; returns at once. The workspace's Save (`save_as`
// false) and Save As (true).
void save_detached(EditorHandle editor, SaveWindow window, bool save_as);

// Whether autosave may run at all: the windowed start-up's documents list, the autosave setting on,
// and a document key set up.
bool autosave_enabled();

// A quiet save of a changed design into its own file, or a new one in the default folder; a failure
// is shown as "Could not save: {}" and answered false.
async::Task<bool> autosave(EditorHandle editor, SaveWindow window);

// A design's autosave: a callback on the application's clock that each change of the design restarts
// while autosave is enabled; 1.5 s after the last change it runs `due`. When autosave is not enabled at a change the
// slot is left as it is: a waiting save still runs, and the save job declines it.
class AutosaveSlot : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds delay{1500};

    AutosaveSlot(std::function<bool()> enabled, std::function<void()> due, QObject* parent = nullptr);
    ~AutosaveSlot() override;

    // The slot of one design, connected: its change events (not selection or layout) restart it, and
    // when it fires the design is autosaved with its window. The workspace keeps the slot.
    static std::unique_ptr<AutosaveSlot> connect_to(const EditorHandle& editor, SaveWindow window,
                                                    QObject* parent = nullptr);

    // A change of the design.
    void changed();
    bool pending() const;

private:
    std::function<bool()> enabled_;
    std::function<void()> due_;
    std::shared_ptr<async::Clock> clock_;
    async::TimerId timer_ = 0;
    Subscription subscription_;
    // The autosave started by the last firing; the next firing drops it, its save has been handed on.
    async::Task<bool> running_;
};

}  // namespace olvik::documents
