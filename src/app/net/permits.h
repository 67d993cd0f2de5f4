#pragma once
// The process-wide limits on outgoing HTTP: at most four requests in flight (`HttpPermit`, a blocking
// count with a condition variable) and at most two asset downloads (`AssetPermit`, tokens of a channel
// that tasks await). An asset download takes its token first and its request permit second, so the two
// limits never wait on each other in a cycle.

#include "app/async/channel.h"
#include "app/async/task.h"

namespace olvik::net {

inline constexpr unsigned max_requests_in_flight = 4;
inline constexpr unsigned max_asset_downloads = 2;

class HttpPermit {
  public:
    // Blocks until fewer than four permits are out. Never on the UI thread.
    static HttpPermit acquire();

    HttpPermit(HttpPermit&& other) noexcept : held_(other.held_) { other.held_ = false; }
    HttpPermit& operator=(HttpPermit&&) = delete;
    ~HttpPermit();

  private:
    HttpPermit() = default;
    bool held_ = true;
};

struct AssetToken {};

class AssetPermit {
  public:
    // Waits (without blocking a thread) for one of the two download tokens.
    static async::Task<AssetPermit> acquire();

    AssetPermit(AssetPermit&& other) noexcept : held_(other.held_) { other.held_ = false; }
    AssetPermit& operator=(AssetPermit&&) = delete;
    ~AssetPermit();

  private:
    AssetPermit() = default;
    bool held_ = true;
};

}  // namespace olvik::net
