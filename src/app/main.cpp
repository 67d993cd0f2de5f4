#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/version.h"
#include "design-mcp/bridge.h"

// The entry point. The modes, start-up and headless runs come with the command line's own code; until
// then the program answers for its version and says what it cannot do yet.
int main(int argc, char** argv) {
  // `olvik mcp-stdio [PORT]`: the stdio MCP bridge to a running instance; no window, nothing else on
  // standard output.
  if (argc > 1 && std::strcmp(argv[1], "mcp-stdio") == 0) {
    auto bridged = design_mcp::run_stdio_bridge_mode(argc > 2 ? std::optional<std::string_view>(argv[2]) : std::nullopt);
    if (!bridged) {
      std::fprintf(stderr, "mcp bridge: %s\n", bridged.error().c_str());
      return 1;
    }
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("olvik %.*s\n", static_cast<int>(olvik::version().size()), olvik::version().data());
    return 0;
  }
  std::fprintf(stderr, "olvik: the window is not built yet\n");
  return 1;
}
