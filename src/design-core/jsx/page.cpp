/*
 * Turns one component source into a complete HTML document held in a string. `jsx_to_html` wraps
 * the host so that its texts are UTF-8, then runs a `Conversion` on a deep stack and repairs
 * surrogates in the result. `Conversion::run` loads the module, picks an element, wraps it in
 * layouts, renders it and writes head and body. Its steps share the interpreter's `css` and
 * `fonts` lists, so their order matters: style sheets are gathered first, the fallback theme is
 * decided from the rendered markup, and only then is the Tailwind version chosen and the head
 * written.
 */
#include "design-core/jsx/page.h"

#include <pthread.h>

#include <filesystem>
#include <functional>
#include <span>

#include "design-core/html/encoding.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/text.h"
#include "design-core/style/theme.h"

namespace design_core::jsx {

namespace fs = std::filesystem;

// Colours resolve in two steps, so a sheet can change `--primary` without touching the utilities:
// `bg-primary` uses `--color-primary`, which `@theme inline` maps to `var(--primary)`, here
// oklch(0.205 0 0). Radii derive from `--radius`: 0.625rem is 10px at a 16px root, so
// `--radius-md` is 8px. The text carries its own Tailwind import, so it can be added as a sheet by
// itself.
const std::string_view DEFAULT_THEME = R"(@import "tailwindcss";

@custom-variant dark (&:is(.dark *));

@theme inline {
  --color-background: var(--background);
  --color-foreground: var(--foreground);
  --color-card: var(--card);
  --color-card-foreground: var(--card-foreground);
  --color-popover: var(--popover);
  --color-popover-foreground: var(--popover-foreground);
  --color-primary: var(--primary);
  --color-primary-foreground: var(--primary-foreground);
  --color-secondary: var(--secondary);
  --color-secondary-foreground: var(--secondary-foreground);
  --color-muted: var(--muted);
  --color-muted-foreground: var(--muted-foreground);
  --color-accent: var(--accent);
  --color-accent-foreground: var(--accent-foreground);
  --color-destructive: var(--destructive);
  --color-border: var(--border);
  --color-input: var(--input);
  --color-ring: var(--ring);
  --radius-sm: calc(var(--radius) - 4px);
  --radius-md: calc(var(--radius) - 2px);
  --radius-lg: var(--radius);
  --radius-xl: calc(var(--radius) + 4px);
}

:root {
  --radius: 0.625rem;
  --background: oklch(1 0 0);
  --foreground: oklch(0.145 0 0);
  --card: oklch(1 0 0);
  --card-foreground: oklch(0.145 0 0);
  --popover: oklch(1 0 0);
  --popover-foreground: oklch(0.145 0 0);
  --primary: oklch(0.205 0 0);
  --primary-foreground: oklch(0.985 0 0);
  --secondary: oklch(0.97 0 0);
  --secondary-foreground: oklch(0.205 0 0);
  --muted: oklch(0.97 0 0);
  --muted-foreground: oklch(0.556 0 0);
  --accent: oklch(0.97 0 0);
  --accent-foreground: oklch(0.205 0 0);
  --destructive: oklch(0.577 0.245 27.325);
  --border: oklch(0.922 0 0);
  --input: oklch(0.922 0 0);
  --ring: oklch(0.708 0 0);
}

@layer base {
  * { @apply border-border outline-ring/50; }
  body { @apply bg-background text-foreground; }
}
)";

namespace {

// The result is a view into the caller's text, which must outlive it.
std::string_view ltrim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n' ||
                          s.front() == '\f'))
        s.remove_prefix(1);
    return s;
}
std::string_view trim(std::string_view s) {
    s = ltrim(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Only A to Z change, so the length stays the same and the bytes of multi-byte UTF-8 characters
// are untouched.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// "/a/page.tsx" gives "/a", "/page.tsx" gives "/", and a bare "page.tsx" gives an empty string.
// "/" gives itself again, so a loop that climbs with this must test for "/" on its own.
std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

// Only the last extension goes: "page.tsx" gives "page", but "page.test.tsx" gives "page.test".
std::string file_stem(const std::string& path) { return fs::path(path).stem().string(); }
std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// Each line with its line break, for line filters.
template <typename F>
std::string filter_lines(std::string_view text, F keep) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(start, next - start);
        // `keep` sees the line without its indentation, so it can test prefixes directly, while
        // the line is copied out with its indentation intact.
        if (keep(ltrim(line))) out += line;
        start = next;
    }
    return out;
}

// Text inside a style element cannot end it: "</style" is written "<\/style", which CSS reads the same.
std::string style_text(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (size_t i = 0; i < css.size(); ++i) {
        // "</style" is 7 characters long, so the size test keeps both the index and the
        // 5-character substring in range. Any letter case matches, as HTML tag names ignore case.
        if (css[i] == '<' && i + 7 <= css.size() && css[i + 1] == '/' && ascii_lower(css.substr(i + 2, 5)) == "style") {
            out += "<\\/";
            // Skips the "/" just written, and the loop's own step skips the "<". The letters of
            // "style" are then copied in their original case.
            ++i;
            continue;
        }
        out += css[i];
    }
    return out;
}

// JSON inside a script element: "<" written as \u003c, so that "</script>" cannot end it.
std::string script_json(std::string_view json) {
    std::string out;
    for (char c : json) {
        // In JSON a "<" can stand only inside a string, where the escape reads back as the same
        // character.
        if (c == '<') out += "\\u003c";
        else out += c;
    }
    return out;
}

// A CSS string in single quotes (CSS Syntax 3 §4.3.5 reads the escapes back).
std::string css_string(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n' || c == '\r') {
            // The space ends the hexadecimal escape. Without it a following "b" would be read as
            // part of the number, as in "\ab".
            out += "\\a ";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string attribute(std::string_view value) {
    // Quotes are replaced after `escape` has run, so that the "&" of "&quot;" does not pass
    // through it.
    std::string out = escape(value);
    std::string quoted;
    for (char c : out) {
        if (c == '"') quoted += "&quot;";
        else quoted += c;
    }
    return quoted;
}

// Runs `work` on a thread with a stack of `stack_bytes` and waits for it; on a system that refuses such a
// thread the work runs on the caller's.
void run_with_stack(size_t stack_bytes, const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_t thread;
    // pthread takes a plain function and one pointer, so the lambda captures nothing and receives
    // the address of `work`.
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
        pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work)) == 0) {
        pthread_attr_destroy(&attr);
        // `work` and whatever it captures by reference belong to the caller's frame, so returning
        // before the thread ends would leave it with dangling references.
        pthread_join(thread, nullptr);
        return;
    }
    pthread_attr_destroy(&attr);
    work();
}

// These are looked for as plain substrings of the rendered markup, so "hover:bg-primary/90" counts
// as a use of "bg-primary". One hit is enough to bring in `DEFAULT_THEME`.
constexpr std::string_view THEME_CLASSES[] = {
    "bg-primary", "text-primary", "bg-secondary", "text-muted-foreground", "bg-muted", "bg-background",
    "text-foreground", "bg-card", "text-card-foreground", "bg-accent", "border-input", "bg-destructive",
    "border-border", "ring-ring", "bg-popover",
};

// Text as node reads a source file: bytes that are not UTF-8 become U+FFFD (WHATWG Encoding, "UTF-8
// decode"), so a page made from them is UTF-8 too.
std::optional<std::string> as_utf8(std::optional<std::string> text) {
    // An absent text stays absent, which keeps "no such file" apart from an empty file.
    if (!text) return text;
    return html::decode(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()), "UTF-8");
}

// The caller's host, every text it gives read as UTF-8.
class Utf8Host : public JsxHost {
public:
    explicit Utf8Host(JsxHost& host) : host_(host) {}
    std::optional<std::string> read(const std::string& path) override { return as_utf8(host_.read(path)); }
    bool exists(const std::string& path) override { return host_.exists(path); }
    std::optional<std::string> icon(std::string_view library, std::string_view name) override {
        return as_utf8(host_.icon(library, name));
    }
    std::optional<std::string> snippet_theme(std::string_view source) override {
        return as_utf8(host_.snippet_theme(source));
    }
    std::optional<std::string> registry_item(std::string_view name) override {
        return as_utf8(host_.registry_item(name));
    }

private:
    // Borrowed: the wrapped host must outlive this object.
    JsxHost& host_;
};

// `host` and `options` are borrowed and must live until `run` returns. An absent `path` means
// pasted text, which has no project root and no layouts.
struct Conversion {
    std::string source;
    std::optional<std::string> path;
    JsxHost& host;
    const PageOptions& options;

    Result<std::string, std::string> run();
    std::optional<V> entry(Interp& interp, const Module& module);
};

// An element is taken as it stands. A function is wrapped in a component element with empty props,
// so that rendering can treat both alike. Other values, such as a string or a plain object, give
// none.
std::optional<V> entry_element(Interp& interp, const V& value) {
    if (value.is(V::Tag::Element)) return value;
    if (value.is(V::Tag::Fun) || value.is(V::Tag::Native)) {
        auto* e = new Element();
        e->ty = ElType::Component;
        e->component = value;
        e->props = interp.obj({});
        return V::adopt(V::Tag::Element, e);
    }
    return std::nullopt;
}

// Candidates are tried from the most to the least explicit. A default export that is neither an
// element nor a function does not end the search but falls through to the next candidate.
std::optional<V> Conversion::entry(Interp& interp, const Module& module) {
    if (module.default_export)
        if (auto e = entry_element(interp, *module.default_export)) return e;
    // Walks backwards, so the last matching entry of `exports` wins. The upper-case test passes
    // over helpers such as `cn`, which are functions but not components.
    for (auto it = module.exports.rbegin(); it != module.exports.rend(); ++it)
        if (starts_upper_case(it->first) && it->second.is(V::Tag::Fun))
            return entry_element(interp, it->second);
    if (module.last_element) return module.last_element;
    if (!module.components.empty()) return entry_element(interp, module.components.back());
    return std::nullopt;
}

Result<std::string, std::string> Conversion::run() {
    // The root decides more than paths: with one, the usual global sheets and the Tailwind config
    // are looked up; without one, the host may be asked for a snippet theme.
    std::optional<std::string> root = path ? find_project_root(*path) : std::nullopt;
    Interp interp(host, root);
    std::string module_path = path.value_or("snippet.tsx");
    auto loaded = interp.load_source(source, module_path);
    if (!loaded) return err(std::move(loaded).error());
    std::optional<V> element = entry(interp, *loaded.value());
    if (!element) return err(std::string("no component to render was found"));

    // Layouts, innermost first, for an app-router page.
    if (path && file_stem(*path) == "page") {
        std::vector<std::string> layouts;
        std::string dir = directory_of(*path);
        // The stop test comes after the lookup, so the `app` directory's own layout is included.
        // For "/p/app/blog/page.tsx" this tries "/p/app/blog", then "/p/app", and ends. A relative
        // path ends when its directory becomes empty.
        while (!dir.empty()) {
            for (const char* ext : {"tsx", "jsx", "js", "ts"}) {
                std::string candidate = dir + (dir == "/" ? "" : "/") + "layout." + ext;
                if (host.exists(candidate)) {
                    layouts.push_back(candidate);
                    // At most one layout per directory, the first extension that exists.
                    break;
                }
            }
            if (file_name(dir) == "app" || (root && dir == *root) || dir == "/") break;
            dir = directory_of(dir);
        }
        for (const std::string& layout : layouts) {
            auto m = interp.load_module(layout);
            // A layout that does not load or has no default export is left out, and the page is
            // wrapped by the remaining ones.
            if (!m || !m.value()->default_export) continue;
            auto* e = new Element();
            e->ty = ElType::Component;
            e->component = *m.value()->default_export;
            e->props = interp.obj({{"children", *element}});
            // The element so far becomes the `children` of the layout, which then takes its place.
            // As the list runs from inner to outer, the last one wrapped is the outermost.
            element = V::adopt(V::Tag::Element, e);
        }
    }

    // This has to follow the loading of the layouts, since a sheet they bring in makes the lookup
    // needless. Every listed sheet that exists is added, not just the first.
    if (interp.css.empty() && root) {
        for (const char* sheet : {"app/globals.css", "src/app/globals.css", "src/index.css", "src/globals.css",
                                  "styles/globals.css", "src/styles/globals.css", "app/global.css", "src/App.css"}) {
            std::string file = *root + "/" + sheet;
            if (auto text = host.read(file)) interp.add_css(file, *text);
        }
    }

    // Evaluated afresh on each call, because the steps below add sheets and so change the answer.
    auto any_tailwind = [&] {
        return std::any_of(interp.css.begin(), interp.css.end(), [](const Css& c) { return c.tailwind; });
    };
    if (!root && !any_tailwind()) {
        if (auto theme = host.snippet_theme(source)) {
            // Collects the font families the theme names, so that their links reach the head. In a
            // line like "--font-sans: Inter, sans-serif;" the name is what precedes the colon, and
            // the value loses its semicolon before `first_family` reads it.
            size_t start = 0;
            while (start < theme->size()) {
                size_t end = theme->find('\n', start);
                if (end == std::string::npos) end = theme->size();
                std::string_view line = trim(std::string_view(*theme).substr(start, end - start));
                start = end + 1;
                size_t colon = line.find(':');
                if (colon == std::string_view::npos) continue;
                std::string_view name = line.substr(0, colon);
                // `--font-weight-*` shares the prefix but holds numbers, not families.
                if (!name.starts_with("--font-") || name.starts_with("--font-weight")) continue;
                std::string_view value = trim(line.substr(colon + 1));
                while (!value.empty() && value.back() == ';') value.remove_suffix(1);
                auto family = first_family(value);
                if (!family) continue;
                bool known = std::any_of(interp.fonts.begin(), interp.fonts.end(),
                                         [&](const Font& f) { return f.family == *family; });
                // With no weights listed the head uses its default ones, and with an empty class
                // name it writes no class rule.
                if (!known) interp.fonts.push_back(Font{*family, "", {}, std::nullopt, ""});
            }
            std::string text = *theme;
            std::string_view rest = ltrim(text);
            // `static` makes Tailwind emit every theme variable, including those no utility uses
            // but an inline style may read through `var()`. The 8 characters dropped are "@theme
            // {".
            if (rest.starts_with("@theme {")) text = "@theme static {" + std::string(rest.substr(8));
            // Marked as a Tailwind sheet, so `any_tailwind` holds from here on and `DEFAULT_THEME`
            // is not added on top.
            interp.css.push_back(Css{"@import \"tailwindcss\";\n" + text, true});
        }
    }

    std::vector<Html> nodes = interp.render(*element, 0);
    // A throw no catch took, or a construct the evaluator does not run, ends the conversion with its line.
    if (interp.failing() && interp.failure) return err(interp.failure->message);
    // A run cut short at a bound gives no page: a partial page would read as the whole one.
    if (auto stopped = stopped_message(interp.budget.stopped(), interp.limits)) return err(std::move(*stopped));
    bool v3_project = interp.project_uses_tailwind_v3();
    // The markup is written here only to be searched, which is why this follows rendering. Version
    // 3 projects are left out because `DEFAULT_THEME` is in version 4 syntax, such as `@theme`.
    if (!any_tailwind() && !v3_project) {
        std::string body;
        write_html(nodes, body);
        for (std::string_view cls : THEME_CLASSES)
            if (body.find(cls) != std::string::npos) {
                interp.css.push_back(Css{std::string(DEFAULT_THEME), true});
                break;
            }
    }
    // Taken after the fallback theme may have been added, so it is true only when the page has no
    // Tailwind sheet at all.
    bool tailwind_set_empty = !any_tailwind();
    // A single sheet with an `@tailwind` directive switches the whole page to version 3, since
    // only one of the two scripts is written.
    bool v3 = std::any_of(interp.css.begin(), interp.css.end(),
                          [](const Css& c) { return c.tailwind && c.text.find("@tailwind") != std::string::npos; }) ||
              (tailwind_set_empty && v3_project);

    std::string head = "<meta charset=\"utf-8\">";
    if (v3) {
        head += "<script src=\"" + attribute(options.tailwind_v3_script) + "\"></script>";
        if (root) {
            for (const char* ext : {"ts", "js", "mjs", "cjs"}) {
                std::string config = *root + "/tailwind.config." + ext;
                if (!host.exists(config)) continue;
                auto m = interp.load_module(config);
                // Written after the script element above, which defines the global `tailwind`
                // object this assigns to. The first config file found is the only one tried, even
                // when it does not load.
                if (m && m.value()->default_export)
                    head += "<script>tailwind.config = " + script_json(to_json(*m.value()->default_export)) + "</script>";
                break;
            }
        }
    } else {
        head += "<script src=\"" + attribute(options.tailwind_v4_script) + "\"></script>";
    }
    // Sheets keep their order in the list, because the cascade lets later rules win.
    for (const Css& c : interp.css) {
        if (!c.tailwind) {
            head += "<style>" + style_text(c.text) + "</style>";
        } else if (v3) {
            head += "<style>" + style_text(filter_lines(c.text, [](std::string_view l) { return !l.starts_with("@tailwind"); })) +
                    "</style>";
        } else {
            // Plugins, configs and sources point at files or packages that a script in the browser
            // cannot load from the project. Of the imports only Tailwind's own stay: `@import
            // "tailwindcss"` and `@import "tailwindcss/preflight"` pass, while `@import "./x.css"`
            // and the `url(...)` form are dropped.
            std::string kept = filter_lines(c.text, [](std::string_view l) {
                if (l.starts_with("@plugin") || l.starts_with("@config") || l.starts_with("@source")) return false;
                if (l.starts_with("@import")) {
                    std::string_view rest = trim(l.substr(7));
                    return rest.size() > 1 && (rest[0] == '"' || rest[0] == '\'') && rest.substr(1).starts_with("tailwindcss");
                }
                return true;
            });
            // Browsers ignore a style element of this type, which leaves its text for the Tailwind
            // script to compile.
            head += "<style type=\"text/tailwindcss\">" + style_text(kept) + "</style>";
        }
    }
    for (const Font& f : interp.fonts) {
        std::vector<std::string> weights = f.weights;
        if (weights.empty()) weights = {"300", "400", "500", "600", "700", "800"};
        std::string family = f.family;
        for (char& c : family)
            if (c == ' ') c = '+';
        // One link per weight, so that a weight the family does not offer loses only its own
        // request and not the others. "Open Sans" at 400 asks for "family=Open+Sans:wght@400".
        for (const std::string& w : weights)
            head += "<link rel=\"stylesheet\" href=\"" +
                    attribute(options.google_fonts + "/css2?family=" + family + ":wght@" + w + "&display=swap") + "\">";
        if (!f.class_name.empty()) {
            std::string rules = "." + f.class_name + "{font-family:" + css_string(f.family) + "}";
            // The second class only sets a custom property: the family takes effect where other
            // rules read that variable.
            if (f.variable_class) rules += "." + *f.variable_class + "{" + f.variable + ":" + css_string(f.family) + "}";
            head += "<style>" + style_text(rules) + "</style>";
        }
    }

    // A root layout may render the `html` element itself, and nesting it in another body would
    // lose its attributes, such as a "dark" class. Its attributes are therefore kept and its head
    // children are placed after the generated head, where their styles come later in the cascade.
    if (nodes.size() == 1 && nodes[0].kind == Html::Kind::Element && nodes[0].tag == "html") {
        const Html& html = nodes[0];
        std::string attrs, head_extra, rest;
        for (const auto& [name, value] : html.attrs) attrs += " " + name + "=\"" + attribute(value) + "\"";
        for (const Html& child : html.children) {
            if (child.kind == Html::Kind::Element && child.tag == "head") write_html(child.children, head_extra);
            else write_html({child}, rest);
        }
        return "<!doctype html><html" + attrs + "><head>" + head + head_extra + "</head>" + rest + "</html>";
    }
    std::string body;
    write_html(nodes, body);
    return "<!doctype html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

}  // namespace

std::optional<std::string> find_project_root(std::string_view file) {
    std::error_code ec;
    // Made absolute so that a relative path can climb above the working directory. If that fails
    // the path is empty, the loop does not run, and the result is none.
    fs::path dir = fs::absolute(fs::path(file), ec).parent_path();
    while (!dir.empty()) {
        if (fs::exists(dir / "package.json", ec)) return dir.string();
        // Tested after the lookup, so the root directory is searched too. The parent of "/" is "/"
        // again, so without this the loop would not end.
        if (dir == dir.root_path()) break;
        dir = dir.parent_path();
    }
    return std::nullopt;
}

Result<std::string, std::string> jsx_to_html(std::string source, std::optional<std::string> path, JsxHost& host,
                                             const PageOptions& options) {
    Utf8Host text_host(host);
    // `as_utf8` returns none only when given none, so the dereference always has a value here.
    Conversion conversion{*as_utf8(std::move(source)), std::move(path), text_host, options};
    // Optional because the result is built on the other thread. It is set once `run_with_stack`
    // returns, as that waits for the work.
    std::optional<Result<std::string, std::string>> result;
    run_with_stack(64u << 20, [&] { result.emplace(conversion.run()); });
    // The page leaves as UTF-8: halves of a character written next to each other make it again, and a
    // lone surrogate left is written as U+FFFD, as an encoder writes it.
    if (result->ok()) {
        // Joining must come first: replacing first would turn both halves of a valid pair, such as
        // D83D and DE00, into U+FFFD.
        join_surrogate_halves(result->value());
        replace_lone_surrogates(result->value());
    }
    return std::move(*result);
}

// The tests run in order and the first that decides wins, so the clear signs of HTML are ruled out
// before the looser hints of JSX are tried.
bool looks_like_jsx(std::string_view text) {
    std::string_view t = ltrim(text);
    if (t.starts_with("(")) {
        std::string_view rest = ltrim(t.substr(1));
        // "(<div>" is component source, but "(<!--" is not. A parenthesis followed by something
        // else goes on to the tests below.
        if (rest.starts_with("<")) return !rest.starts_with("<!");
    }
    if (t.starts_with("<!")) return false;
    if (ascii_lower(t.substr(0, 5)) == "<html") return false;
    // "={" marks a braced attribute value, as in `<div style={{`. Text with a "<script" is not
    // accepted on this sign, because the script's own code may contain "={".
    if (t.starts_with("<") && t.find("={") != std::string_view::npos && t.find("<script") == std::string_view::npos)
        return true;
    // A module opening alone is not enough: without a "<" somewhere, the text holds no markup to
    // render.
    for (std::string_view start : {"import ", "export ", "function ", "const ", "\"use client\"", "'use client'"})
        if (t.starts_with(start) && t.find('<') != std::string_view::npos) return true;
    // Catches markup without braced values, such as `<div className="p-4">`.
    return t.find("className=") != std::string_view::npos;
}

}  // namespace design_core::jsx
