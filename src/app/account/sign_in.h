#pragma once
// The browser sign-in (`Account::start_sign_in`): a listener on the loopback interface, the service's
// sign-in page opened with its port and the challenge of a fresh verifier, the wait on a thread of its own
// ("olvik-sign-in"), and the completion on the UI thread, where only the newest attempt counts.

#include <functional>
#include <string>

#include "app/account/account.h"
#include "app/account/listener.h"

namespace olvik::account {

// Signs in with an exchanged session: the token into the key store ("sign in: {}" on the error stream when
// it refuses, signed in for this run all the same), "account.json", the global, the program to the front.
void finish(Session session);

// The sign-in address of an attempt: {api_url}/auth/login?port={port}&challenge={challenge}.
std::string sign_in_address(std::uint16_t port, const std::string& challenge);

// How the sign-in address is opened: the desktop's default handler unless a test sets its own; and the
// listener's timing (tests shorten it). Both apply to attempts started afterwards.
void set_browser(std::function<void(const std::string& address)> open);
void set_listener_timing(ListenerTiming timing);

}  // namespace olvik::account
