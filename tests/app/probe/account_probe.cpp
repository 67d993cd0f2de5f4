// olvik-probe account init [--store memory|keyring]       the global after start-up and its session check
//             account sign-out [--store memory|keyring]   the global after init, then Sign Out
// The global prints as JSON: "token" the first 12 hex digits of the token's SHA-256 (or null), "profile".
// The check is waited for up to 10 seconds; a logout request 2 more after a sign-out.
#include "commands.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/account/account.h"
#include "app/keys/keychain.h"
#include "app/keys/keyring.h"
#include "app/program/globals.h"

namespace probe {
namespace {

using namespace olvik;

void turn(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

nlohmann::ordered_json describe() {
    nlohmann::ordered_json out;
    const account::Account* held = account::current();
    if (held == nullptr || !held->token) {
        out["token"] = nullptr;
    } else {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(held->token->text().data()),
                           held->token->text().size());
        out["token"] = account::hex(std::span<const std::uint8_t>(digest, sizeof digest)).substr(0, 12);
    }
    if (held != nullptr && held->profile) {
        out["profile"] = nlohmann::ordered_json::parse(account::profile_json(*held->profile));
    } else {
        out["profile"] = nullptr;
    }
    return out;
}

}  // namespace

int account(const Arguments& arguments) {
    if (arguments.empty() || (arguments[0] != "init" && arguments[0] != "sign-out")) {
        std::fprintf(stderr, "usage: olvik-probe account init|sign-out [--store memory|keyring]\n");
        return 2;
    }
    std::shared_ptr<keys::KeyStore> store = std::make_shared<keys::MemoryStore>();
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--store" && arguments[i + 1] == "keyring") {
            store = std::make_shared<keys::Keychain>("Olvik account", "session");
        }
    }
    int argc = 1;
    char name[] = "olvik-probe";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    account::Account::init(store);
    // The check: wait until it has answered (the token or the profile moved) or the time is up.
    const nlohmann::ordered_json before = describe();
    for (int i = 0; i < 100 && before["token"] != nullptr && describe() == before; ++i) turn(std::chrono::milliseconds(100));
    // A refused session signs out, and its logout request goes out on a thread of its own: time for it.
    if (before["token"] != nullptr && describe()["token"] == nullptr) turn(std::chrono::milliseconds(2000));
    if (arguments[0] == "sign-out") {
        account::Account::sign_out();
        turn(std::chrono::milliseconds(2000));
    }
    std::printf("%s\n", describe().dump().c_str());
    return 0;
}

}  // namespace probe
