// jsx-driver: the JSX evaluator's stages on the command line, for oracles and debugging.
//
//   jsx-driver ast FILE         the syntax tree as ESTree JSON, or the parse failure (status 1)
//   jsx-driver ast FILE FILE... one JSON line per file: {"path","ast"} or {"path","error"}
//   jsx-driver eval FILE...     to_json of each file's last top-level expression statement, one a line;
//                               for one file, then a line per Google font it registered
//   jsx-driver eval --typed FILE...
//                               the same values as typed JSON (undefined, NaN, the infinities, -0, maps,
//                               sets, dates and errors marked), or "error: " and the failure, one a line
//   jsx-driver modules ENTRY [--registry DIR]
//                               the modules loaded from ENTRY (its folder is the project), their exports,
//                               defaults and components, the CSS collected and the Tailwind v3 answer
//   jsx-driver html SRC OUT [--project DIR]
//                               the page of SRC written to OUT, over a folder host (DIR, else the nearest
//                               folder with a package.json, else the file's folder)
//   jsx-driver ops              per input line "OP A [B]" (operands as JSON, or undefined), the value of
//                               the binary operator OP, or of "string", "number", "json", "loose", "strict"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <limits>

#include <nlohmann/json.hpp>

#include "design-core/jsx/interp.h"
#include "design-core/jsx/page.h"
#include "design-core/jsx/syntax.h"
#include "design-core/jsx/value.h"
#include "estree.h"

namespace {

namespace jsx = design_core::jsx;

std::optional<std::string> read_input(const std::string& path) {
    if (path == "-") {
        std::ostringstream out;
        out << std::cin.rdbuf();
        return std::cin.bad() ? std::nullopt : std::optional(out.str());
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return text;
}

int ast_command(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << "usage: jsx-driver ast FILE...\n";
        return 2;
    }
    if (args.size() == 1) {
        auto text = read_input(args[0]);
        if (!text) {
            std::cerr << "cannot read " << args[0] << "\n";
            return 1;
        }
        auto syntax = jsx::parse(std::move(*text), args[0]);
        if (!syntax) {
            std::cerr << syntax.error() << "\n";
            return 1;
        }
        std::cout << jsx_driver::estree_json((*syntax)->program()) << "\n";
        return 0;
    }
    for (const std::string& path : args) {
        std::string line = "{\"path\":";
        jsx::append_json_string(line, path);
        auto text = read_input(path);
        if (!text) {
            line += ",\"error\":\"cannot read\"}";
        } else if (auto syntax = jsx::parse(std::move(*text), path); !syntax) {
            line += ",\"error\":";
            jsx::append_json_string(line, syntax.error());
            line += "}";
        } else {
            line += ",\"ast\":" + jsx_driver::estree_json((*syntax)->program()) + "}";
        }
        std::cout << line << "\n";
    }
    return 0;
}

// An operand written as JSON (numbers, strings, booleans, null, arrays) or the word undefined.
jsx::V operand(const nlohmann::json& j, jsx::Heap& heap) {
    if (j.is_null()) return jsx::V::null();
    if (j.is_boolean()) return jsx::V::boolean(j.get<bool>());
    if (j.is_number()) return jsx::V::num(j.get<double>());
    if (j.is_string()) {
        const auto& text = j.get_ref<const std::string&>();
        if (text == "\u0001undefined") return jsx::V();
        if (text == "\u0001NaN") return jsx::V::num(std::numeric_limits<double>::quiet_NaN());
        if (text == "\u0001Infinity") return jsx::V::num(std::numeric_limits<double>::infinity());
        if (text == "\u0001-Infinity") return jsx::V::num(-std::numeric_limits<double>::infinity());
        return jsx::s(text);
    }
    std::vector<jsx::V> items;
    for (const auto& item : j) items.push_back(operand(item, heap));
    return heap.arr(std::move(items));
}

// A result as its kind and text: "n:" number, "s:" JSON string, "b:" boolean, "u", "z" null.
std::string typed(const jsx::V& v) {
    switch (v.tag()) {
    case jsx::V::Tag::Num: return "n:" + jsx::num_to_string(v.as_num());
    case jsx::V::Tag::Str: {
        std::string out = "s:";
        jsx::append_json_string(out, v.as_str());
        return out;
    }
    case jsx::V::Tag::Bool: return v.as_bool() ? "b:true" : "b:false";
    case jsx::V::Tag::Null: return "z";
    default: return "u";
    }
}

int ops_command(const std::vector<std::string>&) {
    jsx::Heap heap;
    std::string line;
    while (std::getline(std::cin, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_array() || j.empty() || !j[0].is_string()) {
            std::cout << "bad line\n";
            continue;
        }
        std::string op = j[0].get<std::string>();
        jsx::V a = j.size() > 1 ? operand(j[1], heap) : jsx::V();
        jsx::V b = j.size() > 2 ? operand(j[2], heap) : jsx::V();
        jsx::V result;
        if (op == "string") result = jsx::s(jsx::to_string(a));
        else if (op == "number") result = jsx::V::num(jsx::to_num(a));
        else if (op == "json") result = jsx::s(jsx::to_json(a));
        else if (op == "loose") result = jsx::V::boolean(jsx::loose_eq(a, b));
        else if (op == "strict") result = jsx::V::boolean(jsx::strict_eq(a, b));
        else {
            jsx::Op code = jsx::Op::None;
            for (int i = static_cast<int>(jsx::Op::Eq); i <= static_cast<int>(jsx::Op::Exp); ++i)
                if (jsx::op_text(static_cast<jsx::Op>(i)) == op) code = static_cast<jsx::Op>(i);
            result = jsx::binary(code, a, b);
        }
        std::cout << typed(result) << "\n";
    }
    return 0;
}

// A value for a listing: data as JSON, the rest by kind.
std::string describe(const jsx::V& v) {
    switch (v.tag()) {
    case jsx::V::Tag::Fun: return "function";
    case jsx::V::Tag::Native: return "native " + v.as_native().name;
    case jsx::V::Tag::Element: {
        const auto& e = v.as_element();
        return e.ty == jsx::ElType::Tag ? "<" + e.tag + ">" : e.ty == jsx::ElType::Fragment ? "<>" : "<component>";
    }
    case jsx::V::Tag::Undefined: return "undefined";
    default: return jsx::to_json(v);
    }
}

std::filesystem::path project_of(const std::string& file) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(file)).parent_path();
}

// A value as JSON that keeps what JSON drops: {"$": "undefined"}, {"$": "NaN"}, {"$": "Infinity"},
// {"$": "-Infinity"}, {"$": "-0"}, {"$": "function"}, {"$": "Map", "entries": [...]}, {"$": "Set", "values":
// [...]}, {"$": "Date", "time": ...} and {"$": "Error", "name", "message"}; objects as lists of [key, value]
// in their key order.
std::string marked(const jsx::V& v, int depth = 0) {
    // Written as JSON.stringify writes the same structure (lone surrogates escaped, numbers as ToString).
    auto mark = [](const char* what) { return std::string("{\"$\":\"") + what + "\"}"; };
    auto text = [](std::string_view s) {
        std::string out;
        jsx::append_json_string(out, s);
        return out;
    };
    auto list = [](const std::vector<std::string>& items) {
        std::string out = "[";
        for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
        return out + "]";
    };
    if (depth > 64) return mark("deep");
    switch (v.tag()) {
    case jsx::V::Tag::Undefined: return mark("undefined");
    case jsx::V::Tag::Null: return "null";
    case jsx::V::Tag::Bool: return v.as_bool() ? "true" : "false";
    case jsx::V::Tag::Num: {
        double n = v.as_num();
        if (std::isnan(n)) return mark("NaN");
        if (std::isinf(n)) return mark(n > 0 ? "Infinity" : "-Infinity");
        if (n == 0 && std::signbit(n)) return mark("-0");
        return jsx::num_to_string(n);
    }
    case jsx::V::Tag::Str: return text(v.as_str());
    case jsx::V::Tag::Arr: {
        std::vector<std::string> items;
        for (const jsx::V& item : std::vector<jsx::V>(v.as_arr().items)) items.push_back(marked(item, depth + 1));
        return list(items);
    }
    case jsx::V::Tag::Obj: {
        std::vector<std::string> items;
        for (const auto& [k, item] : std::vector<std::pair<std::string, jsx::V>>(v.as_obj().entries))
            items.push_back(list({text(k), marked(item, depth + 1)}));
        return "{\"$\":\"object\",\"entries\":" + list(items) + "}";
    }
    case jsx::V::Tag::Fun: return mark("function");
    case jsx::V::Tag::Native: {
        const jsx::Native& n = v.as_native();
        if (n.kind == jsx::NativeKind::Map || n.kind == jsx::NativeKind::Set) {
            bool map = n.kind == jsx::NativeKind::Map;
            const std::vector<jsx::V> keys = n.a.is(jsx::V::Tag::Arr) ? n.a.as_arr().items : std::vector<jsx::V>{};
            const std::vector<jsx::V> values = map && n.b.is(jsx::V::Tag::Arr) ? n.b.as_arr().items : keys;
            std::vector<std::string> items;
            for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
                items.push_back(map ? list({marked(keys[i], depth + 1), marked(values[i], depth + 1)}) : marked(keys[i], depth + 1));
            return std::string("{\"$\":\"") + (map ? "Map\",\"entries\":" : "Set\",\"values\":") + list(items) + "}";
        }
        if (n.kind == jsx::NativeKind::Error)
            return "{\"$\":\"Error\",\"name\":" + text(n.library) + ",\"message\":" + text(n.name) + "}";
        if (n.kind == jsx::NativeKind::Namespace && n.name == "date")
            return "{\"$\":\"Date\",\"time\":" + marked(n.a, depth + 1) + "}";
        if (n.kind == jsx::NativeKind::RegExp)
            return "{\"$\":\"RegExp\",\"source\":" + text(n.name) + ",\"flags\":" + text(n.library) + "}";
        return mark("function");
    }
    case jsx::V::Tag::Element: return mark("element");
    }
    return "null";
}

// One file evaluated in a fresh interpreter: to_json of its last expression statement (and, when asked, a
// JSON line per registered font).
int eval_file(const std::string& file, std::string& out, bool fonts = false, bool as_typed = false) {
    std::filesystem::path dir = project_of(file);
    jsx::DirHost host(dir);
    jsx::Interp interp(host, dir.string());
    std::string path = (dir / std::filesystem::path(file).filename()).string();
    auto module = interp.load_module(path);
    if (!module) {
        out = module.error();
        return 1;
    }
    out = as_typed ? marked(interp.last_value) : jsx::to_json(interp.last_value);
    if (fonts) {
        for (const jsx::Font& f : interp.fonts) {
            nlohmann::ordered_json font = {{"family", f.family}, {"class_name", f.class_name}, {"weights", f.weights},
                                           {"variable_class", f.variable_class ? nlohmann::ordered_json(*f.variable_class)
                                                                               : nlohmann::ordered_json()},
                                           {"variable", f.variable}};
            out += "\n" + nlohmann::ordered_json({{"font", font}}).dump();
        }
    }
    return 0;
}

int eval_command(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << "usage: jsx-driver eval FILE...\n";
        return 2;
    }
    const bool as_typed = args[0] == "--typed";
    if (args.size() == 1 && !as_typed) {
        std::string out;
        int status = eval_file(args[0], out, true);
        (status ? std::cerr : std::cout) << out << "\n";
        return status;
    }
    for (size_t i = as_typed ? 1 : 0; i < args.size(); ++i) {
        const std::string& file = args[i];
        std::string out;
        int status = eval_file(file, out, false, as_typed);
        if (status) std::replace(out.begin(), out.end(), '\n', ' ');
        std::cout << (status ? "error: " : "") << out << "\n";
    }
    return 0;
}

int modules_command(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << "usage: jsx-driver modules ENTRY [--registry DIR]\n";
        return 2;
    }
    std::optional<std::filesystem::path> registry;
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--registry") registry = std::filesystem::absolute(args[i + 1]);
    std::filesystem::path dir = jsx::find_project_root(project_of(args[0]).string() + "/x").value_or(project_of(args[0]).string());
    jsx::DirHost host(dir, registry);
    jsx::Interp interp(host, dir.string());
    std::string entry = std::filesystem::weakly_canonical(std::filesystem::absolute(args[0])).string();
    auto loaded = interp.load_module(entry);
    if (!loaded) {
        std::cerr << loaded.error() << "\n";
        return 1;
    }
    auto relative = [&](const std::string& path) {
        std::string prefix = dir.string() + "/";
        return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
    };
    nlohmann::ordered_json out;
    out["modules"] = nlohmann::ordered_json::array();
    for (const std::string& path : interp.module_order) {
        const jsx::Module& m = *interp.modules.at(path);
        nlohmann::ordered_json item;
        item["path"] = relative(path);
        item["exports"] = nlohmann::ordered_json::array();
        for (const auto& [name, value] : m.exports) item["exports"].push_back({name, describe(value)});
        item["default"] = m.default_export ? nlohmann::ordered_json(describe(*m.default_export)) : nullptr;
        item["components"] = nlohmann::ordered_json::array();
        for (const auto& c : m.components) item["components"].push_back(describe(c));
        if (m.last_element) item["last_element"] = describe(*m.last_element);
        out["modules"].push_back(item);
    }
    out["css"] = nlohmann::ordered_json::array();
    for (const auto& c : interp.css) out["css"].push_back({{"text", c.text}, {"tailwind", c.tailwind}});
    out["tailwind_v3"] = interp.project_uses_tailwind_v3();
    std::cout << out.dump(2) << "\n";
    return 0;
}

int html_command(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        std::cerr << "usage: jsx-driver html SRC OUT [--project DIR]\n";
        return 2;
    }
    std::optional<std::string> project;
    for (size_t i = 2; i + 1 < args.size(); ++i)
        if (args[i] == "--project") project = std::filesystem::absolute(args[i + 1]).string();
    std::string src = std::filesystem::weakly_canonical(std::filesystem::absolute(args[0])).string();
    auto text = read_input(src);
    if (!text) {
        std::cerr << "cannot read " << args[0] << "\n";
        return 1;
    }
    std::string folder = project ? *project : jsx::find_project_root(src).value_or(project_of(src).string());
    std::optional<std::filesystem::path> icons;
    if (const char* dir = std::getenv("OLVIK_JSX_ICONS")) icons = dir;
    jsx::DirHost host(folder, std::nullopt, icons);
    auto page = jsx::jsx_to_html(std::move(*text), src, host);
    if (!page) {
        std::cerr << page.error() << "\n";
        return 1;
    }
    // Written beside the target and renamed, so that a failed write leaves no half page.
    std::string temporary = args[1] + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << *page;
        if (!out.flush()) {
            std::cerr << "could not write " << args[1] << "\n";
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, args[1], ec);
    if (ec) {
        std::cerr << "could not write " << args[1] << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}

struct Command {
    std::string_view name;
    int (*run)(const std::vector<std::string>&);
};

constexpr Command COMMANDS[] = {
    {"ast", ast_command},
    {"ops", ops_command},
    {"eval", eval_command},
    {"modules", modules_command},
    {"html", html_command},
};

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        std::cerr << "usage: jsx-driver COMMAND ARGS...\n";
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& c : COMMANDS)
        if (c.name == argv[1]) return c.run(args);
    std::cerr << "unknown command " << argv[1] << "\n";
    return 2;
}
