// LeakSanitizer's suppressions for this program: SVG text is laid out under the text system's SVG font
// configuration, which lives as long as the process, and Fontconfig loses a few of the blocks it
// allocates while it parses the system's configuration files for it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
