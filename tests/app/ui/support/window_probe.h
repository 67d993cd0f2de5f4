#pragma once
// A window root for the tests of dialogs, notices and the action router: a stub canvas (key context
// Canvas, handling Copy and Undo) beside a probe view (a text field and a button, no key context), with
// handlers that log what reaches them:
//   "canvas ACTION", "probe ACTION", "root ACTION" (a handler on the root, behind any dialog),
//   "app ACTION" (application-wide), "dialog ID closed", "clicked ID", "key ID TEXT" (a key that reached
//   the stub canvas or the probe view as a key event).
// The root handles CloseWindow, the application NewDocument; the stub canvas Copy and Undo; the probe
// SelectAll.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/kit/window_root.h"

namespace olvik::testing {

using Log = std::shared_ptr<std::vector<std::string>>;

struct WindowProbe {
    kit::WindowRoot* root = nullptr;  // owned by the caller
    QWidget* canvas = nullptr;
    QWidget* probe = nullptr;
    Log log;
};

// The key table bound once for the process.
void bind_keys_once();

WindowProbe make_window_probe(QWidget* parent = nullptr);

// What a test or script asks of a dialog opened on the probe.
struct ProbeDialog {
    QString id = "dialog";
    std::string title = "Probe dialog";
    int width = 420;
    int fields = 3;            // text fields "{id}-field-N", N from 1
    int body_height = 0;       // a spacer of this height below the fields (0: none)
    bool close_button = true;
    bool close_on_outside_click = true;
    bool close_on_escape = true;
    bool footer = true;        // "{id}-ok" closing the dialog
};
kit::DialogHandle open_probe_dialog(WindowProbe& probe, const ProbeDialog& dialog);

// The probe's popup menu of action entries (Save, Copy, Undo, Select All) dispatching from the stub
// canvas as their context, shown under the probe's menu button.
class QMenu* open_probe_menu(WindowProbe& probe, QWidget* context);

}  // namespace olvik::testing
