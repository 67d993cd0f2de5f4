#include "app/start/args.h"

#include <charconv>
#include <cmath>
#include <map>

namespace olvik::start {

namespace {

// The UI-state options that take one value, with the word each one adds to the states.
const std::map<std::string_view, std::string_view>& state_options() {
    static const std::map<std::string_view, std::string_view> options = {
        {"--tab", "tab"},
        {"--pages", "pages"},
        {"--welcome", "welcome"},
        {"--ui-size", "size"},
        {"--settings", "settings"},
        {"--paper-link", "paper-link"},
        {"--right-click", "right-click"},
        {"--connect-agent", "agent"},
        {"--update-available", "update"},
    };
    return options;
}

// The UI-state options without a value, with their words.
const std::map<std::string_view, std::string_view>& state_flags() {
    static const std::map<std::string_view, std::string_view> flags = {
        {"--home", "home"},
        {"--onboarding", "onboarding"},
        {"--rename-tab", "rename-tab"},
        {"--import-paper", "paper"},
        {"--agent-working", "agent-working"},
    };
    return flags;
}

// A decimal floating-point number and nothing else.
std::optional<float> parse_scale(const std::string& text) {
    float value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

// An argument in the place of a design that the program would otherwise try to open as a file.
bool looks_like_option(const std::string& argument) { return argument.size() > 1 && argument.front() == '-'; }

}  // namespace

const std::string_view usage =
    "usage: olvik [--port N] [DESIGN...]\n"
    "       olvik --render DESIGN OUT [--scale S] [--boxes JSON] [--select IDS] [--export HTML] [--react FOLDER]\n"
    "       olvik --ui-snapshot DESIGN OUT [--hide-panels] [--select IDS] [UI-STATE OPTIONS]\n"
    "       olvik --jsx-html SOURCE OUT\n"
    "       olvik mcp-stdio [PORT]\n"
    "       olvik --version | --help\n";

std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
        if (value > 65535) return std::nullopt;
    }
    return std::uint16_t(value);
}

Mode select_mode(std::span<const std::string> arguments) {
    if (!arguments.empty() && arguments[0] == "--jsx-html") {
        if (arguments.size() < 3) return NothingToDo{};
        return ConvertJsx{arguments[1], arguments[2]};
    }
    if (!arguments.empty() && arguments[0] == "mcp-stdio") {
        StdioBridge bridge;
        if (arguments.size() > 1) bridge.port = arguments[1];
        return bridge;
    }
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) return ShowUsage{};
    auto options = parse_options(arguments);
    if (auto* error = std::get_if<UsageError>(&options)) return std::move(*error);
    return std::move(std::get<Args>(options));
}

std::variant<Args, UsageError> parse_options(std::span<const std::string> arguments) {
    Args args;
    std::optional<std::string> render_out, snapshot_out, boxes;
    float scale = 1;
    bool hide_panels = false;
    std::size_t i = 0;
    // The next argument as an option's value, when there is one.
    auto value = [&]() -> std::optional<std::string> {
        if (i + 1 >= arguments.size()) return std::nullopt;
        return arguments[++i];
    };
    for (; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--port") {
            if (auto text = value()) {
                if (auto port = parse_port(*text)) args.port = *port;
            }
        } else if (argument == "--scale") {
            scale = 1;
            if (auto text = value()) scale = parse_scale(*text).value_or(1.0f);
        } else if (argument == "--render" || argument == "--ui-snapshot") {
            std::optional<std::string>& out = argument == "--render" ? render_out : snapshot_out;
            auto design = value();
            out = design ? value() : std::nullopt;
            if (!out) return UsageError{"`" + argument + "` needs a design and an output path"};
            args.paths.push_back(*design);
        } else if (argument == "--boxes") {
            boxes = value();
        } else if (argument == "--export") {
            args.export_html = value();
        } else if (argument == "--react") {
            args.react = value();
        } else if (argument == "--hide-panels") {
            hide_panels = true;
        } else if (argument == "--select") {
            if (auto list = value()) {
                std::size_t start = 0;
                for (;;) {
                    const std::size_t comma = list->find(',', start);
                    args.states.push_back(list->substr(start, comma - start));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            }
        } else if (auto option = state_options().find(argument); option != state_options().end()) {
            if (auto text = value()) args.states.push_back(std::string(option->second) + ":" + *text);
        } else if (auto flag = state_flags().find(argument); flag != state_flags().end()) {
            args.states.emplace_back(flag->second);
        } else if (argument == "--jsx-html" || argument == "--help" || argument == "-h" || argument == "--version") {
            return UsageError{"`" + argument + "` must be the first argument"};
        } else if (looks_like_option(argument)) {
            return UsageError{"unknown option `" + argument + "`"};
        } else {
            args.paths.push_back(argument);
        }
    }
    if (render_out) args.render = RenderArgs{*render_out, scale, boxes};
    if (snapshot_out) args.snapshot = SnapshotArgs{*snapshot_out, args.states, hide_panels};
    return args;
}

}  // namespace olvik::start
