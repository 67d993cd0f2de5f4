#pragma once
// Who is signed in to Olvik Cloud: the `Account` global that the settings window's account page and the
// cloud mirror read and observe, with Sign Out and the browser sign-in.
//
// FIXME: the session (its keyring item, account.json, the start-up check) and the browser sign-in are not
// built yet. Until they are, nothing installs the global, so the program is signed out; `sign_out` only
// forgets what the global holds, and `start_sign_in` records in `message` that signing in is not
// available. Tests install the global to stage the signed-in states.

#include <memory>
#include <optional>
#include <string>

#include "design-file/secret.h"

namespace olvik::account {

struct User {
    std::string email;
};

struct Organization {
    std::string id;
    std::string name;
};

struct Profile {
    User user;
    Organization organization;
};

// The application global; absent: signed out.
struct Account {
    // The session token; present means signed in. Shared, never copied into plain text.
    std::shared_ptr<const design_file::SecretBytes> token;
    // Who is signed in; set with the token or later, cleared with it.
    std::optional<Profile> profile;
    // A browser sign-in is waiting for the browser.
    bool signing_in = false;
    // Why the last browser sign-in failed, for the page that offers it.
    std::optional<std::string> message;

    // Forgets the session and notifies the global's observers.
    static void sign_out();
    // Starts the browser sign-in and returns at once.
    static void start_sign_in();
};

// The installed global, or null (signed out).
const Account* current();

}  // namespace olvik::account
