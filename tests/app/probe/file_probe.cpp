// olvik-probe file read PATH LIMIT     the bytes read_bounded answers, or its message (exit 1)
// olvik-probe file write PATH < BYTES  write_atomic of standard input
// olvik-probe recent add PATH...       Recents::add of each path in turn, waiting for the writes;
//                                      prints the list
// olvik-probe jsx-host read|exists ENTRY PATH     ProjectFiles for the entry file ENTRY
// olvik-probe jsx-host icon SET NAME [--cdn URL]
// olvik-probe jsx-host registry NAME [--registry URL] [--cache DIR]
//                                      the answer, or "none"; icons and registry items fetched
#include <QCoreApplication>

#include <charconv>
#include <cstdio>
#include <string>

#include "app/disk/disk.h"
#include "app/documents/recent.h"
#include "app/file/project_files.h"
#include "app/program/globals.h"
#include "commands.h"

namespace probe {
namespace {

int fail(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

std::string option(const Arguments& arguments, const std::string& name, std::string fallback) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name) return arguments[i + 1];
    return fallback;
}

void print_answer(const std::optional<std::string>& answer) {
    if (answer) {
        std::fwrite(answer->data(), 1, answer->size(), stdout);
        std::fputc('\n', stdout);
    } else {
        std::printf("none\n");
    }
}

}  // namespace

int file(const Arguments& arguments) {
    if (arguments.size() == 3 && arguments[0] == "read") {
        std::uint64_t limit = 0;
        auto [end, status] = std::from_chars(arguments[2].data(), arguments[2].data() + arguments[2].size(), limit);
        if (status != std::errc() || end != arguments[2].data() + arguments[2].size()) return fail("LIMIT is a number");
        auto bytes = olvik::file::read_bounded(arguments[1], limit);
        if (!bytes.ok()) return fail(bytes.error());
        std::fwrite(bytes.value().data(), 1, bytes.value().size(), stdout);
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "write") {
        std::vector<std::uint8_t> bytes;
        std::uint8_t block[65536];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) bytes.insert(bytes.end(), block, block + got);
        auto written = olvik::file::write_atomic(arguments[1], bytes);
        if (!written.ok()) return fail(written.error());
        return 0;
    }
    return fail("usage: olvik-probe file read PATH LIMIT | file write PATH < BYTES");
}

int recent(const Arguments& arguments) {
    if (arguments.empty() || arguments[0] != "add") return fail("usage: olvik-probe recent add PATH...");
    int argc = 1;
    char name[] = "olvik-probe";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    olvik::Recents::init();
    for (std::size_t i = 1; i < arguments.size(); ++i) olvik::Recents::add(arguments[i]);
    olvik::Globals::of_app().get<olvik::Recents>()->flush();
    for (const auto& path : olvik::Recents::list()) std::printf("%s\n", path.c_str());
    return 0;
}

int jsx_host(const Arguments& arguments) {
    const char* usage =
        "usage: olvik-probe jsx-host read|exists ENTRY PATH | icon SET NAME [--cdn URL] | registry NAME "
        "[--registry URL] [--cache DIR]";
    if (arguments.empty()) return fail(usage);
    olvik::file::ProjectFiles::Options options;
    options.fetch = true;
    options.cdn_base = option(arguments, "--cdn", options.cdn_base);
    options.registry_base = option(arguments, "--registry", options.registry_base);
    if (auto cache = option(arguments, "--cache", ""); !cache.empty()) options.cache_dir = cache;
    const std::string& what = arguments[0];
    if ((what == "read" || what == "exists") && arguments.size() == 3) {
        options.entry_path = arguments[1];
        olvik::file::ProjectFiles host(std::move(options));
        if (what == "exists") {
            std::printf("%s\n", host.exists(arguments[2]) ? "true" : "false");
            return 0;
        }
        print_answer(host.read(arguments[2]));
        return 0;
    }
    olvik::file::ProjectFiles host(std::move(options));
    if (what == "icon" && arguments.size() >= 3) {
        print_answer(host.icon(arguments[1], arguments[2]));
        return 0;
    }
    if (what == "registry" && arguments.size() >= 2) {
        print_answer(host.registry_item(arguments[1]));
        return 0;
    }
    return fail(usage);
}

}  // namespace probe
