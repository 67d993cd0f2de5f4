#pragma once
// What a task on the UI thread asks of the design it works for after every wait. A task holds only weak
// handles of the window and the editor; a wait may outlast either of them (the window closes, the program
// quits), and then the task ends with the reason and touches nothing that went away.

#include <functional>
#include <optional>
#include <string>

namespace olvik::async {

struct Unreachable {
    std::string message;    // "window not found", "app is quitting" or "app was released"
    bool released = false;  // the editor went too, with its document and stores: nothing of it may be touched
};

// Nothing while the design can be reached. Unset: the design outlives every task that uses it.
using Reach = std::function<std::optional<Unreachable>()>;

inline std::optional<Unreachable> unreachable(const Reach& reach) {
    return reach ? reach() : std::nullopt;
}

}  // namespace olvik::async
