/*
 * Turns the words after the program's name into one `Mode` value, or into a `UsageError` that
 * describes the first problem met. `select_mode` settles the modes recognised by their first
 * argument and hands every other command line to `parse_options`. That function makes one
 * left-to-right pass with an index shared between the loop and its value reader, gathering paths,
 * state words and the first option seen of each group. Which options go together is checked only
 * after the pass, so an option may stand before or after the `--render` or `--ui-snapshot` it
 * belongs to.
 */
#include "app/start/args.h"

#include <charconv>
#include <cmath>
#include <map>

namespace olvik::start {

namespace {

// The UI-state options that take one value, with the word each one adds to the states.
const std::map<std::string_view, std::string_view>& state_options() {
    // The word may differ from the option's name: `--connect-agent x` becomes the state `agent:x`.
    // The views point at string literals, so they stay valid for the whole run.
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
    // `from_chars` ignores the locale and skips no leading space or "+". `stop` must reach `end`,
    // so "1.5x" is refused although its first three characters parse.
    float value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

// An argument in the place of a design that the program would otherwise try to open as a file.
bool looks_like_option(const std::string& argument) {
    // A lone "-" passes as a path, while "-5" counts as an option.
    return argument.size() > 1 && argument.front() == '-';
}

}  // namespace

// The header's `extern` declaration gives this constant external linkage; without it in view, a
// namespace-level `const` would be private to this file.
const std::string_view usage =
    "usage: olvik [--port N] [DESIGN...]\n"
    "       olvik --render DESIGN OUT [--scale S] [--boxes JSON] [--select IDS] "
    "[--export HTML] [--react FOLDER]\n"
    "       olvik --ui-snapshot DESIGN OUT [--hide-panels] [--select IDS] [UI-STATE OPTIONS]\n"
    "       olvik --jsx-html SOURCE OUT\n"
    "       olvik mcp-stdio [PORT]\n"
    "       olvik --version | --help\n";

std::optional<std::uint16_t> parse_port(std::string_view text) {
    // Only one "+" is dropped, so "++80" fails at the digit test and "+" alone at the empty test.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
        // Testing after every digit keeps `value` at 655359 or less, so it cannot wrap however
        // long the text is. Leading zeros are harmless: "00080" gives 80.
        if (value > 65535) return std::nullopt;
    }
    return std::uint16_t(value);
}

Mode select_mode(std::span<const std::string> arguments) {
    if (!arguments.empty() && arguments[0] == "--jsx-html") {
        // Too few arguments are reported before too many, so `arguments[3]` is read only when it
        // exists.
        if (arguments.size() < 3) return UsageError{"`--jsx-html` needs a source and an output path"};
        if (arguments.size() > 3) return UsageError{"unexpected argument `" + arguments[3] + "`"};
        return ConvertJsx{arguments[1], arguments[2]};
    }
    if (!arguments.empty() && arguments[0] == "mcp-stdio") {
        if (arguments.size() > 2) return UsageError{"unexpected argument `" + arguments[2] + "`"};
        StdioBridge bridge;
        // The port is passed on as text and not checked here. `mcp-stdio` counts only in first
        // place; later on the command line it is read as a design path.
        if (arguments.size() > 1) bridge.port = arguments[1];
        return bridge;
    }
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) return ShowUsage{};
    auto options = parse_options(arguments);
    // With the error case returned, the variant can only hold `Args`, so the `std::get` below
    // cannot throw.
    if (auto* error = std::get_if<UsageError>(&options)) return std::move(*error);
    return std::move(std::get<Args>(options));
}

std::variant<Args, UsageError> parse_options(std::span<const std::string> arguments) {
    Args args;
    std::optional<std::string> render_out, snapshot_out, boxes;
    float scale = 1;
    bool hide_panels = false;
    // The first option given that belongs to the render, to the snapshot, or to either.
    std::optional<std::string> render_option, snapshot_option, select_option;
    std::optional<std::size_t> design_at;  // where the design of a run without a window stands in the paths
    std::size_t i = 0;
    // The next argument as an option's value, when there is one.
    auto value = [&]() -> std::optional<std::string> {
        if (i + 1 >= arguments.size()) return std::nullopt;
        // Moving the shared `i` makes the loop's own `++i` step past the value. The value is taken
        // unseen: `--port --render` tries to read "--render" as a port.
        return arguments[++i];
    };
    const auto needs_value = [](const std::string& option) { return UsageError{"`" + option + "` needs a value"}; };
    for (; i < arguments.size(); ++i) {
        // The reference stays on the option itself when `value()` moves `i`, so the error messages
        // still name the right argument.
        const std::string& argument = arguments[i];
        if (argument == "--port") {
            const auto text = value();
            if (!text) return needs_value(argument);
            const std::optional<std::uint16_t> port = parse_port(*text);
            // Port 0 stays: it asks for any free port (the README's headless server and the tests use it).
            if (!port) return UsageError{"`--port` takes a port from 1 to 65535, not `" + *text + "`"};
            args.port = *port;
        } else if (argument == "--scale") {
            const auto text = value();
            if (!text) return needs_value(argument);
            const std::optional<float> parsed = parse_scale(*text);
            // The finite test is needed for "nan", which `from_chars` accepts and which makes both
            // range comparisons false.
            if (!parsed || !std::isfinite(*parsed) || *parsed < 0.1f || *parsed > 4.0f)
                return UsageError{"`--scale` takes a number from 0.1 to 4, not `" + *text + "`"};
            scale = *parsed;
            // `scale` has a default, so its value cannot show that the option was given; this
            // records it. Keeping the first one makes the later message name the leftmost
            // misplaced option.
            if (!render_option) render_option = argument;
        } else if (argument == "--render" || argument == "--ui-snapshot") {
            std::optional<std::string>& out = argument == "--render" ? render_out : snapshot_out;
            auto design = value();
            // The output is read only if a design was there, so either one missing leaves `out`
            // empty and gives the same error.
            out = design ? value() : std::nullopt;
            if (!out) return UsageError{"`" + argument + "` needs a design and an output path"};
            // Taken before the push, the size is the index the design is about to get. A repeated
            // `--render` moves it to the newer design, and the earlier one is then refused as a
            // stray path.
            design_at = args.paths.size();
            args.paths.push_back(*design);
        } else if (argument == "--boxes" || argument == "--export" || argument == "--react") {
            auto text = value();
            if (!text) return needs_value(argument);
            (argument == "--boxes" ? boxes : argument == "--export" ? args.export_html : args.react) = std::move(text);
            if (!render_option) render_option = argument;
        } else if (argument == "--hide-panels") {
            hide_panels = true;
            if (!snapshot_option) snapshot_option = argument;
        } else if (argument == "--select") {
            const auto list = value();
            if (!list) return needs_value(argument);
            std::size_t start = 0;
            for (;;) {
                // For "a,b" the first turn pushes "a" and sets `start` to 2; the second finds no
                // comma, pushes "b" and stops. With `npos` the length is far too large, and
                // `substr` cuts it to the rest of the text. Empty pieces are kept: "a," gives "a"
                // and "".
                const std::size_t comma = list->find(',', start);
                args.states.push_back(list->substr(start, comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            if (!select_option) select_option = argument;
        } else if (auto option = state_options().find(argument); option != state_options().end()) {
            const auto text = value();
            if (!text) return needs_value(argument);
            // Ids from `--select` go into the same list without a prefix, so the list keeps
            // command-line order across both kinds.
            args.states.push_back(std::string(option->second) + ":" + *text);
            if (!snapshot_option) snapshot_option = argument;
        } else if (auto flag = state_flags().find(argument); flag != state_flags().end()) {
            args.states.emplace_back(flag->second);
            if (!snapshot_option) snapshot_option = argument;
        } else if (argument == "--jsx-html" || argument == "--help" || argument == "-h" ||
                   argument == "--version") {
            return UsageError{"`" + argument + "` must be the first argument"};
        } else if (looks_like_option(argument)) {
            return UsageError{"unknown option `" + argument + "`"};
        } else {
            args.paths.push_back(argument);
        }
    }
    // Options in the wrong run, and arguments a run without a window has no use for.
    if (render_out && snapshot_out) return UsageError{"`--render` and `--ui-snapshot` do not go together"};
    // A snapshot run ends here too if it has a render option: `--ui-snapshot d o --scale 2`
    // reports `--scale`.
    if (render_option && !render_out) return UsageError{"`" + *render_option + "` goes with `--render`"};
    if (snapshot_option && !snapshot_out) return UsageError{"`" + *snapshot_option + "` goes with `--ui-snapshot`"};
    if (select_option && !render_out && !snapshot_out)
        return UsageError{"`--select` goes with `--render` or `--ui-snapshot`"};
    // A run without a window takes the one design after its option; any other path is stray.
    for (std::size_t at = 0; design_at && at < args.paths.size(); ++at)
        if (at != *design_at) return UsageError{"unexpected argument `" + args.paths[at] + "`"};
    if (render_out) args.render = RenderArgs{*render_out, scale, boxes};
    // The states are copied, so `args.states` still holds them, and a render finds its selected
    // ids there.
    if (snapshot_out) args.snapshot = SnapshotArgs{*snapshot_out, args.states, hide_panels};
    return args;
}

}  // namespace olvik::start
