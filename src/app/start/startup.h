#pragma once
// The start of the program once its event loop runs: the shared pieces of the user interface, the key
// store, and then either a headless run (a design loaded into a fresh editor and handed to the render
// run) or the windowed program with its services and first window.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/start/args.h"

namespace olvik::start {

// How a run ends when start-up decides it: the status for the process and whether to quit at once.
struct Outcome {
    bool quit = false;
    int status = 0;
};

class Startup {
  public:
    explicit Startup(Args args) : args_(std::move(args)) {}

    // The start callback: runs every step in order. A headless run goes on in a task that quits the
    // program with `finish` when it is done.
    Outcome run(std::function<void(int status)> finish);

    // The steps taken, by name, in order: what a test reads to see the sequence.
    const std::vector<std::string_view>& steps() const { return steps_; }

  private:
    void step(std::string_view name) { steps_.push_back(name); }
    Outcome headless(std::function<void(int status)> finish);
    Outcome windowed();

    Args args_;
    std::vector<std::string_view> steps_;
};

}  // namespace olvik::start
