/*
 * Keeps the preferences in memory as the Settings global and on disk as settings.json. At start-up
 * install calls read, which passes the file's text through parse and its Reader, and installs the
 * result; from then on update changes the record and save writes serialise's text back.
 * Settings::path carries read's verdict: install sets it only when the file may be written, and
 * without it save does nothing. Access to the global is checked to be on the UI thread.
 */
#include "app/settings/settings.h"

#include <QCoreApplication>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/program/globals.h"

namespace olvik {

namespace {

using json = nlohmann::ordered_json;

// Far above any settings file the program writes; a larger one reads as missing.
constexpr std::uint64_t kFileLimit = 1 << 20;

enum class Key { Autosave, Folder, FetchFromWeb, LocalFirst, AutoUpdate, Onboarded, Unknown };

// Matches exactly, case included: "Autosave" is Unknown and skipped. The names must stay those
// serialise writes, or a saved setting would read back as its default.
Key key_of(std::string_view name) {
    if (name == "autosave") return Key::Autosave;
    if (name == "folder") return Key::Folder;
    if (name == "fetch_from_web") return Key::FetchFromWeb;
    if (name == "local_first") return Key::LocalFirst;
    if (name == "auto_update") return Key::AutoUpdate;
    if (name == "onboarded") return Key::Onboarded;
    return Key::Unknown;
}

// Reads settings.json as a stream of events, so that a key given twice is seen (a parsed document keeps
// only the last). Values of unknown keys, however deep, are skipped.
class Reader : public nlohmann::json_sax<nlohmann::json> {
public:
    // Filled while the events arrive, so after a failure it may hold a half-read record, which
    // parse discards. A key the file lacks keeps its default.
    Preferences preferences;
    bool failed = false;
    std::string fault;  // why it failed

    bool null() override { return value(Kind::Null); }
    bool boolean(bool v) override {
        flag_ = v;
        return value(Kind::Boolean);
    }
    bool number_integer(number_integer_t) override { return value(Kind::Other); }
    bool number_unsigned(number_unsigned_t) override { return value(Kind::Other); }
    bool number_float(number_float_t, const string_t&) override { return value(Kind::Other); }
    bool string(string_t& v) override {
        text_ = v;
        return value(Kind::String);
    }
    bool binary(binary_t&) override { return value(Kind::Other); }
    bool start_object(std::size_t) override {
        if (depth_ == 0) {
            ++depth_;
            return true;
        }
        if (!container()) return fail(wrong_type());
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return fail("the settings are not one JSON object");
        if (!container()) return fail(wrong_type());
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        // Names inside an unknown key's value are not settings. In {"x": {"autosave": 1}} the
        // inner name comes at depth 2, so it neither counts as a duplicate nor replaces key_.
        if (depth_ != 1) return true;
        // Unknown names are recorded too, so {"x": 1, "x": 2} is refused.
        if (!seen_.insert(name).second) return fail("\"" + name + "\" is given twice");
        key_ = key_of(name);
        key_name_ = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        if (failed) return false;
        // nlohmann's texts start with "[json.exception.parse_error.101] "; the rest is the reader's.
        std::string what = error.what();
        auto close = what.find("] ");
        return fail(close == std::string::npos ? what : what.substr(close + 2));
    }

private:
    enum class Kind { Null, Boolean, String, Other };

    // Returning false makes nlohmann stop parsing; the first reason is the one kept.
    bool fail(std::string why) {
        if (!failed) fault = std::move(why);
        failed = true;
        return false;
    }
    std::string wrong_type() const {
        return "\"" + key_name_ + "\" must be " + (key_ == Key::Folder ? "a path or null" : "true or false");
    }
    // An object or array opened as a value: only an unknown key's value may be one.
    bool container() { return depth_ > 1 || key_ == Key::Unknown; }

    // Takes every scalar, reduced by the callbacks above to a Kind, with a boolean's or string's
    // content in flag_ or text_. Kind::Other fits no setting, so a number fails for a known key
    // and passes for an unknown one.
    bool value(Kind kind) {
        if (depth_ == 0) return fail("the settings are not one JSON object");
        if (depth_ > 1) return true;     // inside an unknown key's value
        auto flag = [&](bool& field) {
            if (kind != Kind::Boolean) return fail(wrong_type());
            field = flag_;
            return true;
        };
        switch (key_) {
            case Key::Autosave: return flag(preferences.autosave);
            case Key::FetchFromWeb: return flag(preferences.fetch_from_web);
            case Key::LocalFirst: return flag(preferences.local_first);
            case Key::AutoUpdate: return flag(preferences.auto_update);
            case Key::Onboarded: return flag(preferences.onboarded);
            case Key::Folder:
                if (kind == Kind::Null) {
                    preferences.folder.reset();
                } else if (kind == Kind::String) {
                    preferences.folder = std::filesystem::path(text_);
                } else {
                    return fail(wrong_type());
                }
                return true;
            case Key::Unknown: return true;
        }
        return true;
    }

    // 0 outside the settings object, 1 among its own keys, higher inside an unknown key's value.
    int depth_ = 0;
    Key key_ = Key::Unknown;
    std::string key_name_;
    std::set<std::string> seen_;
    bool flag_ = false;
    std::string text_;
};

// Under its default error handler nlohmann's dump throws on a string that is not UTF-8, and this
// trial dump turns that into a bool. A path may hold arbitrary bytes, so serialise asks here
// before its own dump.
bool valid_utf8(std::string_view text) {
    try {
        (void)json(std::string(text)).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

Globals* app_globals() {
    return QCoreApplication::instance() != nullptr ? &Globals::of_app() : nullptr;
}

}  // namespace

namespace settings {

std::optional<std::filesystem::path> file_path() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG Base Directory Specification says.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return std::nullopt;
        base = std::filesystem::path(home) / ".config";
    }
    return base / "olvik" / "settings.json";
}

std::optional<Preferences> parse(std::string_view text, std::string* fault) {
    Reader reader;
    // The last argument is nlohmann's strict mode, which refuses anything but white space after
    // the object.
    bool parsed = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true);
    if (!parsed || reader.failed) {
        if (fault != nullptr) *fault = reader.fault.empty() ? "not valid JSON" : reader.fault;
        return std::nullopt;
    }
    return reader.preferences;
}

std::optional<std::string> serialise(const Preferences& preferences) {
    // ordered_json keeps insertion order, which fixes the order of the keys in the file. The
    // record is built from Preferences alone, so unknown keys that the Reader skipped are gone
    // after the next save.
    json record = json::object();
    record["autosave"] = preferences.autosave;
    if (preferences.folder) {
        const std::string& folder = preferences.folder->native();
        if (!valid_utf8(folder)) return std::nullopt;
        record["folder"] = folder;
    } else {
        record["folder"] = nullptr;
    }
    record["fetch_from_web"] = preferences.fetch_from_web;
    record["local_first"] = preferences.local_first;
    record["auto_update"] = preferences.auto_update;
    record["onboarded"] = preferences.onboarded;
    return record.dump(2);
}

Reading read() {
    Reading reading;
    const std::optional<std::filesystem::path> path = file_path();
    if (!path) return reading;
    auto bytes = file::read_bounded(path->native(), kFileLimit);
    if (!bytes.ok()) {
        // A file that is there but cannot be read (too large, no permission) is not written over either.
        struct stat info;
        // ENOENT from lstat means that nothing has this name, so a first save may create the file.
        // lstat does not follow a final link: one whose target is missing counts as present and is
        // left alone.
        reading.writable = ::lstat(path->c_str(), &info) != 0 && errno == ENOENT;
        if (!reading.writable) reading.problem = bytes.error() + "; changes are not saved";
        return reading;
    }
    reading.writable = true;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::string fault;
    if (std::optional<Preferences> preferences = parse(text, &fault)) {
        reading.preferences = *preferences;
        return reading;
    }
    // What the user wrote is kept beside, so that the next change cannot destroy its only copy.
    std::string kept = path->native() + ".broken";
    auto copied = file::write_atomic(kept, *bytes);
    // The preferences stay at their defaults here, so a save would replace the user's text; that
    // is allowed only once the copy is made.
    reading.writable = copied.ok();
    reading.problem = path->native() + ": " + fault + "; " +
                      (copied.ok() ? "it is kept as " + kept
                                   : "it could not be kept (" + copied.error() + "), so changes are not saved");
    return reading;
}

}  // namespace settings

Preferences Settings::get() {
    Globals* globals = app_globals();
    const Settings* installed = globals != nullptr ? globals->get<Settings>() : nullptr;
    return installed != nullptr ? installed->preferences : Preferences{};
}

std::filesystem::path Settings::folder(bool make) {
    Preferences preferences = get();
    std::error_code error;
    // The error_code overload keeps a folder that cannot be examined from throwing. The preference
    // itself is left as it was, so the folder is used again once it exists.
    if (preferences.folder && std::filesystem::is_directory(*preferences.folder, error)) return *preferences.folder;
    auto fallback = file::default_dir(make);
    return fallback.ok() ? std::filesystem::path(fallback.value()) : std::filesystem::path();
}

bool Settings::fetch_from_web() { return get().fetch_from_web; }

void Settings::update(const std::function<void(Preferences&)>& change) {
    Globals& globals = Globals::of_app();
    Settings* settings = globals.get_mut<Settings>();
    if (settings == nullptr) settings = &globals.set(Settings{});
    // Notifying before the change works because delivery is queued: observers run from the event
    // loop, when the record is already changed.
    globals.notify<Settings>();
    // The callback must not replace or remove the Settings global, because the pointer into it is
    // used again for the save.
    change(settings->preferences);
    save(*settings);
}

void Settings::save(const Settings& settings) {
    if (!settings.path) return;
    std::error_code error;
    std::filesystem::create_directories(settings.path->parent_path(), error);
    std::optional<std::string> text = settings::serialise(settings.preferences);
    // With a folder path that is not UTF-8 nothing is written, the other preferences included; the
    // change then lives in memory only.
    if (!text) return;
    // A failed write is not reported; the temporary file keeps the previous settings whole.
    (void)file::write_atomic(settings.path->native(),
                             std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
}

// Must run after the application object exists, as of_app checks. Leaving path empty for an
// unwritable file is what keeps later updates from writing over it.
void Settings::install() {
    Settings settings;
    settings::Reading reading = settings::read();
    if (reading.writable) settings.path = settings::file_path();
    settings.preferences = reading.preferences;
    if (reading.problem) std::fprintf(stderr, "could not read settings: %s\n", reading.problem->c_str());
    Globals::of_app().set(std::move(settings));
}

}  // namespace olvik
