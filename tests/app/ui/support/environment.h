#pragma once
// The set-up of a UI run, the same for the test programs and the script driver: the offscreen platform
// with one screen of a given size and device pixel ratio (or the X server of $DISPLAY), the Fusion style,
// DejaVu Sans as the interface font (the system's default font when $OLVIK_UI_FONT is "system"), no
// cursor flash, temporary XDG folders and no session bus (unless inside a private test session with its
// own keyring, OLVIK_KEYRING_SESSION), so that nothing of the machine or the person running it reaches
// the pictures and dumps.

#include <QApplication>

#include <filesystem>
#include <string>

namespace olvik::ui_test {

enum class Platform { Offscreen, Xcb };

struct UiOptions {
    Platform platform = Platform::Offscreen;
    int screen_width = 1920;
    int screen_height = 1200;
    double scale = 1;  // the screen's device pixel ratio
};

// Sets the process's environment for a UI run. Call before the application object exists.
void prepare_environment(const UiOptions& options);

// Makes the application object for a prepared environment and applies the style, font and cursor.
QApplication& start_application(const UiOptions& options, int& argc, char** argv);

// The application of a test program, made on first use: a 1920×1200 offscreen screen at the device
// pixel ratio of $OLVIK_UI_SCALE (1 when unset).
QApplication& application();

// Whether the run keeps the system's default interface font ($OLVIK_UI_FONT=system) instead of DejaVu Sans.
bool system_font();

// The temporary home of the run (XDG folders), removed when the process ends.
const std::filesystem::path& run_folder();

}  // namespace olvik::ui_test
