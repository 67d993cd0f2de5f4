#include "app/net/permits.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "app/async/executor.h"
#include "design-core/base/check.h"

namespace olvik::net {

namespace {

struct HttpSlots {
    std::mutex mutex;
    std::condition_variable freed;
    std::uint64_t in_flight = 0;
};

// Never destroyed: a request's thread may still give back its permit while the program ends (a sign-out's
// request runs on a thread of its own), after the exit's handlers have run.
HttpSlots& http_slots() {
    static HttpSlots* const slots = new HttpSlots();
    return *slots;
}

struct AssetSlots {
    async::Sender<AssetToken> give_back;
    async::Receiver<AssetToken> take;
};

AssetSlots& asset_slots() {
    static AssetSlots* const slots = [] {
        auto [sender, receiver] = async::channel<AssetToken>(max_asset_downloads);
        for (unsigned i = 0; i < max_asset_downloads; ++i) {
            OLVIK_CHECK(sender.try_send({}) == async::SendResult::Sent, "fill the shared asset limiter");
        }
        return new AssetSlots{std::move(sender), std::move(receiver)};
    }();
    return *slots;
}

}  // namespace

HttpPermit HttpPermit::acquire() {
    OLVIK_CHECK(!async::on_ui_thread(), "HTTP permits are never awaited on the UI thread");
    HttpSlots& slots = http_slots();
    std::unique_lock lock(slots.mutex);
    slots.freed.wait(lock, [&slots] { return slots.in_flight < max_requests_in_flight; });
    ++slots.in_flight;
    return HttpPermit();
}

HttpPermit::~HttpPermit() {
    if (!held_) return;
    HttpSlots& slots = http_slots();
    {
        std::lock_guard lock(slots.mutex);
        --slots.in_flight;
    }
    slots.freed.notify_one();
}

async::Task<AssetPermit> AssetPermit::acquire() {
    auto token = co_await asset_slots().take.recv();
    OLVIK_CHECK(token.has_value(), "the shared asset limiter stays open");
    co_return AssetPermit();
}

AssetPermit::~AssetPermit() {
    // A full channel means the token is not needed; it is dropped.
    if (held_) (void)asset_slots().give_back.try_send({});
}

}  // namespace olvik::net
