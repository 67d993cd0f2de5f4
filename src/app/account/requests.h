#pragma once
// The account's requests to the service that run on threads of their own (a sign-out's notice, a session
// check): how many are still out. Whoever changes what such a thread reads (the process environment, the
// settings folder) or ends the process waits until none is.

#include <cstddef>

namespace olvik::account {

std::size_t requests_out();

}  // namespace olvik::account
