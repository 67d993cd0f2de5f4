#pragma once
// The headless runs of the command line: a design loaded without any dialog, then the render run that
// waits for its pictures, writes its layout boxes and its picture, and says what failed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/task.h"
#include "app/editor/editor.h"
#include "app/mcp_host/render_cli.h"
#include "design-core/base/result.h"
#include "design-file/secret.h"

namespace olvik::start {

template <typename T>
using Result = design_core::Result<T, std::string>;

// Loads the design at `path` into `editor` without any dialog: a page (or a component rendered to one) is
// imported as a whole page, its frame the first canvas root; a design file is opened with `passphrase`.
// The message of a failure is returned without the path.
Result<design_core::Unit> headless_load(Editor& editor, std::string_view path,
                                        const design_file::SecretBytes* passphrase = nullptr);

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
