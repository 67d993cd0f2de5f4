#pragma once
// The document key: the one passphrase every design is sealed with, the store that keeps it across
// restarts, and a generation counter that names it, so a file key derived from it knows when it is
// stale. Lives on the UI thread; background jobs take the copy `current` hands out. No Qt here: the
// application's globals hold the Keyring and forward its listeners.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"
#include "design-file/secret.h"

namespace olvik::keys {

template <typename T>
using Result = design_core::Result<T, std::string>;
using design_core::Unit;
using design_file::SecretBytes;

// Where a secret text is kept outside the process.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    // The stored text; nothing when the store is empty.
    virtual Result<std::optional<SecretBytes>> load() = 0;
    virtual Result<Unit> store(std::string_view secret) = 0;
    // Removes what is stored; removing nothing is no failure.
    virtual Result<Unit> remove() = 0;
};

class MemoryStore : public KeyStore {
public:
    Result<std::optional<SecretBytes>> load() override;
    Result<Unit> store(std::string_view secret) override;
    Result<Unit> remove() override;

private:
    std::mutex mutex_;
    std::optional<SecretBytes> held_;
};

// The two rules of a document key, for Keyring::set and the key set-up dialog alike: at least 12
// characters (Unicode scalar values), and no White_Space at either end. The message, or nothing.
std::optional<std::string> passphrase_rule_broken(std::string_view passphrase);

struct KeyCopy {
    SecretBytes passphrase;
    std::uint64_t generation = 0;
};

class Keyring {
public:
    // Loads the store once: a stored text is taken as it is (the rules are for new keys); a failure is
    // kept in load_error. The generation starts at 1.
    static std::unique_ptr<Keyring> install(std::shared_ptr<KeyStore> store);

    // Checks the rules, persists through the store, then adopts the passphrase. A failure changes nothing.
    Result<Unit> set(std::string_view passphrase);

    // A copy of the passphrase in force, with its generation; nothing when no key is set up.
    std::optional<KeyCopy> current() const;
    bool has_key() const { return current_.has_value(); }
    std::uint64_t generation() const { return generation_; }
    const std::optional<std::string>& load_error() const { return load_error_; }
    const std::shared_ptr<KeyStore>& store() const { return store_; }

    // Called after every set, successful or not (the settings window shows the state).
    void listen(std::function<void()> changed) { listeners_.push_back(std::move(changed)); }

private:
    explicit Keyring(std::shared_ptr<KeyStore> store) : store_(std::move(store)) {}

    std::optional<SecretBytes> current_;
    std::optional<std::string> load_error_;
    std::shared_ptr<KeyStore> store_;
    std::uint64_t generation_ = 1;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace olvik::keys
