#pragma once
// The answer of one of the toolkit's file dialogs, as a task awaits it.

#include <string>
#include <vector>

#include <QFileDialog>

#include "app/async/oneshot.h"

namespace olvik::kit {

// Opens `dialog` (window-modal, deleted once closed) and gives the paths chosen in it; the sender is dropped
// when it is cancelled.
async::OneshotReceiver<std::vector<std::string>> chosen_paths(QFileDialog* dialog);

}  // namespace olvik::kit
