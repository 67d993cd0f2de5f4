#include <cstdio>
#include <cstring>

#include "app/version.h"

// The entry point. The modes, start-up and headless runs come with the command line's own code; until
// then the program answers for its version and says what it cannot do yet.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("olvik %.*s\n", static_cast<int>(olvik::version().size()), olvik::version().data());
    return 0;
  }
  std::fprintf(stderr, "olvik: the window is not built yet\n");
  return 1;
}
