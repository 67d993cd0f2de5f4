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
                             "fetch", "setTimeout", "clearTimeout", "Symbol", "Error", "Map", "Set"})
        globals.define(name, native_value(NativeKind::Builtin, name));
    globals.define("undefined", V());
    globals.define("NaN", V::num(std::numeric_limits<double>::quiet_NaN()));
    globals.define("Infinity", V::num(std::numeric_limits<double>::infinity()));
}

Interp::~Interp() = default;

bool Interp::step() {
    uint64_t n = ++budget.steps;
    if (n > budget.step_limit() - 1) return false;
    if ((n & 1023) == 0 && std::chrono::steady_clock::now() > deadline_) {
        budget.spend();
        return false;
    }
    return true;
}

bool Interp::stack_low(size_t extra) const {
    char here;
    return stack_floor_ != 0 && reinterpret_cast<uintptr_t>(&here) < stack_floor_ + extra;
}

V Module::export_of(std::string_view name) const {
    if (name == "default") return default_export.value_or(V());
    for (auto it = exports.rbegin(); it != exports.rend(); ++it)
        if (it->first == name) return it->second;
    return V();
}

}  // namespace design_core::jsx
