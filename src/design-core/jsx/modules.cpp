// The project's modules: resolving import specifiers to files, loading and evaluating each file once, the
// bindings of imports and the tables of exports, and the CSS that modules import.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "design-core/jsx/interp.h"
#include "design-core/jsx/packages.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

namespace {

// The size test comes first so that the unsigned subtraction cannot wrap when the suffix is longer
// than the string.
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Only the bytes A to Z change, so multi-byte UTF-8 sequences pass through intact: "Logo.PNG"
// gives "logo.png".
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// The root keeps its slash: "/p/src/App.tsx" gives "/p/src" and "/App.tsx" gives "/". A path
// without a slash gives the empty string, which resolve_file takes as having no directory to
// resolve against.
std::string directory_of(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

// Adds a slash only where `dir` does not already end in one. An empty `dir` leaves `rest` as it
// is, so a relative path does not turn into an absolute one.
std::string join(std::string_view dir, std::string_view rest) {
    if (dir.empty()) return std::string(rest);
    if (dir.back() == '/') return std::string(dir) + std::string(rest);
    return std::string(dir) + "/" + std::string(rest);
}

// Invalid UTF-8 replaced, for paths shown as text.
std::string display(std::string_view path) {
    std::string out;
    for (const std::string& c : characters(path)) out += c;
    return out;
}


// The icon library of an icon package (or none).
bool last_component_has_extension(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last == "..") return false;
    // The search starts at the second character, so a leading dot does not count as an extension:
    // "a.css" has one, ".env" and "Button" have none.
    return last.size() > 1 && last.find('.', 1) != std::string_view::npos;
}

// Letters, digits and hyphens only, and at least one of them. A name with a slash or a dot is
// refused, so an accepted name forms a single component of the virtual path in resolve_module.
bool registry_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// Works on the text alone and asks the host nothing: "/p/src/../lib//x" gives "/p/lib/x". A ".."
// with nothing left to remove is dropped, so "/../x" gives "/x" and "../a" gives "a". Module paths
// are keys of `modules`, so different spellings of one path must come out the same here.
std::string normalize(std::string_view path) {
    bool absolute = !path.empty() && path.front() == '/';
    // The parts are views into `path` and are copied only when the result is assembled.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

std::string export_name(const Node& name) {
    if (name.kind == Kind::Literal) {
        // A name with a lone surrogate names nothing (ECMA-262 §16.2.1.1: export names are well formed).
        if (has_lone_surrogate(name.str)) return {};
        return std::string(name.str);
    }
    return std::string(name.str);
}

// Lists the names a binding pattern introduces, in source order, by descending through defaults
// and nested patterns. For { b: [c = 1] } that is c, not b: the property's target is followed, not
// its key.
std::vector<std::string> pattern_names(const Node& pattern) {
    std::vector<std::string> out;
    switch (pattern.kind) {
    case Kind::Identifier: out.emplace_back(pattern.str); break;
    case Kind::AssignmentPattern:
        if (pattern.a) out = pattern_names(*pattern.a);
        break;
    case Kind::ObjectPattern:
        for (const Node* p : pattern.list)
            if (p->kind == Kind::Property && p->b)
                for (auto& n : pattern_names(*p->b)) out.push_back(std::move(n));
        break;
    case Kind::ArrayPattern:
        // Entries of an array pattern can be null, so the pointer is tested before its kind is
        // read.
        for (const Node* p : pattern.list)
            if (p && p->kind != Kind::RestElement)
                for (auto& n : pattern_names(*p)) out.push_back(std::move(n));
        break;
    default: break;
    }
    return out;
}

// The names export_declaration looks up in the scope once the declaration has run. Kinds not
// handled here give an empty list, and so add no exports.
std::vector<std::string> declared_names(const Node& declaration) {
    std::vector<std::string> out;
    switch (declaration.kind) {
    case Kind::VariableDeclaration:
        for (const Node* d : declaration.list)
            if (d->a)
                for (auto& n : pattern_names(*d->a)) out.push_back(std::move(n));
        break;
    case Kind::FunctionDeclaration:
    case Kind::TSEnumDeclaration:
        if (declaration.a) out.emplace_back(declaration.a->str);
        break;
    default: break;
    }
    return out;
}

// ---- Loading ----

Result<std::shared_ptr<Module>, std::string> Interp::load_module(const std::string& path) {
    // load_source enters a module in this map before running its code. A file imported again while
    // it is still running, as in a cycle, is therefore found here with the exports collected so
    // far.
    if (auto it = modules.find(path); it != modules.end()) return it->second;
    auto text = host.read(path);
    if (!text) return err("cannot read " + display(path));
    return load_source(std::move(*text), path);
}

Result<std::shared_ptr<Module>, std::string> Interp::load_source(std::string text, const std::string& path) {
    if (std::find(loading.begin(), loading.end(), path) != loading.end()) return err(std::string("import cycle"));
    // A project past its bounds: further modules are answered as packages.
    if (modules.size() >= limits.max_modules) return err("too many modules at " + display(path));
    // Both the single file and the running total are bounded. The min keeps the difference from
    // going below zero once the total has reached its limit: with a total limit of 100 and 90
    // bytes read, a file of 10 passes and one of 11 is refused.
    if (text.size() > limits.max_file_bytes ||
        text.size() > limits.max_source_bytes - std::min(source_bytes, limits.max_source_bytes)) {
        budget.met(Bound::Source);
        return err(display(path) + ": " + stopped_message(Bound::Source, limits).value_or(""));
    }
    // Reading a file descends up to the syntax depth bound: it needs room beyond the evaluator's reserve.
    if (stack_low(4 * limits.native_stack_reserve)) return err("imports nested too deeply at " + display(path));
    // Counted before parsing, because the next line moves the text away. A file that then fails to
    // parse still uses up its share of the total.
    source_bytes += text.size();
    auto parsed = parse(std::move(text), display(path));
    if (!parsed) return err(std::move(parsed).error());
    std::shared_ptr<const Syntax> syntax = parsed.value();
    // The shared pointer in `sources_` keeps the syntax tree alive after this call returns, since
    // values made from its nodes can be used later.
    sources_.push_back(syntax);

    auto module = std::make_shared<Module>();
    module->path = path;
    // Registered before any of its code runs, so that an import leading back here finds the module
    // instead of loading it a second time. The map also keeps `module->path` alive, which `file`
    // points to below.
    modules.emplace(path, module);
    module_order.push_back(path);
    loading.push_back(path);
    // Messages name this file while its code runs.
    struct Restore {
        // A reference to the interpreter's own pointer, so the destructor puts the importer's file
        // name back on whichever return is taken. Imports nest, and each level restores the one
        // above it.
        const std::string*& file;
        const std::string* saved;
        ~Restore() { file = saved; }
    } restore{file, file};
    file = &module->path;

    Scope scope = heap.scope(&globals);
    // `exports` and `module.exports` start as the same value. The CommonJS check after pass 2
    // compares against it to see whether the file replaced it.
    V exports = obj({});
    scope.define("exports", exports);
    scope.define("module", obj({{"exports", exports}}));

    const auto& body = syntax->program().list;
    // Pass 1: function declarations and imports.
    for (const Node* st : body) {
        // An exported declaration sits inside its export statement, so it is unwrapped here. This
        // way exported functions are also bound before the statements that call them.
        const Node* decl = st;
        if ((st->kind == Kind::ExportNamedDeclaration || st->kind == Kind::ExportDefaultDeclaration) && st->a)
            decl = st->a;
        // A default-exported function without a name has nothing to bind; export_declaration
        // creates its value in pass 2.
        if (decl->kind == Kind::FunctionDeclaration && decl->a) scope.define(decl->a->str, function(*decl, scope));
        if (st->kind == Kind::ImportDeclaration && !st->has(flag::type_only))
            import_declaration(*st, scope, *module, path);
    }
    // Pass 2: everything else, in order.
    for (const Node* st : body) {
        switch (st->kind) {
        case Kind::ImportDeclaration: break;
        case Kind::ExpressionStatement: {
            V value = st->a ? eval(*st->a, scope) : V();
            // `last_element` belongs to the module and changes only when a statement yields an
            // element. `last_value` belongs to the interpreter and takes the value of each
            // expression statement, undefined included, so a module that runs later overwrites it.
            if (value.is(V::Tag::Element)) module->last_element = value;
            last_value = std::move(value);
            break;
        }
        case Kind::ExportNamedDeclaration:
        case Kind::ExportDefaultDeclaration:
        case Kind::ExportAllDeclaration: export_declaration(*st, scope, *module, path); break;
        default: exec(*st, scope); break;
        }
        // Runs after the statement, because it reads the declared values back from the scope.
        record_candidates(*st, scope, *module);
    }
    // CommonJS: a module that assigned module.exports, or added to exports, default-exports that value.
    // One that did neither keeps no default, so re-exporting a default under the name "default" stays a
    // named export only.
    if (!module->default_export) {
        // Read back from the scope because the file's code may have assigned to `module.exports`
        // or bound `module` to something else; a value that is not an object is ignored.
        V m = scope.get("module").value_or(V());
        if (m.is(V::Tag::Obj))
            for (const auto& [name, value] : m.as_obj().entries)
                if (name == "exports") {
                    // With `module.exports = f` the values differ, and with `exports.a = 1` the
                    // shared object has an entry; either makes the value the default export. A
                    // file that uses only ES exports leaves both conditions true and gets no
                    // default.
                    bool untouched = strict_eq(value, exports) && exports.as_obj().entries.empty();
                    if (!untouched) module->default_export = value;
                    break;
                }
    }
    // Matches the push above. No return lies between the two, so `loading` holds exactly the
    // modules being evaluated; an early return added there would have to pop as well.
    loading.pop_back();
    // A failure that ends the conversion, or a throw that no catch took, fails the module.
    if (failing() && failure) return err(failure->message);
    return module;
}

// Collects top-level values that may be components, going by an upper-case first letter. Exported
// declarations arrive here under the kind of their export statement and are not collected; their
// values go to the module's exports instead.
void Interp::record_candidates(const Node& st, const Scope& scope, Module& module) {
    if (st.kind == Kind::FunctionDeclaration && st.a && starts_upper_case(st.a->str)) {
        module.components.push_back(scope.get(st.a->str).value_or(V()));
    } else if (st.kind == Kind::VariableDeclaration) {
        for (const Node* d : st.list) {
            if (!d->a || d->a->kind != Kind::Identifier || !starts_upper_case(d->a->str)) continue;
            V value = scope.get(d->a->str).value_or(V());
            // A variable's name is not enough, since constants may be capitalised too: `const Card
            // = () => ...` is kept, `const Title = "x"` is not.
            if (value.is(V::Tag::Fun) || value.is(V::Tag::Element)) module.components.push_back(value);
        }
    }
}

// Binds the local names of one import in `scope`. The specifier is tried as a stylesheet, then as
// an image, then as a module of the project, and last as a package, whose members come from
// package_member.
void Interp::import_declaration(const Node& decl, const Scope& scope, Module&, const std::string& path) {
    std::string spec(decl.str);
    std::string lower = ascii_lower(spec);
    if (ends_with(spec, ".css") || ends_with(spec, ".scss")) {
        if (auto file = resolve_file(spec, path)) {
            if (css_files_read < limits.max_css_files) {
                // Counted before the read, so a file that cannot be read also uses up one of the
                // allowed reads.
                ++css_files_read;
                if (auto text = host.read(*file)) add_css(*file, *text);
            }
        }
        // The default import is bound even when the stylesheet was not found or not read.
        // namespace_member answers each key of "cssModule" with the key itself, so `styles.card`
        // reads as "card".
        for (const Node* s : decl.list)
            if (s->kind == Kind::ImportDefaultSpecifier && s->b) scope.define(s->b->str, native_value(NativeKind::Namespace, "cssModule"));
        return;
    }
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg", ".avif", ".ico"}) {
        if (!ends_with(lower, ext)) continue;
        auto file = resolve_file(spec, path);
        // An image import evaluates to its path as text. When no file is found the specifier
        // itself is used, so the binding still holds a string.
        V value = s(file ? display(*file) : spec);
        for (const Node* sp : decl.list)
            if (sp->kind == Kind::ImportDefaultSpecifier && sp->b) scope.define(sp->b->str, value);
        return;
    }
    // Null both for a specifier that names no module of the project and for a module that failed
    // to load; either way the names below are bound as members of a package.
    std::shared_ptr<Module> module = resolve_module(spec, path);
    for (const Node* sp : decl.list) {
        if (!sp->b || sp->has(flag::type_only)) continue;
        std::string local(sp->b->str);
        if (module) {
            if (sp->kind == Kind::ImportDefaultSpecifier) {
                // The value is taken once, at the time of the import. A variable that the
                // exporting module reassigns later does not change this binding.
                scope.define(local, module->export_of("default"));
            } else if (sp->kind == Kind::ImportSpecifier) {
                scope.define(local, module->export_of(sp->a ? export_name(*sp->a) : local));
            } else {
                // A copy, so that adding "default" for the namespace object leaves the module's
                // own export list as it was.
                auto entries = module->exports;
                if (module->default_export) entries.emplace_back("default", *module->default_export);
                scope.define(local, obj(std::move(entries)));
            }
            continue;
        }
        if (sp->kind == Kind::ImportNamespaceSpecifier) {
            if (spec == "react" || spec == "preact") {
                scope.define(local, native_value(NativeKind::Namespace, "React"));
            } else if (auto library = icon_library(spec)) {
                V set = native_value(NativeKind::IconSet, "");
                set.as_native().library = *library;
                scope.define(local, set);
            } else if (auto family = radix_family(spec)) {
                // For example `import * as D from "@radix-ui/react-dialog"` binds the component
                // "radix:Dialog".
                scope.define(local, native_value(NativeKind::NamedComponent, "radix:" + *family));
            } else {
                scope.define(local, native_value(NativeKind::ComponentNamespace, ""));
            }
        } else if (sp->kind == Kind::ImportDefaultSpecifier) {
            // The local name goes along because package_member names components after it when the
            // package is not a known one.
            scope.define(local, package_member(spec, "default", local));
        } else {
            scope.define(local, package_member(spec, sp->a ? export_name(*sp->a) : local, local));
        }
    }
}

void Interp::export_declaration(const Node& st, const Scope& scope, Module& module, const std::string& path) {
    if (st.kind == Kind::ExportDefaultDeclaration) {
        const Node* d = st.a;
        if (d == nullptr) return;
        if (d->kind == Kind::FunctionDeclaration) {
            // A named function was bound in pass 1, and its value is reused so that the export and
            // the local name are the same function. An unnamed one is created here.
            module.default_export = d->a ? scope.get(d->a->str).value_or(V()) : function(*d, scope);
        } else if (d->kind == Kind::ClassDeclaration || d->kind == Kind::TSInterfaceDeclaration) {
            // An undefined default is still a default: it is set, so load_source does not look for
            // a CommonJS value afterwards.
            module.default_export = V();
        } else {
            module.default_export = eval(*d, scope);
        }
        return;
    }
    if (st.kind == Kind::ExportAllDeclaration) {
        std::shared_ptr<Module> from = resolve_module(st.str, path);
        if (!from) return;
        // Without a name, as in `export * from`, the exports are added one by one. The default is
        // kept apart in `default_export` and so is not passed on. With a name they become a single
        // object under that name.
        if (st.a == nullptr) {
            // Copied first because the other module keeps its exports, and because a file that
            // re-exports itself would otherwise grow the list being walked.
            auto copy = from->exports;
            for (auto& e : copy) module.exports.push_back(std::move(e));
        } else {
            module.exports.emplace_back(export_name(*st.a), obj(from->exports));
        }
        return;
    }
    // Named exports.
    if (st.a) {
        if (st.a->kind == Kind::FunctionDeclaration) {
            // Bound in pass 1: executing again would make a second function value.
        } else {
            exec_declaration(*st.a, scope);
        }
        // Runs after the declaration has been executed, as the values are read from the scope at
        // this point.
        for (const std::string& name : declared_names(*st.a))
            module.exports.emplace_back(name, scope.get(name).value_or(V()));
        return;
    }
    if (st.has(flag::type_only)) return;
    if (!st.has(flag::has_source)) {
        for (const Node* sp : st.list) {
            if (sp->has(flag::type_only) || !sp->a || !sp->b) continue;
            std::string local = export_name(*sp->a);
            std::string exported = export_name(*sp->b);
            V value = scope.get(local).value_or(V());
            // `export { x as default }` sets the same field as `export default x`, so importers
            // need not tell the two forms apart.
            if (exported == "default") module.default_export = value;
            else module.exports.emplace_back(exported, value);
        }
        return;
    }
    std::string spec(st.str);
    std::shared_ptr<Module> from = resolve_module(spec, path);
    for (const Node* sp : st.list) {
        if (sp->has(flag::type_only) || !sp->a || !sp->b) continue;
        std::string local = export_name(*sp->a);
        std::string exported = export_name(*sp->b);
        // Without a module behind the specifier the name is taken from the package, with the
        // exported name in the role of the local one.
        module.exports.emplace_back(exported, from ? from->export_of(local) : package_member(spec, local, exported));
    }
}

// ---- Resolution ----

std::optional<std::string> Interp::resolve_file(std::string_view spec, std::string_view from) {
    if (spec.empty()) return std::nullopt;
    std::vector<std::string> bases;
    if (spec.front() == '.') {
        std::string dir = directory_of(from);
        if (dir.empty()) return std::nullopt;
        bases.push_back(join(dir, spec));
    } else if (spec.starts_with("@/") || spec.starts_with("~/")) {
        if (!root) return std::nullopt;
        std::string_view rest = spec.substr(2);
        // The alias folders are tried in this order: with root "/p", "@/ui/x" is looked up at
        // "/p/src/ui/x", then "/p/ui/x", then "/p/app/ui/x". All endings are tried on one base
        // before the next base.
        bases.push_back(join(join(*root, "src"), rest));
        bases.push_back(join(*root, rest));
        bases.push_back(join(join(*root, "app"), rest));
    } else if (spec.front() == '/') {
        bases.emplace_back(spec);
    } else {
        return std::nullopt;
    }
    for (std::string& base : bases) {
        base = normalize(base);
        // A name with an extension is first tried as written. If it is not there the endings are
        // still added, so "./Button.styles" can find "Button.styles.tsx". A name without an
        // extension, such as "./Button", goes straight to "Button.tsx" and later to
        // "Button/index.tsx".
        if (last_component_has_extension(base) && host.exists(base)) return base;
        for (const char* ext : {"tsx", "ts", "jsx", "js", "mjs"}) {
            std::string candidate = base + "." + ext;
            if (host.exists(candidate)) return candidate;
        }
        for (const char* ext : {"tsx", "ts", "jsx", "js"}) {
            std::string candidate = join(base, std::string("index.") + ext);
            if (host.exists(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

// Tries the project's files first and then the host's registry items. A file that exists but fails
// to load gives null without a look at the registry.
std::shared_ptr<Module> Interp::resolve_module(std::string_view spec, std::string_view from) {
    if (auto file = resolve_file(spec, from)) {
        auto loaded = load_module(*file);
        return loaded ? loaded.value() : nullptr;
    }
    // TypeScript endings are dropped, so "@/components/ui/button.tsx" and "@/components/ui/button"
    // name the same item, "button".
    std::string name(spec);
    while (ends_with(name, ".tsx")) name.resize(name.size() - 4);
    while (ends_with(name, ".ts")) name.resize(name.size() - 3);
    std::string item;
    if (ends_with(name, "lib/utils")) {
        item = "utils";
    } else {
        // The last "/ui/" counts, and everything after it must be a plain registry name:
        // "x/ui/a/b" leaves "a/b", which is refused because of its slash.
        size_t ui = name.rfind("/ui/");
        if (ui == std::string::npos) return nullptr;
        item = name.substr(ui + 4);
        if (!registry_name(item)) return nullptr;
    }
    std::string virtual_path = "/__shadcn__/" + item + ".tsx";
    // load_source does not consult the map itself, so the lookup is needed here. It makes
    // different specifiers for one item share a single module.
    if (auto it = modules.find(virtual_path); it != modules.end()) return it->second;
    auto source = host.registry_item(item);
    if (!source) return nullptr;
    auto loaded = load_source(std::move(*source), virtual_path);
    return loaded ? loaded.value() : nullptr;
}

// Turns a site-absolute URL into the file under the project's public folder: with root "/p",
// "/logo.svg" gives "/p/public/logo.svg" if that exists. Anything else comes back unchanged,
// including "//host/x", which names another host.
std::string Interp::public_asset(std::string_view src) {
    if (!src.starts_with("/") || src.starts_with("//") || !root) return std::string(src);
    // Normalised, and answered only inside the public folder: "/../x" names nothing there.
    std::string public_dir = normalize(join(*root, "public"));
    std::string candidate = normalize(join(public_dir, src.substr(1)));
    // The added slash makes the prefix end at a folder boundary; without it "/../public-old/x"
    // would pass as being inside "/p/public".
    if (!candidate.starts_with(public_dir + "/")) return std::string(src);
    return host.exists(candidate) ? display(candidate) : std::string(src);
}

// ---- CSS ----

void Interp::add_css(const std::string& path, std::string_view text) {
    Css entry;
    entry.text = inline_css_imports(text, path, 0);
    // Searched after inlining, so a marker in an imported file counts too. `@import "tailwindcss"`
    // is not a relative import and stays in the text, where the quoted marker finds it.
    for (const char* marker : {"@tailwind", "\"tailwindcss\"", "'tailwindcss'", "@theme", "@apply"})
        if (entry.text.find(marker) != std::string::npos) entry.tailwind = true;
    css.push_back(std::move(entry));
}

// Replaces relative @import lines with the text of their files, working line by line; an import is
// recognised only at the start of a line, after blanks. At the depth limit the text is returned
// with its imports in place, which also ends files that import each other.
std::string Interp::inline_css_imports(std::string_view text, const std::string& from, int depth) {
    if (depth >= limits.max_css_depth) return std::string(text);
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The line break stays part of the line, so lines that are copied through come out byte
        // for byte.
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(start, next - start);
        start = next;
        std::string_view content = trim(line);
        if (!content.starts_with("@import")) {
            out += line;
            continue;
        }
        std::string_view rest = trim(content.substr(7));
        while (!rest.empty() && rest.back() == ';') rest.remove_suffix(1);
        rest = trim(rest);
        // The unwrapping goes in steps: `url("./base.css");` loses its semicolon, then the url( )
        // around it, then the quotes, which leaves ./base.css.
        if (rest.starts_with("url(") && rest.ends_with(")")) rest = rest.substr(4, rest.size() - 5);
        size_t space = rest.find_first_of(" \t");
        std::string_view target = space == std::string_view::npos ? rest : rest.substr(0, space);
        while (!target.empty() && (target.front() == '"' || target.front() == '\'')) target.remove_prefix(1);
        while (!target.empty() && (target.back() == '"' || target.back() == '\'')) target.remove_suffix(1);
        // Only targets that begin with a dot are files beside this one. Package names and full
        // URLs keep their line, as do all imports once the file limit is reached.
        if (!target.starts_with(".") || css_files_read >= limits.max_css_files) {
            out += line;
            continue;
        }
        std::string file = normalize(join(directory_of(from), target));
        ++css_files_read;
        auto imported = host.read(file);
        // A file that is missing or would exceed the byte limit leaves the @import line in place;
        // its bytes are not counted, though the read is.
        if (!imported || css_bytes_inlined + imported->size() > limits.max_css_bytes) {
            out += line;
            continue;
        }
        css_bytes_inlined += imported->size();
        // The imported file becomes the new `from`, so its own imports resolve against its own
        // folder.
        out += inline_css_imports(*imported, file, depth + 1);
        // The line break of the @import line went with it, and the imported text may end without
        // one; this keeps the next line from joining its last rule.
        out += '\n';
    }
    return out;
}

bool Interp::project_uses_tailwind_v3() {
    if (!root) return false;
    if (auto text = host.read(join(*root, "package.json"))) {
        // With exceptions turned off, text that is not JSON gives a discarded value. That is not
        // an object, so the check below sends it on to the config files.
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_object()) {
            const nlohmann::json* version = nullptr;
            // "dependencies" comes first, and the search stops at the first section that gives the
            // version as a string.
            for (const char* section : {"dependencies", "devDependencies"}) {
                auto it = json.find(section);
                if (it == json.end() || !it->is_object()) continue;
                auto tw = it->find("tailwindcss");
                if (tw != it->end() && tw->is_string()) {
                    version = &*tw;
                    break;
                }
            }
            if (version) {
                std::string_view v = version->get_ref<const std::string&>();
                while (!v.empty() && (v.front() == '^' || v.front() == '~' || v.front() == '=' || v.front() == 'v'))
                    v.remove_prefix(1);
                // A declared version settles the answer and the config files are not consulted:
                // "^3" loses its caret and gives true, while a text such as "latest" gives false.
                return !v.empty() && v.front() == '3';
            }
        }
    }
    // Reached only when package.json gives no version string for the package; a config file in the
    // root then decides.
    for (const char* ext : {"js", "ts", "cjs", "mjs"})
        if (host.exists(join(*root, std::string("tailwind.config.") + ext))) return true;
    return false;
}

}  // namespace design_core::jsx
