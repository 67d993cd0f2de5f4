#pragma once
// The window's question: a message, a detail and the answers as buttons in their order, in a dialog on the
// window's root. The answer comes once: the index of the button pressed, or nothing when the dialog went
// away without one (Escape, the close-window key, the window closing). UI thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/async/oneshot.h"
#include "app/kit/window_side.h"

namespace olvik::kit {

class WindowRoot;

// The buttons are "prompt-0", "prompt-1", ... in the order of `answers`; the first is the accented one. At
// `PromptLevel::Destructive` the last answer (when it is not the first) is styled destructive.
// Without a root the answer is nothing, at once.
void prompt(WindowRoot* root, PromptLevel level, std::string message, std::string detail,
            std::vector<std::string> answers, std::function<void(std::optional<int>)> answered);

// The same, answered through a one-shot channel for a task to wait on.
async::OneshotReceiver<std::optional<int>> ask(WindowRoot* root, PromptLevel level, std::string message,
                                                std::string detail, std::vector<std::string> answers);

}  // namespace olvik::kit
