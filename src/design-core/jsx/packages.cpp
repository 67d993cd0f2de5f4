/*
 * Maps package names and their members to the evaluator's native values by comparing strings,
 * without loading any package code. The importer in modules.cpp calls package_member for names
 * whose specifier led to no module; known packages are tested first, and the spelling of the
 * member decides for the rest. icon_library and radix_family classify package names and also serve
 * namespace imports. Importing React's default gives a namespace value, whose members
 * namespace_member answers through the same react_member table that named imports use. Nothing is
 * stored between calls, so a result depends only on the arguments and the fixed tables.
 */
#include "design-core/jsx/packages.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <numbers>

#include "design-core/jsx/interp.h"
#include "design-core/jsx/methods.h"
#include "design-core/jsx/text.h"
#include "shaders/catalog.h"

namespace design_core::jsx {

namespace {

V builtin(std::string_view name) { return native_value(NativeKind::Builtin, std::string(name)); }

V named(std::string_view name) { return native_value(NativeKind::NamedComponent, std::string(name)); }

}  // namespace

std::optional<std::string> icon_library(std::string_view package) {
    if (one_of(package, {"lucide", "lucide-react", "lucide-solid", "lucide-vue-next"})) return "lucide";
    if (one_of(package, {"phosphor-react", "@phosphor-icons/react"})) return "phosphor";
    if (package == "@tabler/icons-react") return "tabler";
    // The 17 characters skipped are the prefix "@heroicons/react/". The remainder must equal one
    // of the listed styles, so "@heroicons/react/24/solid" gives "heroicons/24/solid" and any
    // other path gives none.
    for (std::string_view style : {"24/solid", "20/solid", "16/solid", "24/outline"})
        if (package.starts_with("@heroicons/react/") && package.substr(17) == style)
            return "heroicons/" + std::string(style);
    if (package == "@radix-ui/react-icons") return "radix";
    // A prefix test, because the sets are subpaths: "react-icons/fa" and "react-icons/md" both
    // give "react-icons".
    if (package.starts_with("react-icons")) return "react-icons";
    return std::nullopt;
}

// The component family in capitals without separators: "@radix-ui/react-dropdown-menu" gives
// "DropdownMenu". The slot and icon packages share the prefix but are not families; package_member
// answers them in branches of their own.
std::optional<std::string> radix_family(std::string_view package) {
    constexpr std::string_view prefix = "@radix-ui/react-";
    if (!package.starts_with(prefix) || package == "@radix-ui/react-slot" || package == "@radix-ui/react-icons")
        return std::nullopt;
    std::string family;
    bool capital = true;
    for (char c : package.substr(prefix.size())) {
        bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter_or_digit) {
            capital = true;
            continue;
        }
        // Only a lower-case letter is changed, and only at the start or after a separator. A digit
        // is copied and also ends the wait for a capital.
        family += capital && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        capital = false;
    }
    if (family.empty()) return std::nullopt;
    return family;
}

// The returned view points to static text and not to `member`, so it stays valid after the
// argument is gone. Names outside the lists, such as "useEffect", become "noop".
std::string_view react_member(std::string_view member) {
    static constexpr std::string_view SAME[] = {
        "use", "memo", "lazy", "useId", "cache", "useRef", "useMemo", "useState", "useReducer", "useContext",
        "forwardRef", "useCallback", "cloneElement", "useTransition", "useOptimistic", "createContext",
        "createElement", "isValidElement"};
    for (std::string_view name : SAME)
        if (name == member) return name;
    if (one_of(member, {"Fragment", "Suspense", "Profiler", "StrictMode"})) return "fragment";
    if (member == "Children") return "children";
    if (member == "createPortal") return "identity";
    return "noop";
}

// `member` is the exported name and `local` the name bound in the importing file. `local` matters
// where the result is a component named after its use, or where the member is just "default".
V Interp::package_member(std::string_view package, std::string_view member, std::string_view local) {
    if (one_of(package, {"react", "preact", "react-dom", "preact/hooks"}))
    {
        if (member == "default") return native_value(NativeKind::Namespace, "React");
        // Children imported by name is the same namespace as React.Children: its helpers are its members.
        if (member == "Children") return native_value(NativeKind::Namespace, "Children");
        return builtin(react_member(member));
    }
    if (one_of(package, {"clsx", "clsx/lite", "classnames"})) return builtin("clsx");
    if (package == "cn") return builtin("cn");
    if (one_of(package, {"cva", "class-variance-authority"})) {
        if (member == "cva" || member == "default") return builtin("cva");
        // Members the branch does not know are undefined here, unlike in the general case at the
        // end, which answers any name.
        return member == "cx" ? builtin("clsx") : V();
    }
    if (package == "tailwind-merge") {
        if (one_of(member, {"twMerge", "twJoin", "default"})) return builtin("twMerge");
        return member == "extendTailwindMerge" ? builtin("extendTailwindMerge") : V();
    }
    if (one_of(package, {"motion", "motion/react", "framer-motion"})) {
        if (member == "motion" || member == "m") return native_value(NativeKind::Motion, "");
        // These get the same empty component name that namespace_member gives for React.Fragment.
        if (one_of(member, {"AnimatePresence", "LazyMotion", "LayoutGroup", "MotionConfig"})) return named("");
        return member.starts_with("use") ? builtin("hookObject") : V();
    }
    if (one_of(package, {"next/link", "react-router", "react-router-dom", "@remix-run/react", "@tanstack/react-router"})) {
        if (one_of(member, {"Link", "NavLink", "default"})) return native_value(NativeKind::Link, "");
        return member.starts_with("use") ? builtin("hookObject") : named(local);
    }
    if (package == "next/image") return native_value(NativeKind::Image, "");
    if (one_of(package, {"next/router", "next/navigation", "next/headers"})) return builtin("hookObject");
    // The member is the font itself, so importing Inter gives the font value "Inter".
    if (package == "next/font/google") return native_value(NativeKind::GoogleFont, std::string(member));
    if (package == "radix-ui") {
        if (member == "Slot")
            return obj({{"Root", native_value(NativeKind::Slot, "")}, {"Slot", native_value(NativeKind::Slot, "")}});
        return named("radix:" + std::string(member));
    }
    if (package == "@radix-ui/react-slot") return native_value(NativeKind::Slot, "");
    // Named imports of a primitive's own package are its parts ({ Root, Trigger } from react-dialog).
    if (auto family = radix_family(package)) {
        // The root part is the family itself: Root from "@radix-ui/react-dialog" gives
        // "radix:Dialog", the same name as Dialog from "radix-ui". Trigger gives
        // "radix:Dialog.Trigger".
        if (member == "default" || member == "Root" || member.empty()) return named("radix:" + *family);
        if (starts_upper_case(member)) return named("radix:" + *family + "." + std::string(member));
        return member.starts_with("use") ? builtin("hookObject") : builtin("noop");
    }
    if (package == "@paper-design/shaders-react") {
        if (const shaders::Shader* shader = shaders::catalog().by_component(member))
            return native_value(NativeKind::ShaderComponent, shader->id);
        return named(local);
    }
    if (auto library = icon_library(package)) {
        // A default import carries no icon name, so the local name is used in its place.
        V icon = native_value(NativeKind::Icon, std::string(member == "default" ? local : member));
        icon.as_native().library = *library;
        return icon;
    }
    if (member.starts_with("use")) return builtin("hookObject");
    // "default" itself starts with a lower-case letter, so it is excepted: `import Chart from
    // "some-package"` becomes a component named Chart rather than a function.
    if (member != "default" && starts_lower_case(member)) return builtin("noop");
    return named(local);
}

// Answers `ns.key` for the global namespaces and for the namespace values made by imports.
// Constants come first; other keys of the JavaScript globals become method values tied to the
// namespace name.
V Interp::namespace_member(std::string_view ns, std::string_view key) {
    if (ns == "Math") {
        static constexpr std::pair<std::string_view, double> CONSTANTS[] = {
            {"E", std::numbers::e},           {"PI", std::numbers::pi},         {"LN2", std::numbers::ln2},
            {"LN10", std::numbers::ln10},     {"LOG2E", std::numbers::log2e},   {"LOG10E", std::numbers::log10e},
            {"SQRT2", std::numbers::sqrt2},   {"SQRT1_2", std::numbers::sqrt2 / 2}};
        for (const auto& [name, value] : CONSTANTS)
            if (key == name) return V::num(value);
    }
    if (ns == "Number") {
        // MIN_VALUE is the smallest positive double, which is subnormal, hence denorm_min and not
        // min, which gives the smallest normal one.
        static constexpr std::pair<std::string_view, double> CONSTANTS[] = {
            {"EPSILON", std::numeric_limits<double>::epsilon()},
            {"MAX_SAFE_INTEGER", 9007199254740991.0},
            {"MIN_SAFE_INTEGER", -9007199254740991.0},
            {"MAX_VALUE", std::numeric_limits<double>::max()},
            {"MIN_VALUE", std::numeric_limits<double>::denorm_min()},
            {"NaN", std::numeric_limits<double>::quiet_NaN()},
            {"POSITIVE_INFINITY", std::numeric_limits<double>::infinity()},
            {"NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity()}};
        for (const auto& [name, value] : CONSTANTS)
            if (key == name) return V::num(value);
    }
    // Answered before the membership check below, so any key of Intl yields a method value.
    if (ns == "Intl") return method_value(s(ns), key);
    if (one_of(ns, {"Math", "JSON", "Array", "Object", "Number", "String", "Promise", "Date"})) {
        // A member JavaScript has: a function the evaluator answers, or says it does not; any other is undefined.
        if (!js_namespace_member(ns, key)) return V();
        return method_value(s(ns), key);
    }
    if (ns == "React") {
        std::string_view name = react_member(key);
        // Fragments become a component with an empty name here, whereas package_member returns the
        // builtin "fragment" for the named import.
        if (name == "fragment") return named("");
        if (name == "children") return native_value(NativeKind::Namespace, "Children");
        return builtin(name);
    }
    if (ns == "Children") {
        if (key == "map" || key == "forEach") return builtin("childrenMap");
        if (key == "only") return builtin("childrenOnly");
        if (key == "count") return builtin("childrenCount");
        if (key == "toArray") return builtin("childrenToArray");
        return V();
    }
    // Only `env` exists, and it holds only NODE_ENV, so code that tests for a development build
    // takes its production branch.
    if (ns == "process") return key == "env" ? obj({{"NODE_ENV", s("production")}}) : V();
    // A class name reads as itself: `styles.card` gives "card".
    if (ns == "cssModule") return s(key);
    return builtin("noop");
}

}  // namespace design_core::jsx
