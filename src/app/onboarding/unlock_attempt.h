#pragma once
// The unlock dialog's attempts, without its view: a typed key tried on the sealed file in the
// background, one attempt at a time; a wrong key leaves the dialog asking; a key that opens the file is
// stored as the document key when "remember" is ticked; the opener gets one answer, and a result that
// arrives after a cancel is dropped (its key material wiped).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/keys/keyring.h"
#include "app/kit/unlocked.h"
#include "design-file/container.h"

namespace olvik::onboarding {

class UnlockAttempt : public std::enable_shared_from_this<UnlockAttempt> {
public:
    using Answer = UnlockedDesign;
    // Called once: the answer, or nothing when the dialog was cancelled.
    using Done = std::function<void(std::optional<Answer>)>;

    static std::shared_ptr<UnlockAttempt> make(std::string name, std::shared_ptr<const std::vector<std::uint8_t>> sealed,
                                               keys::Keyring* keyring, Done done);

    // Tries `key`; false (and nothing happens) while an attempt runs, for an empty key, or once answered.
    // A started attempt clears the last message.
    bool submit(std::string_view key, bool remember);
    void cancel();
    // Forgets the last message (the key is being corrected).
    void clear_error();

    // Called after each change of `busy` or `error`, before any answer.
    void listen(std::function<void()> changed) { changed_ = std::move(changed); }

    bool busy() const { return busy_; }
    // The message of the last failed attempt: "That key doesn't open “{name}”." or the file's error.
    const std::optional<std::string>& error() const { return error_; }

private:
    UnlockAttempt(std::string name, std::shared_ptr<const std::vector<std::uint8_t>> sealed, keys::Keyring* keyring,
                  Done done)
        : name_(std::move(name)), sealed_(std::move(sealed)), keyring_(keyring), done_(std::move(done)) {}

    void apply(design_core::Result<design_file::Opened, design_file::Error> result);
    void changed() const {
        if (changed_) changed_();
    }

    std::string name_;
    std::shared_ptr<const std::vector<std::uint8_t>> sealed_;
    keys::Keyring* keyring_;
    Done done_;
    std::function<void()> changed_;
    bool busy_ = false;
    bool remember_ = false;
    std::optional<design_file::SecretBytes> typed_;
    std::optional<std::string> error_;
};

}  // namespace olvik::onboarding
