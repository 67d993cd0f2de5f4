#pragma once
// The headless runs of the command line: a design loaded without any dialog, then the render run that
// waits for its pictures, writes its layout boxes and its picture, and says what failed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/async/task.h"
#include "app/editor/editor.h"
#include "app/file/import.h"
#include "app/file/read.h"
#include "app/mcp_host/render_cli.h"
#include "design-core/base/result.h"
#include "design-file/secret.h"

namespace olvik::start {

template <typename T>
using Result = design_core::Result<T, std::string>;

// What the blocking half of a headless load gives: a page imported with its sheets and fonts, or a
// design file opened and made ready.
using HeadlessDesign = std::variant<file::PageImport, file::LoadedDesign>;

// The blocking half: reads `path`; a page (or a component rendered to one) is imported as a whole page,
// fetching its sheets and fonts from the web; a design file is opened with `passphrase`. The message of
// a failure is returned without the path. Runs on the background executor.
Result<HeadlessDesign> read_headless(std::string_view path, const design_file::SecretBytes* passphrase);

// The UI half: the page becomes the editor's whole design, its frame the first canvas root, or the
// opened design is applied with its key.
void apply_headless(Editor& editor, std::string_view path, HeadlessDesign design);

// Loads the design at `path` into `editor` without any dialog: the read on the background executor,
// the result applied on the UI thread. The passphrase copy is wiped when the read is done.
async::Task<Result<design_core::Unit>> headless_load(EditorHandle editor, std::string path,
                                                     std::optional<design_file::SecretBytes> passphrase = {});

// While pictures are loading, the run waits: 300 ms, then at most 200 looks 50 ms apart.
using Pending = std::function<bool()>;

// The render run up to its outcome: the design's pictures asked for and waited for, then the
// command-line render. Nothing, or the text to print after "render failed: ". `pending` (none: the
// editor's own picture jobs) tells whether pictures are still loading.
async::Task<Result<design_core::Unit>> render(EditorHandle editor, mcp_host::RenderCli run, Pending pending = {});

// Opens one design of the command line in the windowed program; it reports its own failures.
using OpenOne = std::function<async::Task<async::Done>(std::string path)>;

// Opens a design in a tab of the front window (or brings its open tab forward); a failure is shown as a
// notice of the front window.
async::Task<async::Done> open_path(std::string path);

// The designs of the command line, one after another in their order: each open finishes before the
// next starts, and a failed one does not stop the rest.
async::Task<async::Done> open_designs(std::vector<std::string> paths, OpenOne open = open_path);

}  // namespace olvik::start
