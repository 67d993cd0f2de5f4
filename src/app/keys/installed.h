#pragma once
// The Keyring as the application's global: installed once by the start-up, read by saving, opening and
// the key dialogs on the UI thread. Its changes notify the global's observers.

#include <memory>
#include <optional>
#include <string_view>

#include "app/keys/keyring.h"

namespace olvik::keys {

// The store the start-up chooses: an empty MemoryStore for a headless run whose first design is absent
// or not a .olvik file, the desktop keyring's document key otherwise.
std::shared_ptr<KeyStore> choose_store(bool headless, std::optional<std::string_view> first_design);

// Loads the store once and installs the global with generation 1.
void install_keyring(std::shared_ptr<KeyStore> store);

// The installed Keyring, or null (modes that never install one).
Keyring* installed_keyring();

// Keyring::current and Keyring::has_key of the global; nothing and false without one.
std::optional<KeyCopy> current_key();
bool has_key();

}  // namespace olvik::keys
