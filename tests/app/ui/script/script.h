#pragma once
// olvik-ui-script: the harness's input as a script of steps against a target window, answering in JSON
// lines. Targets (the windows a script can open), steps and dumps register themselves from their own
// files with the registrations below, so a view adds its target without touching the driver.

#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "app/async/clock.h"
#include "elements.h"
#include "environment.h"

namespace olvik::ui_script {

using Json = nlohmann::ordered_json;
using Args = std::vector<std::string>;
template <typename T>
using Result = ui_test::Result<T>;

// The running script.
struct Run {
    std::string target;
    QSize size;
    ui_test::UiOptions options;
    QWidget* window = nullptr;                     // the target's window
    std::shared_ptr<async::FakeClock> fake_clock;  // with --fake-clock
    std::string open;                              // --open FILE: the file the target opens
    std::set<std::string> flags;                   // the target's own flags (--core)
};

// A step answers what it printed (null for nothing) or the reason it failed.
using StepFn = std::function<Result<Json>(Run& run, const Args& args)>;
using DumpFn = std::function<Result<Json>(Run& run, const Args& args)>;

struct Target {
    std::string name;
    std::string description;
    std::function<std::unique_ptr<QWidget>(Run& run)> make;
    // The target's own dumps ("dump log"), looked up before the common ones.
    std::map<std::string, DumpFn> dumps;
    // The target's own steps, looked up before the common ones (a name another target's step uses too).
    std::map<std::string, StepFn> steps = {};
};

struct StepRegistration {
    StepRegistration(std::string name, std::string usage, StepFn run);
};
struct DumpRegistration {
    DumpRegistration(std::string what, DumpFn dump);
};
struct TargetRegistration {
    explicit TargetRegistration(Target target);
};

// Looked up by the driver.
struct StepEntry {
    std::string usage;
    StepFn run;
};
const std::map<std::string, StepEntry>& steps();
const std::map<std::string, DumpFn>& dumps();
const std::map<std::string, Target>& targets();

// Brings a widget inside a scroll area into view, as a person scrolls to it before using it.
void scroll_into_view(QWidget* widget);
// The element `id` or the message listing the ids present.
Result<QWidget*> element(const std::string& id);

// Numbers in step arguments.
Result<int> parse_int(const std::string& text, const char* what);

}  // namespace olvik::ui_script
