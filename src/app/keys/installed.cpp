#include "app/keys/installed.h"

#include "app/disk/paths.h"
#include "app/keys/keychain.h"
#include "app/program/globals.h"

namespace olvik::keys {

std::shared_ptr<KeyStore> choose_store(bool headless, std::optional<std::string_view> first_design) {
    if (headless && (!first_design || !file::is_olvik_path(*first_design))) return std::make_shared<MemoryStore>();
    return std::make_shared<Keychain>(Keychain::document_key());
}

void install_keyring(std::shared_ptr<KeyStore> store) {
    std::shared_ptr<Keyring> keyring = Keyring::install(std::move(store));
    keyring->listen([] { Globals::of_app().notify<std::shared_ptr<Keyring>>(); });
    Globals::of_app().set(std::move(keyring));
}

Keyring* installed_keyring() {
    const auto* held = Globals::of_app().get<std::shared_ptr<Keyring>>();
    return held != nullptr ? held->get() : nullptr;
}

std::optional<KeyCopy> current_key() {
    Keyring* keyring = installed_keyring();
    return keyring != nullptr ? keyring->current() : std::nullopt;
}

bool has_key() {
    Keyring* keyring = installed_keyring();
    return keyring != nullptr && keyring->has_key();
}

}  // namespace olvik::keys
