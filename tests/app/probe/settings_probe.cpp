// `settings get`: the six preferences as KEY VALUE lines, from settings.json in the configuration folder.
// `settings set KEY VALUE`: changes one through the settings global (VALUE true/false, or a folder path or
// null for "folder") and writes the file.
// `updates newer A B`: "true" when A is a later version than B. `updates check --feed BASE`: the version
// the update check would record from the feed at BASE, or nothing.
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "app/program/version.h"
#include "app/settings/settings.h"
#include "app/settings/updates.h"
#include "commands.h"

namespace probe {

namespace {

void print_preferences(const olvik::Preferences& p) {
    auto flag = [](bool value) { return value ? "true" : "false"; };
    std::printf("autosave %s\n", flag(p.autosave));
    std::printf("folder %s\n", p.folder ? p.folder->c_str() : "null");
    std::printf("fetch_from_web %s\n", flag(p.fetch_from_web));
    std::printf("local_first %s\n", flag(p.local_first));
    std::printf("auto_update %s\n", flag(p.auto_update));
    std::printf("onboarded %s\n", flag(p.onboarded));
}

}  // namespace

int settings(const Arguments& arguments) {
    int argc = 1;
    char name[] = "olvik-probe";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    olvik::Settings::install();
    if (arguments.size() == 1 && arguments[0] == "get") {
        print_preferences(olvik::Settings::get());
        return 0;
    }
    if (arguments.size() == 3 && arguments[0] == "set") {
        const std::string& key = arguments[1];
        const std::string& value = arguments[2];
        if (key != "folder" && value != "true" && value != "false") {
            std::fprintf(stderr, "olvik-probe: %s takes true or false\n", key.c_str());
            return 2;
        }
        bool flag = value == "true";
        bool known = true;
        olvik::Settings::update([&](olvik::Preferences& p) {
            if (key == "autosave") p.autosave = flag;
            else if (key == "folder") p.folder = value == "null" ? std::nullopt : std::optional(std::filesystem::path(value));
            else if (key == "fetch_from_web") p.fetch_from_web = flag;
            else if (key == "local_first") p.local_first = flag;
            else if (key == "auto_update") p.auto_update = flag;
            else if (key == "onboarded") p.onboarded = flag;
            else known = false;
        });
        if (!known) {
            std::fprintf(stderr, "olvik-probe: no setting %s\n", key.c_str());
            return 2;
        }
        print_preferences(olvik::Settings::get());
        return 0;
    }
    std::fprintf(stderr, "usage: olvik-probe settings get | set KEY VALUE\n");
    return 2;
}

int updates(const Arguments& arguments) {
    if (arguments.size() == 3 && arguments[0] == "newer") {
        std::printf("%s\n", olvik::updates::newer(arguments[1], arguments[2]) ? "true" : "false");
        return 0;
    }
    if (arguments.size() == 3 && arguments[0] == "check" && arguments[1] == "--feed") {
        auto version = olvik::updates::fetch(arguments[2]);
        if (version.ok() && olvik::updates::newer(version.value(), olvik::version())) {
            std::printf("%s\n", version.value().c_str());
        }
        return 0;
    }
    std::fprintf(stderr, "usage: olvik-probe updates newer A B | check --feed BASE\n");
    return 2;
}

}  // namespace probe
