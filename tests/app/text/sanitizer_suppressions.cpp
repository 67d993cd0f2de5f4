// LeakSanitizer's suppressions for this program: Fontconfig loses a few of the blocks it allocates
// while it parses the system's configuration files (the SVG font configuration parses them for a
// configuration of its own, which lives as long as the process).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
