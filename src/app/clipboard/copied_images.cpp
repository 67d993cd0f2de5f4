#include "app/clipboard/copied_images.h"

#include <mutex>

namespace olvik::clipboard {
namespace {

// The lock is held only to swap the record or copy its list of shared handles out.
std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

std::optional<CopiedImages>& record() {
    static std::optional<CopiedImages> copied;
    return copied;
}

}  // namespace

void set_copied_images(std::optional<CopiedImages> replacement) {
    std::optional<CopiedImages> old;
    {
        std::lock_guard guard(lock());
        old = std::exchange(record(), std::move(replacement));
    }
    // The old record's buffers are let go outside the lock.
}

std::vector<std::pair<std::string, images::SharedBytes>> copied_images_for(const std::string& text) {
    std::lock_guard guard(lock());
    if (!record() || record()->text != text) return {};
    return record()->images;
}

std::optional<CopiedImages> copied_images() {
    std::lock_guard guard(lock());
    return record();
}

}  // namespace olvik::clipboard
