// olvik-probe cloud api list                       the organisation's file records
//             cloud api download ID OUT             the file's bytes into OUT
//             cloud api create TITLE FILE           the new record
//             cloud api update ID REVISION FILE     the updated record, or "gone" / "stale"
//             cloud api rename ID TITLE
//             cloud api delete ID
//             cloud index FOLDER [--save]           the mirror folder's index as it reads ("cloud.json"'s
//                                                   text as it would be written), saved back with --save
// The requests go to OLVIK_API_URL (else the built-in address) with the session token read from the first
// line of standard input, never from the command line. A failure prints its message and exits 1.
#include "commands.h"

#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/cloud/api.h"
#include "app/cloud/index.h"
#include "app/disk/disk.h"

namespace probe {
namespace {

using namespace olvik;

nlohmann::ordered_json record_json(const cloud::RemoteFile& file) {
    return {{"id", file.id()}, {"name", file.name()}, {"sha256", file.sha256()}, {"revision", file.revision()},
            {"updated_at", file.updated_at()}};
}

int failed(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

int print(const nlohmann::ordered_json& value) {
    std::printf("%s\n", value.dump(2).c_str());
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: olvik-probe cloud api list | download ID OUT | create TITLE FILE | update ID REVISION FILE"
                 " | rename ID TITLE | delete ID\n"
                 "       olvik-probe cloud index FOLDER [--save]\n");
    return 2;
}

int api(const Arguments& a) {
    std::string token;
    std::getline(std::cin, token);
    const std::string& what = a[1];
    if (what == "list" && a.size() == 2) {
        auto files = cloud::list(token);
        if (!files) return failed(files.error().text);
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& file : *files) out.push_back(record_json(file));
        return print(out);
    }
    if (what == "download" && a.size() == 4) {
        auto bytes = cloud::download(token, a[2]);
        if (!bytes) return failed(bytes.error().text);
        auto written = file::write_atomic(a[3], *bytes);
        return written ? 0 : failed(written.error());
    }
    if ((what == "create" && a.size() == 4) || (what == "update" && a.size() == 5)) {
        auto bytes = file::read_bounded(a.back(), cloud::largest_design + 1);
        if (!bytes) return failed(bytes.error());
        if (what == "create") {
            auto made = cloud::create(token, a[2], *bytes);
            return made ? print(record_json(*made)) : failed(made.error().text);
        }
        std::int32_t revision = 0;
        try {
            revision = static_cast<std::int32_t>(std::stol(a[3]));
        } catch (const std::exception&) {
            return usage();
        }
        auto updated = cloud::update(token, a[2], revision, *bytes);
        if (!updated) return failed(updated.error().text);
        if (const auto* file = std::get_if<cloud::RemoteFile>(&*updated)) return print(record_json(*file));
        std::printf("%s\n", std::get<cloud::Refused>(*updated) == cloud::Refused::Gone ? "gone" : "stale");
        return 0;
    }
    if (what == "rename" && a.size() == 4) {
        auto done = cloud::rename(token, a[2], a[3]);
        return done ? 0 : failed(done.error());
    }
    if (what == "delete" && a.size() == 3) {
        auto done = cloud::delete_file(token, a[2]);
        return done ? 0 : failed(done.error().text);
    }
    return usage();
}

}  // namespace

int cloud(const Arguments& arguments) {
    if (arguments.size() >= 2 && arguments[0] == "api") return api(arguments);
    if ((arguments.size() == 2 || (arguments.size() == 3 && arguments[2] == "--save")) && arguments[0] == "index") {
        const cloud::Index index = cloud::Index::load(arguments[1]);
        auto text = index.text();
        if (!text) return failed(text.error());
        std::printf("%s\n", text->c_str());
        if (arguments.size() == 3) {
            auto saved = index.save(arguments[1]);
            if (!saved) return failed(saved.error());
        }
        return 0;
    }
    return usage();
}

}  // namespace probe
