/*
 * Tries a typed key on the sealed bytes in a background job and brings the outcome back to the UI
 * thread, where apply() turns it into a message or the final answer. `done_` doubles as the state:
 * while it holds a function the dialog is still asking, and emptying it ends the attempt for good.
 */
#include "app/onboarding/unlock_attempt.h"

#include "app/async/executor.h"

namespace olvik::onboarding {

std::shared_ptr<UnlockAttempt> UnlockAttempt::make(std::string name, std::shared_ptr<const std::vector<std::uint8_t>> sealed,
                                                   keys::Keyring* keyring, Done done) {
    // Uses `new` because the constructor is private and std::make_shared could not call it. Shared
    // ownership is required by weak_from_this() in submit().
    return std::shared_ptr<UnlockAttempt>(new UnlockAttempt(std::move(name), std::move(sealed), keyring, std::move(done)));
}

bool UnlockAttempt::submit(std::string_view key, bool remember) {
    if (busy_ || !done_ || key.empty()) return false;
    busy_ = true;
    error_.reset();
    // Fixed at the start, so a tick changed while the job runs does not affect this attempt.
    remember_ = remember;
    typed_.emplace(key);
    // The job's own copy of the key, wiped as soon as the container answers.
    auto copy = std::make_shared<design_file::SecretBytes>(key);
    std::weak_ptr<UnlockAttempt> self = weak_from_this();
    // The job shares ownership of the sealed bytes but holds the attempt weakly, so closing the
    // dialog frees the attempt while the bytes stay valid for the job.
    async::run_in_background([self, copy, sealed = sealed_] {
        auto opened = design_file::open_with_passphrase(*sealed, copy->text());
        copy->clear();
        using Outcome = design_core::Result<design_file::Opened, design_file::Error>;
        auto outcome = std::make_shared<Outcome>(opened.ok() ? Outcome(std::move(opened.value()))
                                                             : Outcome(design_core::err(opened.error())));
        async::post_to_ui([self, outcome] {
            // A dialog gone meanwhile drops the result; its bundle and key wipe themselves.
            if (auto attempt = self.lock()) attempt->apply(std::move(*outcome));
        });
    });
    changed();
    return true;
}

void UnlockAttempt::clear_error() {
    // Called on each edit of the key; with no message showing, it returns without causing a
    // redraw.
    if (!error_) return;
    error_.reset();
    changed();
}

void UnlockAttempt::cancel() {
    // A running job is not stopped. Its result finds `done_` empty in apply() and goes no further.
    typed_.reset();
    busy_ = false;
    if (auto done = std::exchange(done_, {})) done(std::nullopt);
}

void UnlockAttempt::apply(design_core::Result<design_file::Opened, design_file::Error> result) {
    busy_ = false;
    // Moved into a local so that the typed key is gone from the attempt on each way out, the early
    // returns included.
    std::optional<design_file::SecretBytes> typed = std::exchange(typed_, std::nullopt);
    if (!done_) return;  // cancelled while the attempt ran
    if (!result.ok()) {
        const design_file::Error& failure = result.error();
        error_ = failure.kind() == design_file::Error::Kind::WrongKey
                     ? "That key doesn't open \u201c" + name_ + "\u201d."
                     : failure.display();
        changed();
        return;
    }
    // The key reaches the keyring after it has opened the file. If set() fails, `stored` is false
    // and the design is still handed over.
    bool stored = remember_ && keyring_ != nullptr && typed && keyring_->set(typed->text()).ok();
    // Emptied before the call, so a cancel or submit made from inside the callback finds the
    // attempt already answered.
    auto done = std::exchange(done_, {});
    done(Answer{std::move(result.value().bundle), std::move(result.value().key), stored});
}

}  // namespace olvik::onboarding
