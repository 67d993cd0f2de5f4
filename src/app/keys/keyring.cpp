#include "app/keys/keyring.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace olvik::keys {
namespace {

// The scalar values of a UTF-8 text (ill-formed bytes each count as one).
std::vector<UChar32> scalars(std::string_view text) {
    std::vector<UChar32> out;
    auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        out.push_back(c);
    }
    return out;
}

}  // namespace

Result<std::optional<SecretBytes>> MemoryStore::load() {
    std::lock_guard lock(mutex_);
    if (!held_) return std::optional<SecretBytes>();
    return std::optional<SecretBytes>(held_->copy());
}

Result<Unit> MemoryStore::store(std::string_view secret) {
    SecretBytes copy(secret);
    std::lock_guard lock(mutex_);
    held_ = std::move(copy);
    return Unit{};
}

Result<Unit> MemoryStore::remove() {
    std::lock_guard lock(mutex_);
    held_.reset();
    return Unit{};
}

std::optional<std::string> passphrase_rule_broken(std::string_view passphrase) {
    auto characters = scalars(passphrase);
    if (characters.size() < 12) return "Use at least 12 characters.";
    // White_Space (Unicode PropList.txt), not the C library's idea of a space.
    if (u_isUWhiteSpace(characters.front()) || u_isUWhiteSpace(characters.back()))
        return "Remove spaces from the start and end.";
    return std::nullopt;
}

std::unique_ptr<Keyring> Keyring::install(std::shared_ptr<KeyStore> store) {
    std::unique_ptr<Keyring> keyring(new Keyring(std::move(store)));
    auto loaded = keyring->store_->load();
    if (!loaded.ok()) {
        keyring->load_error_ = loaded.error();
    } else if (loaded.value()) {
        keyring->current_ = std::move(*loaded.value());
    }
    return keyring;
}

Result<Unit> Keyring::set(std::string_view passphrase) {
    if (auto broken = passphrase_rule_broken(passphrase)) return design_core::err(*broken);
    struct Notify {
        const std::vector<std::function<void()>>& listeners;
        ~Notify() {
            for (const auto& changed : listeners) changed();
        }
    } notify{listeners_};
    if (auto stored = store_->store(passphrase); !stored.ok()) return design_core::err(stored.error());
    current_ = SecretBytes(passphrase);
    ++generation_;
    load_error_.reset();
    return Unit{};
}

std::optional<KeyCopy> Keyring::current() const {
    if (!current_) return std::nullopt;
    return KeyCopy{current_->copy(), generation_};
}

}  // namespace olvik::keys
