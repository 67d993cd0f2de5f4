// olvik-probe net get URL [--user-agent UA]
//             net api METHOD URL [--token T] [--if-match V] [--body FILE --type T]
//             net client URL...     (all at once through the toolkit client)
//             net assets URL...     (the same, each under an asset permit)
#include "commands.h"

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/net/api.h"
#include "app/net/client.h"
#include "app/net/permits.h"

namespace probe {

using namespace olvik;

namespace {

using design_core::Result;
using net::Bytes;

// Writes by length, so zero bytes in a body reach standard output unchanged.
void write_bytes(const Bytes& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// Gives 1 back so that a caller can write `return fail(...)`; usage errors in these commands exit
// 1 as well.
int fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

// Takes "--name VALUE" out of the arguments.
std::optional<std::string> option(std::vector<std::string>& arguments, const std::string& name) {
    // A name in last place has no value and isn't matched. It stays in the list, so the caller's
    // count check turns it into a usage error, as does a second use of the same option.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name) {
            std::string value = arguments[i + 1];
            arguments.erase(arguments.begin() + i, arguments.begin() + i + 2);
            return value;
        }
    }
    return std::nullopt;
}

// Takes the arguments by value because `option` erases from them; what remains must be the URL
// alone.
int get(std::vector<std::string> arguments) {
    auto user_agent = option(arguments, "--user-agent");
    if (arguments.size() != 1) return fail("usage: olvik-probe net get URL [--user-agent UA]");
    auto got = net::get_as(arguments[0], user_agent);
    if (!got) return fail(got.error());
    write_bytes(*got);
    return 0;
}

int api(std::vector<std::string> arguments) {
    auto token = option(arguments, "--token");
    auto if_match = option(arguments, "--if-match");
    auto body_file = option(arguments, "--body");
    auto type = option(arguments, "--type");
    // With the options taken out, just METHOD and URL may remain. `--body` and `--type` go
    // together: one without the other is refused.
    if (arguments.size() != 2 || body_file.has_value() != type.has_value()) {
        return fail(
            "usage: olvik-probe net api METHOD URL [--token T] [--if-match V] [--body FILE --type T]");
    }
    std::optional<net::ApiBody> body;
    if (body_file) {
        std::ifstream file(*body_file, std::ios::binary);
        if (!file) return fail("could not read " + *body_file);
        body = net::ApiBody{.content_type = *type, .bytes = Bytes(std::istreambuf_iterator<char>(file), {})};
    }
    auto reply = net::api(arguments[0], arguments[1], token, if_match, body);
    if (!reply) return fail(reply.error());
    // The status has the first line to itself and the raw body follows with nothing added. The
    // exit code is 0 for any status a reply carries.
    std::printf("%u\n", reply->status);
    write_bytes(reply->body);
    return 0;
}

// `url` is copied into the coroutine, but `client` is held by reference and must outlive the task.
async::Task<Result<net::HttpResponse, std::string>> fetch(const net::Client& client, std::string url,
                                                          bool under_asset_permit) {
    // Lives in the coroutine's frame, so a permit is held from before the request until the reply
    // is in.
    std::optional<net::AssetPermit> permit;
    if (under_asset_permit) permit.emplace(co_await net::AssetPermit::acquire());
    co_return co_await client.send(net::HttpRequest::get(std::move(url)));
}

int fetch_all(const std::vector<std::string>& urls, bool under_asset_permits) {
    int argc = 1;
    char name[] = "olvik-probe";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Declared before `tasks`, so it is destroyed after the coroutines that refer to it.
    net::Client client;
    std::vector<async::Task<Result<net::HttpResponse, std::string>>> tasks;
    std::size_t finished = 0;
    // The vector is filled before any task starts, so growing it can't move a running one.
    for (const auto& url : urls) tasks.push_back(fetch(client, url, under_asset_permits));
    for (auto& task : tasks) {
        task.start([&] {
            if (++finished == urls.size()) app.quit();
        });
    }
    // Tasks may all end inside `start`. `quit` has no effect before `exec`, so entering the loop
    // then would wait forever.
    if (finished < urls.size()) app.exec();
    int status = 0;
    // Prints in the order of the arguments, not of completion. One failure makes the exit code 1
    // but doesn't hide the other lines.
    for (std::size_t i = 0; i < urls.size(); ++i) {
        auto& result = tasks[i].result();
        if (result) {
            std::printf("%s %u %zu\n", urls[i].c_str(), result->status, result->body.size());
        } else {
            std::printf("%s error %s\n", urls[i].c_str(), result.error().c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace

int net(const Arguments& arguments) {
    if (arguments.empty()) return fail("usage: olvik-probe net get|api|client|assets ...");
    const std::string& verb = arguments[0];
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (verb == "get") return get(rest);
    if (verb == "api") return api(rest);
    if ((verb == "client" || verb == "assets") && !rest.empty()) return fetch_all(rest, verb == "assets");
    return fail("usage: olvik-probe net get|api|client|assets ...");
}

}  // namespace probe
