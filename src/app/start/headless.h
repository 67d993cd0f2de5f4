#pragma once
// The headless runs of the command line: a design loaded without any dialog, then the render run that
// waits for its pictures, writes its layout boxes and its picture, and says what failed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/async/task.h"
#include "app/effects/store.h"
#include "app/text/font_resolver.h"
#include "app/text/shaper.h"
#include "app/text/text_system.h"
#include "design-core/base/result.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "design-file/secret.h"

namespace olvik::start {

template <typename T>
using Result = design_core::Result<T, std::string>;

// The design of a headless run with what lays it out. FIXME: the program's editor takes its place (and
// its image jobs decide what is pending) once it is built.
struct HeadlessDesign {
    design_core::Document document;
    text::TextSystem text_system;
    FontResolver resolver;
    ShapeCache shapes;
    ToolkitShaper shaper{text_system, shapes, resolver};
    design_core::LayoutEngine layout{"sans-serif"};
    effects::EffectStore effects;

    HeadlessDesign();

    // Brings the layout up to date.
    void ensure_layout();
};

// Loads the design at `path` without any dialog: a page (or a component rendered to one) is imported as
// a whole page, its frame the first canvas root; a design file is opened with `passphrase`. The message
// of a failure is returned without the path.
Result<design_core::Unit> headless_load(HeadlessDesign& design, std::string_view path,
                                        const design_file::SecretBytes* passphrase = nullptr);

enum class OutputFormat { Png, Jpeg, Html };

// The text after the last "." of the last path component; none for ".name", "..", a name without a dot
// or an extension that is not valid UTF-8.
std::optional<std::string> extension_of(std::string_view path);

// With a layer: "jpg" and "jpeg" give JPEG, "html" HTML, anything else PNG (letter case counts).
// Without a layer always PNG.
OutputFormat output_format(std::string_view out, bool layer_given);

struct RenderRun {
    std::string out;
    float scale = 1;
    std::optional<std::string> boxes;
    std::optional<std::string> layer;  // the first selected id
};

// While pictures are loading, the run waits: 300 ms, then at most 200 looks 50 ms apart.
using Pending = std::function<bool()>;

// The render run up to its outcome: nothing, or the text to print after "render failed: ".
async::Task<Result<design_core::Unit>> render(HeadlessDesign& design, RenderRun run, Pending pending);

}  // namespace olvik::start
