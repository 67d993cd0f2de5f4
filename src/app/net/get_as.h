#pragma once
// A blocking GET through libcurl: http and https only, a URL starting with "//" fetched over https, the
// body read up to 64 MiB; a status that is not a success gives "{url}: HTTP {status}".
// FIXME: the program's shared HTTP client (worker threads, request permits) takes this over.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design-core/base/result.h"

namespace olvik::net {

inline constexpr const char* default_user_agent = "Olvik/0.1.0";
inline constexpr std::uint64_t body_limit = 64u << 20;

design_core::Result<std::vector<std::uint8_t>, std::string> get_as(const std::string& url,
                                                                   std::optional<std::string> user_agent = {});

}  // namespace olvik::net
