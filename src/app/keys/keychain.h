#pragma once
// A KeyStore over the desktop keyring (the freedesktop Secret Service, or the portal-unlocked keyring
// file when sandboxed, as libsecret chooses): one item in the default collection labelled `service`,
// with the attributes application "olvik", service and account, the secret as text/plain. Each
// operation opens the keyring afresh and blocks its caller; the desktop may prompt to unlock.

#include <string>

#include "app/keys/keyring.h"

namespace olvik::keys {

class Keychain : public KeyStore {
public:
    Keychain(std::string service, std::string account) : service_(std::move(service)), account_(std::move(account)) {}

    Result<std::optional<SecretBytes>> load() override;
    Result<Unit> store(std::string_view secret) override;
    Result<Unit> remove() override;

    // The store of the document key.
    static Keychain document_key() { return Keychain("Olvik document key", "documents"); }

private:
    std::string service_;
    std::string account_;
};

}  // namespace olvik::keys
