#pragma once
// Copy as PNG: the first selected layer (after dropping layers whose ancestor is selected too) rendered
// alone at the export scale, encoded as PNG and put on the system clipboard as "image/png". The job runs
// detached on the UI thread; its outcome goes to the notification sink ("Copied as PNG", or "Could not copy
// as PNG: {}" with the clipboard left as it was).

#include <functional>
#include <span>
#include <string>

#include <QPointer>

#include "app/editor/editor.h"
#include "app/export/render.h"
#include "app/kit/window_root.h"
#include "app/kit/window_side.h"

namespace olvik::exports {

// Where a job's notifications go: the window's notifications, or a test's record.
using NotifySink = std::function<void(NoticeKind kind, std::string text)>;

// Starts the copy when a layer is selected; nothing happens for an empty selection.
void copy_png(RenderSource source, std::span<const design_core::NodeId> selection, float export_scale,
              NotifySink notify);

// The command of a window: the editor's selection at its export scale, the outcome shown in `window`. The
// job holds the editor and the window weakly; a window closed before the picture is made ends it silently.
void copy_png(const EditorHandle& editor, QPointer<kit::WindowRoot> window);

}  // namespace olvik::exports
