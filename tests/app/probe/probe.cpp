// olvik-probe: prints what the application's libraries answer. One subcommand per question:
//   olvik-probe version
//   olvik-probe fonts best NAME | metrics FAMILY | resolve 'LIST' [--weight N] [--italic] | installed
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/text/font_metrics.h"
#include "app/text/font_resolver.h"
#include "app/text/fontconfig.h"
#include "app/text/text_system.h"
#include "app/version.h"
#include "design-core/css/font.h"
#include "design-core/css/value.h"

namespace {

using Arguments = std::vector<std::string>;
using Command = std::function<int(const Arguments&)>;

int print_version(const Arguments&) {
  std::printf("%.*s\n", static_cast<int>(olvik::version().size()), olvik::version().data());
  return 0;
}

// A number in its shortest decimal form that reads back as the same float.
std::string shortest(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

// fonts best NAME: Fontconfig's match as family|file|index, or none.
int fonts_best(const Arguments& args) {
  if (args.size() != 1) return std::fprintf(stderr, "usage: olvik-probe fonts best NAME\n"), 2;
  auto match = olvik::fontconfig::best(args[0]);
  if (!match) return std::printf("none\n"), 0;
  std::printf("%s|%s|%u\n", match->family.c_str(), match->file.c_str(), match->index);
  return 0;
}

// fonts metrics FAMILY: the line gap and x-height per em, or none.
int fonts_metrics(const Arguments& args) {
  if (args.size() != 1) return std::fprintf(stderr, "usage: olvik-probe fonts metrics FAMILY\n"), 2;
  auto metrics = olvik::text::freetype_metrics(args[0]);
  if (!metrics) return std::printf("none\n"), 0;
  std::printf("line_gap %s x_height %s\n", shortest(metrics->line_gap).c_str(), shortest(metrics->x_height).c_str());
  return 0;
}

// fonts resolve 'LIST' [--weight N] [--italic]: the family the resolver chooses for a CSS font-family list.
int fonts_resolve(const Arguments& args) {
  const char* usage = "usage: olvik-probe fonts resolve 'LIST' [--weight N] [--italic]\n";
  if (args.empty()) return std::fprintf(stderr, "%s", usage), 2;
  auto list = design_core::FontFamily::parse_css(args[0]);
  if (!list) return std::fprintf(stderr, "olvik-probe: not a font-family list: %s\n", args[0].c_str()), 2;
  int weight = 400;
  bool italic = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--italic") {
      italic = true;
    } else if (args[i] == "--weight" && i + 1 < args.size()) {
      auto parsed = design_core::parse_integer(args[++i], 1, 1000);
      if (!parsed) return std::fprintf(stderr, "olvik-probe: the weight is a number from 1 to 1000\n"), 2;
      weight = static_cast<int>(*parsed);
    } else {
      return std::fprintf(stderr, "%s", usage), 2;
    }
  }
  olvik::text::TextSystem text_system;
  olvik::FontResolver resolver;
  resolver.set_installed(olvik::installed_font_names(text_system));
  auto families = design_core::Shared<design_core::FontFamily>::make(std::move(list).value());
  auto font = resolver.font_with(families, static_cast<std::uint16_t>(weight), italic, {});
  std::printf("%s\n", font.family_name().data());
  return 0;
}

// fonts installed: the installed family names, one a line.
int fonts_installed(const Arguments& args) {
  if (!args.empty()) return std::fprintf(stderr, "usage: olvik-probe fonts installed\n"), 2;
  olvik::text::TextSystem text_system;
  for (const std::string& name : olvik::installed_font_names(text_system)) std::printf("%s\n", name.c_str());
  return 0;
}

int fonts(const Arguments& args) {
  static const std::map<std::string, Command, std::less<>> table = {
      {"best", fonts_best}, {"metrics", fonts_metrics}, {"resolve", fonts_resolve}, {"installed", fonts_installed}};
  auto found = args.empty() ? table.end() : table.find(args[0]);
  if (found == table.end()) {
    std::fprintf(stderr, "usage: olvik-probe fonts best|metrics|resolve|installed ...\n");
    return 2;
  }
  return found->second(Arguments(args.begin() + 1, args.end()));
}

// The subcommands, by their first word. Each takes the remaining arguments.
const std::map<std::string, Command, std::less<>>& commands() {
  static const std::map<std::string, Command, std::less<>> table = {
      {"version", print_version},
      {"fonts", fonts},
  };
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: olvik-probe COMMAND [ARGS...]\n");
    return 2;
  }
  auto found = commands().find(std::string_view(argv[1]));
  if (found == commands().end()) {
    std::fprintf(stderr, "olvik-probe: unknown command %s\n", argv[1]);
    return 2;
  }
  return found->second(Arguments(argv + 2, argv + argc));
}
