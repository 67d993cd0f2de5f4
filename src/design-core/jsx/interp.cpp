/*
 * Sets up an interpreter run and keeps it within its bounds. The constructor fixes the deadline
 * and the stack floor and fills the global scope; evaluation then asks step() and stack_low()
 * whether it may go on. Script errors are recorded rather than thrown as C++ exceptions: fail()
 * stores the first one and sets a flag that makes step() return false, until take_failure() clears
 * it. The rest turns expressions, bounds and exports into what messages and importers need.
 */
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
    // Zero means the floor is unknown, and stack_low() then reports no shortage.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* base = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    // The base is the lowest address of the region, which is the end a downward-growing stack runs
    // towards.
    return reinterpret_cast<uintptr_t>(base);
}

// A file as messages name it: its path inside the project, else its name.
std::string display_name(const std::string& path, const std::optional<std::string>& root) {
    // With root /p, /p/src/a.tsx is shown as "src/a.tsx". For /px/a.tsx the character after the
    // root is no slash, so only "a.tsx" is shown.
    std::string_view shown = path;
    if (root && path.size() > root->size() + 1 && path.starts_with(*root) && path[root->size()] == '/')
        shown.remove_prefix(root->size() + 1);
    else if (size_t slash = path.rfind('/'); slash != std::string::npos)
        shown.remove_prefix(slash + 1);
    std::string out;
    for (const std::string& c : characters(shown)) out += c;  // invalid UTF-8 replaced
    return out;
}

}  // namespace

Interp::Interp(JsxHost& h, std::optional<std::string> project_root, Limits l)
    : limits(l), host(h), root(std::move(project_root)) {
    // Time runs from construction, not from the first evaluated step.
    deadline_ = std::chrono::steady_clock::now() + limits.deadline;
    uintptr_t floor = stack_floor();
    // The reserve leaves room for the native calls made between two checks.
    stack_floor_ = floor ? floor + limits.native_stack_reserve : 0;
    // The outermost scope, with no parent.
    globals = heap.scope(nullptr);
    for (const char* name : {"Math", "Object", "Array", "JSON", "console", "Number", "String", "window", "document",
                             "process", "Intl", "Promise"})
        globals.define(name, native_value(NativeKind::Namespace, name));
    for (const char* name : {"Boolean", "parseInt", "parseFloat", "isNaN", "Date", "require", "encodeURIComponent",
                             "fetch", "setTimeout", "clearTimeout", "Symbol", "Error", "Map", "Set", "RegExp",
                             "TypeError", "RangeError", "SyntaxError", "decodeURIComponent", "isFinite",
                             "setInterval", "clearInterval"})
        globals.define(name, native_value(NativeKind::Builtin, name));
    // In JavaScript these three are ordinary global names, not literals, so they must be found by
    // scope lookup.
    globals.define("undefined", V());
    globals.define("NaN", V::num(std::numeric_limits<double>::quiet_NaN()));
    globals.define("Infinity", V::num(std::numeric_limits<double>::infinity()));
}

Interp::~Interp() = default;

// Counts one unit of work and tells whether evaluation may go on; on false the caller has to
// unwind. A pending failure is tested first, so unwinding does not also report a bound.
bool Interp::step() {
    uint64_t n = ++budget.steps;
    if (failing_) [[unlikely]]
        return false;
    // The step that reaches the limit is already refused: with a limit of 10, nine steps pass.
    if (n > budget.step_limit() - 1) {
        budget.spend(Bound::Steps);
        return false;
    }
    // The clock is read only at multiples of 1024 steps, to keep the common step cheap.
    if ((n & 1023) == 0 && std::chrono::steady_clock::now() > deadline_) {
        budget.spend(Bound::Time);
        return false;
    }
    return true;
}

// The address of a local variable stands in for the stack pointer. With `extra` the caller asks
// whether that much more room is left, and a shortage is then only returned, not recorded as a
// bound met.
bool Interp::stack_low(size_t extra) {
    char here;
    bool low = stack_floor_ != 0 && reinterpret_cast<uintptr_t>(&here) < stack_floor_ + extra;
    if (low && extra == 0) budget.met(Bound::NativeStack);
    return low;
}

// ---- Failures ----

void Interp::fail(Failure f) {
    if (failing_) return;  // the first failure is the one that unwinds
    std::string where = file ? display_name(*file, root) : std::string("snippet.tsx");
    // Gives a prefix such as "src/a.tsx:12"; the line is left out when it is unknown or zero.
    if (site && site->line) where += ":" + std::to_string(site->line);
    f.message = where + ": " + f.message;
    failure = std::move(f);
    failing_ = true;
}

// Carries an undefined value and false as its last field, where the two throw functions below pass
// the thrown value and true.
void Interp::unsupported(std::string_view what) {
    fail({V(), std::string(what) + " is not supported", false});
}

void Interp::throw_error(std::string_view kind, std::string message) {
    V error = error_value(kind, message);
    fail({std::move(error), std::string(kind) + ": " + message, true});
}

void Interp::throw_value(V value) {
    // Built before `value` is moved away below. An error object gives its own text, a thrown
    // string "boom" gives "Uncaught boom", and other values are shown as JSON.
    std::string text = value.is(V::Tag::Native) && value.as_native().kind == NativeKind::Error
                           ? to_string(value)
                           : "Uncaught " + (value.is(V::Tag::Str) ? value.as_str() : to_json(value));
    fail({std::move(value), std::move(text), true});
}

// Hands the failure over and clears the flag, so that step() lets evaluation continue, as a catch
// or finally block needs.
std::optional<Interp::Failure> Interp::take_failure() {
    failing_ = false;
    return std::exchange(failure, std::nullopt);
}

void Interp::restore_failure(std::optional<Failure> pending) {
    // A failure raised since the pending one was taken wins, just as a throw inside finally
    // replaces the earlier error.
    if (!pending || failing_) return;
    failure = std::move(pending);
    failing_ = true;
}

// Rebuilds a short source text of a called expression for messages: a.b[0] stays as it is, a["x"]
// becomes a.x, and a[i + 1] becomes a[...].
std::string Interp::callee_text(const Node& n) {
    switch (n.kind) {
    case Kind::Identifier: return std::string(n.str);
    case Kind::ThisExpression: return "this";
    case Kind::ArrayExpression: {
        std::string out = "[";
        for (size_t i = 0; i < n.list.size(); ++i)
            out += (i ? "," : "") + (n.list[i] ? callee_text(*n.list[i]) : std::string());
        return out + "]";
    }
    case Kind::Literal:
        if (n.literal() == LiteralKind::String) {
            std::string quoted;
            append_json_string(quoted, n.str);
            return quoted;
        }
        if (n.literal() == LiteralKind::Number) return num_to_string(n.num);
        return "(intermediate value)";
    case Kind::ChainExpression:
    case Kind::TSNonNullExpression:
    // These wrappers do not show in the text; only the inner expression does.
    case Kind::TSAsExpression: return n.a ? callee_text(*n.a) : "(intermediate value)";
    case Kind::CallExpression: return n.a ? callee_text(*n.a) + "(...)" : "(intermediate value)";
    case Kind::MemberExpression: {
        std::string object = n.a ? callee_text(*n.a) : "(intermediate value)";
        if (!n.b) return object;
        if (!n.has(flag::computed)) return object + "." + std::string(n.b->str);
        if (n.b->kind == Kind::Literal && n.b->literal() == LiteralKind::String) return object + "." + std::string(n.b->str);
        if (n.b->kind == Kind::Literal && n.b->literal() == LiteralKind::Number) return object + "[" + num_to_string(n.b->num) + "]";
        if (n.b->kind == Kind::Identifier) return object + "[" + std::string(n.b->str) + "]";
        return object + "[...]";
    }
    default: return "(intermediate value)";
    }
}

std::optional<std::string> stopped_message(Bound bound, const Limits& limits) {
    auto count = [](double n) { return with_thousands(n); };
    std::string what;
    switch (bound) {
    case Bound::None: return std::nullopt;
    case Bound::Steps: what = "the step limit (" + count(double(Budget::default_steps)) + " evaluation steps)"; break;
    case Bound::Time:
        // The deadline is counted in thousandths, so 30000 is shown as 30 seconds.
        what = "the time limit (" + count(double(limits.deadline.count()) / 1000) + " seconds)";
        break;
    case Bound::Memory:
        what = "the memory limit (" + count(double(Budget::default_value_bytes >> 20)) + " MiB of values)";
        break;
    case Bound::Loop: what = "the loop limit (" + count(limits.max_loop_iterations) + " iterations)"; break;
    case Bound::CallDepth: what = "the call depth limit (" + count(limits.max_call_depth + 1) + " nested calls)"; break;
    case Bound::RenderDepth: what = "the render depth limit (" + count(max_render_depth) + " nested elements)"; break;
    case Bound::Output:
        // The byte bound is shifted back to MiB, so 64 << 20 is shown as 64.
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

// Searches from the end, so the latest of several entries with one name wins. An unknown name
// gives undefined, not a failure, and the default export is kept apart from the list.
V Module::export_of(std::string_view name) const {
    if (name == "default") return default_export.value_or(V());
    for (auto it = exports.rbegin(); it != exports.rend(); ++it)
        if (it->first == name) return it->second;
    return V();
}

}  // namespace design_core::jsx
