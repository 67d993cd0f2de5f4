#pragma once
// The start of the program once its event loop runs: the shared pieces of the user interface, the key
// store, and then either a headless run (a design loaded into a fresh editor and handed to the render
// run) or the windowed program with its services and first window.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/task.h"
#include "app/start/args.h"

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::start {

// How a run ends when start-up decides it: the status for the process and whether to quit at once.
struct Outcome {
    bool quit = false;
    int status = 0;
};

// What the first window opens over itself: the first-run welcome until onboarding is done, else the
// key set-up when no key is stored. A keyring that could not be read opens no set-up (finishing one
// would replace the key the keyring may still hold) and is told as a warning with its message.
struct FirstWindow {
    bool welcome = false;
    bool key_setup = false;
    std::optional<std::string> warning;
};
FirstWindow first_window_plan(bool onboarded, bool has_key, const std::optional<std::string>& keyring_failure);

// The first-window step over the installed settings and keyring; nothing without a window.
void first_window_step(kit::WindowRoot* window);

class Startup {
  public:
    explicit Startup(Args args) : args_(std::move(args)) {}

    // The start callback: runs every step in order. A headless run goes on in a task that ends the
    // program with `finish` when it is done, also when its design cannot be loaded.
    Outcome run(std::function<void(int status)> finish);

    // The steps taken, by name, in order: what a test reads to see the sequence.
    const std::vector<std::string_view>& steps() const { return steps_; }

  private:
    void step(std::string_view name) { steps_.push_back(name); }
    Outcome headless(std::function<void(int status)> finish);
    async::Task<int> headless_road();
    Outcome windowed();

    Args args_;
    async::Task<int> road_;
    std::vector<std::string_view> steps_;
};

}  // namespace olvik::start
