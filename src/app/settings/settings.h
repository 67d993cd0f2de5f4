#pragma once
// The user's application-wide preferences: the `Settings` global, and settings.json in the program's
// configuration folder. Readers take a copy with `Settings::get`; every change goes through
// `Settings::update`, which changes the global, queues its observers and rewrites the whole file.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace olvik {

struct Preferences {
    bool autosave = true;                         // edited designs save themselves
    std::optional<std::filesystem::path> folder;  // the designs folder the user chose
    bool fetch_from_web = true;                   // imported code may load what it links to from the web
    bool local_first = false;                     // new designs go to this computer, not the cloud
    bool auto_update = true;                      // stored and shown; the update check runs regardless
    bool onboarded = false;                       // the first-run welcome is done

    bool operator==(const Preferences&) const = default;
};

// The application global.
struct Settings {
    Preferences preferences;
    std::optional<std::filesystem::path> path;  // of settings.json; none: changes are never written

    // A copy of the record; the defaults while no global is installed (and with no application).
    static Preferences get();
    // The folder designs are created in: the chosen folder when it names an existing directory, else
    // the default folder for designs (empty when there is none), made unless `make` is false.
    static std::filesystem::path folder(bool make = true);
    static bool fetch_from_web();
    // The only way a preference changes: installs a default global without a path if none is there,
    // queues the observers, applies `change` and saves.
    static void update(const std::function<void(Preferences&)>& change);
    // Writes the record to the global's path through a temporary file; a failure leaves the previous
    // file whole and is not reported.
    static void save(const Settings& settings);

    // Start-up: reads the file at the configuration folder's settings.json and installs the global. A
    // missing file gives the default record, and the path is kept. A malformed one gives the default
    // record too, is copied to settings.json.broken and reported once on the error stream; when it
    // cannot be copied, or cannot be read at all, it is reported and changes in this run are not
    // written over it.
    static void install();
};

namespace settings {

// $XDG_CONFIG_HOME/olvik/settings.json, else ~/.config/olvik/settings.json; none without either.
std::optional<std::filesystem::path> file_path();

// The record a settings.json text holds: strict JSON, one object; unknown keys skipped; a key twice, a
// wrong type or trailing text gives nothing (the caller takes the defaults), and says why in `fault`.
std::optional<Preferences> parse(std::string_view text, std::string* fault = nullptr);

struct Reading {
    Preferences preferences;       // every setting's default when there is no file or it does not parse
    bool writable = false;         // whether changes may be written to the file (none is there, or it parsed)
    std::optional<std::string> problem;  // why a file that is there could not be used
};
// The record of the settings file. A file that does not parse is first copied to settings.json.broken
// (replacing an older copy); when that fails, or the file is there but cannot be read, it is not
// writable.
Reading read();

// The file's text for a record: two-space indentation, keys in the record's order, no final newline.
// Nothing when the folder path is not UTF-8.
std::optional<std::string> serialise(const Preferences& preferences);

}  // namespace settings
}  // namespace olvik
