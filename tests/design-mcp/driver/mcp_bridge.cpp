// mcp-bridge [PORT]: the stdio bridge as `olvik mcp-stdio` runs it, for builds without the application.

#include <cstdio>
#include <optional>
#include <string_view>

#include "design-mcp/bridge.h"

int main(int argc, char** argv) {
    auto result =
        design_mcp::run_stdio_bridge_mode(argc > 1 ? std::optional<std::string_view>(argv[1]) : std::nullopt);
    if (!result) {
        std::fprintf(stderr, "mcp bridge: %s\n", result.error().c_str());
        return 1;
    }
    return 0;
}
