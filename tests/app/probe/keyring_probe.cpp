// olvik-probe keyring load|store|delete|set --service S --account A [--memory]
//   load    prints the stored text, or "none"
//   store   stores standard input (one trailing line feed dropped)
//   delete  removes the item
//   set     Keyring::set of standard input over the store, printing "set" or the message
// A failure prints its message on the error stream and exits 1.
#include <cstdio>
#include <memory>
#include <string>

#include "app/keys/keychain.h"
#include "app/keys/keyring.h"
#include "commands.h"

namespace probe {
namespace {

using olvik::keys::SecretBytes;

SecretBytes read_secret() {
    SecretBytes text;
    std::uint8_t block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) (void)text.append({block, got});
    design_file::wipe(block, sizeof block);
    if (!text.empty() && text.data()[text.size() - 1] == '\n') text.resize_within(text.size() - 1);
    return text;
}

}  // namespace

int keyring(const Arguments& arguments) {
    std::string service, account;
    bool memory = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--service" && i + 1 < arguments.size()) service = arguments[++i];
        else if (arguments[i] == "--account" && i + 1 < arguments.size()) account = arguments[++i];
        else if (arguments[i] == "--memory") memory = true;
    }
    if (arguments.empty() || service.empty() || account.empty()) {
        std::fprintf(stderr, "usage: olvik-probe keyring load|store|delete|set --service S --account A [--memory]\n");
        return 2;
    }
    std::shared_ptr<olvik::keys::KeyStore> store;
    if (memory) store = std::make_shared<olvik::keys::MemoryStore>();
    else store = std::make_shared<olvik::keys::Keychain>(service, account);
    const std::string& what = arguments[0];
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    };
    if (what == "load") {
        auto loaded = store->load();
        if (!loaded.ok()) return fail(loaded.error());
        if (!loaded.value()) std::printf("none\n");
        else std::printf("%.*s\n", static_cast<int>(loaded.value()->size()), loaded.value()->text().data());
        return 0;
    }
    if (what == "store") {
        auto stored = store->store(read_secret().text());
        return stored.ok() ? 0 : fail(stored.error());
    }
    if (what == "delete") {
        auto removed = store->remove();
        return removed.ok() ? 0 : fail(removed.error());
    }
    if (what == "set") {
        auto keyring = olvik::keys::Keyring::install(store);
        auto set = keyring->set(read_secret().text());
        if (!set.ok()) return fail(set.error());
        std::printf("set, generation %llu\n", static_cast<unsigned long long>(keyring->generation()));
        return 0;
    }
    return fail("unknown keyring operation " + what);
}

}  // namespace probe
