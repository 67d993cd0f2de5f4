#include "design-core/jsx/interp.h"

#include <pthread.h>

#include <cmath>
#include <limits>

#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {


// The lowest address this thread's stack may reach.
uintptr_t stack_floor() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* base = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    return reinterpret_cast<uintptr_t>(base);
}

}  // namespace

Interp::Interp(JsxHost& h, std::optional<std::string> project_root, Limits l)
    : limits(l), host(h), root(std::move(project_root)) {
    deadline_ = std::chrono::steady_clock::now() + limits.deadline;
    uintptr_t floor = stack_floor();
    stack_floor_ = floor ? floor + limits.native_stack_reserve : 0;
    globals = heap.scope(nullptr);
    for (const char* name : {"Math", "Object", "Array", "JSON", "console", "Number", "String", "window", "document",
                             "process", "Intl", "Promise"})
        globals.define(name, native_value(NativeKind::Namespace, name));
    for (const char* name : {"Boolean", "parseInt", "parseFloat", "isNaN", "Date", "require", "encodeURIComponent",
                             "fetch", "setTimeout", "clearTimeout", "Symbol", "Error", "Map", "Set", "RegExp"})
        globals.define(name, native_value(NativeKind::Builtin, name));
    globals.define("undefined", V());
    globals.define("NaN", V::num(std::numeric_limits<double>::quiet_NaN()));
    globals.define("Infinity", V::num(std::numeric_limits<double>::infinity()));
}

Interp::~Interp() = default;

bool Interp::step() {
    uint64_t n = ++budget.steps;
    if (n > budget.step_limit() - 1) {
        budget.spend(Bound::Steps);
        return false;
    }
    if ((n & 1023) == 0 && std::chrono::steady_clock::now() > deadline_) {
        budget.spend(Bound::Time);
        return false;
    }
    return true;
}

bool Interp::stack_low(size_t extra) {
    char here;
    bool low = stack_floor_ != 0 && reinterpret_cast<uintptr_t>(&here) < stack_floor_ + extra;
    if (low && extra == 0) budget.met(Bound::NativeStack);
    return low;
}

std::optional<std::string> stopped_message(Bound bound, const Limits& limits) {
    auto count = [](double n) { return with_thousands(n); };
    std::string what;
    switch (bound) {
    case Bound::None: return std::nullopt;
    case Bound::Steps: what = "the step limit (" + count(double(Budget::default_steps)) + " evaluation steps)"; break;
    case Bound::Time:
        what = "the time limit (" + count(double(limits.deadline.count()) / 1000) + " seconds)";
        break;
    case Bound::Memory:
        what = "the memory limit (" + count(double(Budget::default_value_bytes >> 20)) + " MiB of values)";
        break;
    case Bound::Loop: what = "the loop limit (" + count(limits.max_loop_iterations) + " iterations)"; break;
    case Bound::CallDepth: what = "the call depth limit (" + count(limits.max_call_depth + 1) + " nested calls)"; break;
    case Bound::RenderDepth: what = "the render depth limit (" + count(max_render_depth) + " nested elements)"; break;
    case Bound::Output:
        what = "the output limit (" + count(double(max_rendered_nodes)) + " nodes or " +
               count(double(max_rendered_bytes >> 20)) + " MiB of HTML)";
        break;
    case Bound::NativeStack: what = "the stack limit (code nested too deeply)"; break;
    case Bound::RegExp: what = "the regular expression limit (a match backtracked too long)"; break;
    case Bound::Source:
        what = "the source size limit (" + count(double(limits.max_file_bytes >> 20)) + " MiB per file, " +
               count(double(limits.max_source_bytes >> 20)) + " MiB in all)";
        break;
    }
    return "the conversion stopped at " + what;
}

V Module::export_of(std::string_view name) const {
    if (name == "default") return default_export.value_or(V());
    for (auto it = exports.rbegin(); it != exports.rend(); ++it)
        if (it->first == name) return it->second;
    return V();
}

}  // namespace design_core::jsx
