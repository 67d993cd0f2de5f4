#pragma once
// The least of the application-wide save queue that agents use: one save at a time, sealed with the key
// the design was opened with or one derived from the set-up passphrase, written atomically off the UI
// thread.

#include <string>

#include "app/async/oneshot.h"
#include "app/editor/editor.h"
#include "design-core/base/result.h"

namespace olvik::workspace {

using SaveOutcome = design_core::Result<design_core::Unit, std::string>;

// Queues a save of the editor's design to `path`; `done` gets exactly one outcome, or sees the channel
// closed when the job ends without one. On success the editor has the file, its key and the saved
// revision.
void submit_save(EditorHandle editor, std::string path, async::OneshotSender<SaveOutcome> done);

}  // namespace olvik::workspace
