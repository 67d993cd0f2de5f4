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

HttpSlots http_slots;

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
    std::unique_lock lock(http_slots.mutex);
    http_slots.freed.wait(lock, [] { return http_slots.in_flight < max_requests_in_flight; });
    ++http_slots.in_flight;
    return HttpPermit();
}

HttpPermit::~HttpPermit() {
    if (!held_) return;
    {
        std::lock_guard lock(http_slots.mutex);
        --http_slots.in_flight;
    }
    http_slots.freed.notify_one();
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
