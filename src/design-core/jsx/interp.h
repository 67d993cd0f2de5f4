#pragma once
// The interpreter of one conversion: the evaluation of statements and expressions over the syntax tree, the
// modules of the project and the bounds every run meets.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design-core/jsx/host.h"
#include "design-core/jsx/html.h"
#include "design-core/jsx/syntax.h"
#include "design-core/jsx/value.h"

namespace design_core::jsx {

class RegExp;

enum class Completion : uint8_t { Normal, Return, Break, Continue };

struct ExecOutcome {
    Completion kind = Completion::Normal;
    V value;
};

struct Css {
    std::string text;
    bool tailwind = false;
};

// One evaluated file: its exports in the order added (a name may repeat; lookups take the last), its
// default export, the last top-level element expression and its component candidates.
struct Module {
    std::string path;
    std::vector<std::pair<std::string, V>> exports;
    std::optional<V> default_export;
    std::optional<V> last_element;
    std::vector<V> components;

    V export_of(std::string_view name) const;
};

// Bounds of one conversion.
struct Limits {
    uint32_t max_call_depth = 300;  // a call starts only at this depth or below: 301 nested calls
    uint32_t max_loop_iterations = 100'000;
    std::chrono::milliseconds deadline{30'000};
    size_t native_stack_reserve = 1 << 20;
    size_t max_modules = 2'000;
    // Parsing costs about 0.6 s and 75 MB per MiB of flat statements: one file may hold 8 MiB, a project 16.
    size_t max_file_bytes = 8 << 20;
    size_t max_source_bytes = 16 << 20;
    size_t max_css_files = 256;
    size_t max_css_bytes = 16 << 20;
    int max_css_depth = 9;
};

class Interp {
public:
    Interp(JsxHost& host, std::optional<std::string> root, Limits limits = {});
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    // ---- Values ----
    V arr(std::vector<V> items) { return heap.arr(std::move(items)); }
    V obj(std::vector<std::pair<std::string, V>> entries) { return heap.obj(std::move(entries)); }

    // ---- Statements and expressions ----
    ExecOutcome exec(const Node& statement, const Scope& scope);
    ExecOutcome exec_block(std::span<const Node* const> statements, const Scope& scope);
    void exec_declaration(const Node& declaration, const Scope& scope);
    V eval(const Node& expression, const Scope& scope);
    V assign(const Node& target, Op op, V value, const Scope& scope);
    V member(const Node& expression, const Scope& scope);
    V get_member(const V& receiver, std::string_view name);
    std::string property_key(const Node& key, bool computed, const Scope& scope);
    void bind(const Node& pattern, V value, const Scope& scope);
    V call_expr(const Node& call, const Scope& scope);
    std::vector<V> args(std::span<const Node* const> arguments, const Scope& scope);
    std::vector<V> spread_items(const V& value);
    std::string template_text(const Node& literal, const Scope& scope);
    V tagged_template(const Node& tagged, const Scope& scope);
    V function(const Node& function, const Scope& scope);
    V call_fun(const Fun& fun, std::vector<V> arguments);
    V merge_objects(const V& a, const V& b);

    // Calls of any value; script functions run, built-ins answer through the library.
    V call(const V& callee, std::vector<V> arguments, const V* receiver);
    V namespace_member(std::string_view ns, std::string_view key);
    V package_member(std::string_view package, std::string_view member, std::string_view local);
    // A built-in method of a value (or of a global namespace named by a `Str` receiver).
    V method(const V& receiver, std::string_view name, std::vector<V> arguments);
    // A static function of a global namespace ("Math" "max", "Object" "keys", ...).
    V namespace_call(std::string_view ns, std::string_view name, std::vector<V> arguments);

    // ---- JSX ----
    V jsx_element(const Node& element, const Scope& scope);
    V jsx_children(std::span<const Node* const> children, const Scope& scope);
    V jsx_member(const Node& name, const Scope& scope);
    std::vector<Html> render(const V& value, uint32_t depth);
    std::vector<Html> render_element(const Element& element, uint32_t depth);
    std::vector<Html> render_tag(const std::string& tag, const V& props, uint32_t depth);
    V with_prop(const V& value, std::string name, V prop);
    V only(const V& value);
    // HTML rendered so far, bounded by `max_rendered_bytes` and `max_rendered_nodes`.
    size_t rendered_bytes = 0;
    size_t rendered_nodes = 0;

    // ---- Modules ----
    Result<std::shared_ptr<Module>, std::string> load_module(const std::string& path);
    Result<std::shared_ptr<Module>, std::string> load_source(std::string text, const std::string& path);
    std::optional<std::string> resolve_file(std::string_view spec, std::string_view from);
    std::shared_ptr<Module> resolve_module(std::string_view spec, std::string_view from);
    std::string public_asset(std::string_view src);
    void add_css(const std::string& path, std::string_view text);
    std::string inline_css_imports(std::string_view text, const std::string& from, int depth);
    bool project_uses_tailwind_v3();

    // ---- Regular expressions ----
    // The compiled form of a regular expression value, shared by every value of the same source and flags;
    // null when the engine cannot carry the pattern (it then matches nothing).
    const RegExp* compiled(const Native& regexp);
    // `new RegExp(pattern, flags)` and `RegExp(...)`: `Undefined` for flags that are no flags.
    V make_regexp(const V& pattern, const V& flags);
    V regexp_method(const V& regexp, std::string_view name, const std::vector<V>& arguments);
    // The string methods that take a pattern: match, matchAll, replace, replaceAll, split and search.
    std::optional<V> pattern_method(const V& receiver, std::string_view name, const std::vector<V>& arguments);

    // ---- Failures ----
    // A thrown value on its way to the nearest catch, or a failure that ends the conversion (a built-in or
    // construct the evaluator does not run). While one is pending every step refuses, so the run unwinds to
    // the catch or to the caller, who reports `message` ("App.tsx:12: Math.cbrt is not supported").
    struct Failure {
        V value;
        std::string message;
        bool catchable = true;
    };
    std::optional<Failure> failure;
    bool failing() const { return failing_; }
    // Ends the conversion: "`what` is not supported", at the expression being evaluated.
    void unsupported(std::string_view what);
    // Throws a new error value of the kind ("TypeError", "SyntaxError", ...) with node's message.
    void throw_error(std::string_view kind, std::string message);
    void throw_value(V value);
    // The pending failure taken off (the run resumes).
    std::optional<Failure> take_failure();
    void restore_failure(std::optional<Failure> pending);
    // The expression that messages name by its line.
    const Node* site = nullptr;
    // The file whose code runs, as messages name it.
    const std::string* file = nullptr;
    // The text of a callee as node's messages write it ("o.x", "f(...).y", "(intermediate value)").
    static std::string callee_text(const Node& callee);

    // ---- Bounds ----
    // Counts one evaluation step; false once the run is wound down (steps, time or memory spent).
    bool step();
    bool spent() const { return failing_ || budget.spent(); }
    // True when descending further would come within the reserve (and `extra` bytes more) of the native
    // stack's end.
    bool stack_low(size_t extra = 0);

    // The budget is first: installed for the interpreter's whole life and destroyed last.
    Budget budget;
    Budget::Use budget_use{budget};
    Limits limits;
    JsxHost& host;
    std::optional<std::string> root;
    Scope globals;
    std::unordered_map<std::string, std::shared_ptr<Module>> modules;
    std::vector<std::string> module_order;
    std::vector<std::string> loading;
    std::vector<Css> css;
    std::vector<Font> fonts;
    // The ids "useId" gives, the default value of each context made, and the providers being rendered
    // (innermost last). Copied out before any call into script.
    uint64_t next_id = 0;
    std::vector<V> context_defaults;
    std::vector<std::pair<uint32_t, V>> context_stack;
    // The value of context `number` where rendering is: the innermost provider's, else the default.
    V context_value(uint32_t number) const;
    // The values of the selects being rendered (innermost last; none for a select without one).
    std::vector<std::optional<std::vector<std::string>>> select_values;
    uint32_t depth = 0;
    // The value of the most recent top-level expression statement, for drivers.
    V last_value;

    size_t source_bytes = 0;
    size_t css_files_read = 0;
    size_t css_bytes_inlined = 0;

private:
    void import_declaration(const Node& decl, const Scope& scope, Module& module, const std::string& path);
    void export_declaration(const Node& decl, const Scope& scope, Module& module, const std::string& path);
    void record_candidates(const Node& statement, const Scope& scope, Module& module);
    ExecOutcome exec_loop_body(const Node& body, const Scope& loop_scope, bool& stop);
    ExecOutcome exec_for_each(const Node& loop, const Scope& scope);
    ExecOutcome exec_switch(const Node& statement, const Scope& scope);
    bool render_room();
    // Whether an option inside the innermost select is selected.
    bool option_matches(const V& props);
    void render_into(const V& value, uint32_t depth, std::vector<Html>& out);
    void render_element_into(const Element& element, uint32_t depth, std::vector<Html>& out);
    void render_tag_into(const std::string& tag, const V& props, uint32_t depth, std::vector<Html>& out);
    void render_native_into(const Native& native, const V& props, uint32_t depth, std::vector<Html>& out);
    void render_slot_into(const V& props, uint32_t depth, std::vector<Html>& out);
    void render_icon_into(const Native& icon, const V& props, std::vector<Html>& out);
    void render_shader_into(const std::string& id, const V& props, uint32_t depth, std::vector<Html>& out);
    void render_radix_into(std::string_view name, const V& props, uint32_t depth, std::vector<Html>& out);
    void hoist(std::span<const Node* const> statements, const Scope& scope);
    V eval_object(const Node& literal, const Scope& scope);
    V eval_array(const Node& literal, const Scope& scope);
    V eval_update(const Node& expression, const Scope& scope);
    V eval_unary(const Node& expression, const Scope& scope);
    V eval_new(const Node& expression, const Scope& scope);
    V enum_object(const Node& declaration, const Scope& scope);
    V string_method(const V& receiver, std::string_view name, const V& first, const V& second,
                    const std::vector<V>& arguments);
    V array_method(const V& receiver, std::string_view name, const V& first, const V& second,
                   const std::vector<V>& arguments);
    bool room_for(uint64_t bytes);
    // Whether `count` new list items fit the budget (the run is wound down when they do not).
    bool room_for_items(double count) { return room_for(count > 1e12 ? UINT64_MAX : uint64_t(count) * Budget::entry_bytes); }

    V regexp_exec(const V& regexp, const V& subject);
    std::vector<std::shared_ptr<const Syntax>> sources_;
    std::unordered_map<std::string, std::shared_ptr<const RegExp>> regexps_;
    std::chrono::steady_clock::time_point deadline_;
    uintptr_t stack_floor_ = 0;
    bool failing_ = false;
    uint32_t chain_ = 0;
    bool missing_ = false;  // set by a method table that has no such method  // optional chains being evaluated in this call: nothing's members answer undefined
    void fail(Failure failure);
    bool callable(const V& callee, const Node& call);
    // A name bound nowhere: a JavaScript global the evaluator lacks is not supported, any other one is
    // node's ReferenceError.
    void unbound(std::string_view name);
    V map_method(const V& receiver, std::string_view name, const std::vector<V>& arguments);
    V date_method(const V& receiver, std::string_view name, const std::vector<V>& arguments);

public:
    // Declared last so that it is dropped first: its drop breaks the cycles between closures and scopes.
    Heap heap;
};

// The one line that says which bound cut a conversion short ("the conversion stopped at the loop limit
// (100,000 iterations)"); none when the run met no bound.
std::optional<std::string> stopped_message(Bound bound, const Limits& limits);

// Normalises a path lexically: "." dropped, each ".." removes the component before it (and is dropped when
// there is none).
std::string normalize(std::string_view path);

// The text of an import or export specifier name (an identifier or a string literal).
std::string export_name(const Node& name);
std::vector<std::string> pattern_names(const Node& pattern);
std::vector<std::string> declared_names(const Node& declaration);

}  // namespace design_core::jsx
