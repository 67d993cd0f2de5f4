#pragma once
// The command line: which of the three modes a run is (the JSX-to-HTML converter, the stdio MCP bridge
// or the program), and the options of the program. A command line the program cannot act on is a usage
// error, so that nothing starts: an unknown option, an option without its value or with a value that does
// not parse or lies outside its range, an option of the render or the snapshot without it, a render or
// snapshot without its design and output, and an argument left over.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace olvik::start {

inline constexpr std::uint16_t kDefaultPort = 7331;

struct RenderArgs {
    std::string out;                   // the picture to write
    float scale = 1;                   // the render scale
    std::optional<std::string> boxes;  // the layout-box file
};

struct SnapshotArgs {
    std::string out;
    std::vector<std::string> states;
    bool hide_panels = false;
};

struct Args {
    std::vector<std::string> paths;   // designs, in command-line order
    std::vector<std::string> states;  // UI-state words and selected layer ids
    std::optional<RenderArgs> render;
    std::optional<std::string> export_html;  // `--export`: the standalone HTML page to write
    std::optional<std::string> react;        // `--react`: the folder for the components
    std::optional<SnapshotArgs> snapshot;
    std::uint16_t port = kDefaultPort;

    bool headless() const { return render.has_value() || snapshot.has_value(); }
};

// `--jsx-html SOURCE OUT`.
struct ConvertJsx {
    std::string source;
    std::string output;
};

// `mcp-stdio [PORT]`.
struct StdioBridge {
    std::optional<std::string> port;
};

// `--help` or `-h`: the usage is printed on standard output, status 0.
struct ShowUsage {};

// A command line the program cannot act on: the problem and the usage are printed, status 1.
struct UsageError {
    std::string problem;
};

using Mode = std::variant<ConvertJsx, StdioBridge, ShowUsage, UsageError, Args>;

// The usage text, lines ending in a line break.
extern const std::string_view usage;

// The mode of a run from its arguments after the program's name.
Mode select_mode(std::span<const std::string> arguments);

// The program's options, read left to right (an option's values are the next arguments whatever they
// look like; every other argument that does not begin with "-" is a design path). `--scale` takes 0.1 to
// 4, `--port` 1 to 65535.
std::variant<Args, UsageError> parse_options(std::span<const std::string> arguments);

// A port as the command line writes it: decimal digits with an optional leading "+", 0 to 65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

}  // namespace olvik::start
