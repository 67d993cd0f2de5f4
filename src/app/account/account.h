#pragma once
// Who is signed in to Olvik Cloud: the `Account` global that the settings window's account page and the
// cloud mirror read and observe. The session token lives in the keyring ("Olvik account", "session"); who
// it belongs to is kept beside the settings in "account.json", which holds no secret. At start a stored
// session is checked once against the service; Sign Out forgets it here and ends it there. Signing in goes
// through the browser (sign_in.h).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/keys/keyring.h"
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
    bool operator==(const Profile& other) const {
        return user.email == other.user.email && organization.id == other.organization.id &&
               organization.name == other.organization.name;
    }
};

// The application global; absent: signed out.
struct Account {
    // The session token; present means signed in. Shared, never copied into plain text.
    std::shared_ptr<const design_file::SecretBytes> token;
    // Who is signed in; set with the token or later, cleared with it.
    std::optional<Profile> profile;
    // Where the token is kept between runs.
    std::shared_ptr<keys::KeyStore> key_store;
    // A browser sign-in is waiting for the browser.
    bool signing_in = false;
    // The cancel flag of the running browser sign-in.
    std::shared_ptr<std::atomic<bool>> cancel;
    // Why the last browser sign-in failed, for the page that offers it.
    std::optional<std::string> message;

    // Start-up: loads the token from `store` (a failure counts as none), reads "account.json" only when
    // there is one, installs the global, and checks a stored session with the service when there is one.
    static void init(std::shared_ptr<keys::KeyStore> store);
    // Forgets the session: the keyring item, the global's token and profile, "account.json"; then tells the
    // service on a thread of its own (when the build has one). A failing keyring prints "sign out: {}" and the sign-out goes on.
    static void sign_out();
    // Starts the browser sign-in and returns at once; every outcome is reported through the global.
    static void start_sign_in();
};

// The installed global, or null (signed out).
const Account* current();

// The session check: GET {api_url}/me with `token` on a thread of its own; on the UI thread, 401 signs out
// and 200 with a profile keeps and sets it, each only while the global still holds that same token; anything
// else changes nothing and says nothing. Without a token or a cloud service (`has_service`) nothing is
// asked and the session stays as it is: false.
bool check(std::shared_ptr<const design_file::SecretBytes> token);

// "account.json" in the configuration folder; none without one.
std::optional<std::filesystem::path> profile_path();
// Writes "account.json" for a profile and removes it for none; every failure is dropped.
void keep_profile(const std::optional<Profile>& profile);
// A profile's JSON: "user" {"email"}, "organization" {"id", "name"}, two-space indentation, no final newline.
std::string profile_json(const Profile& profile);
// The profile in `text`: five strings where they belong, other keys ignored, nothing but white space after
// the object; none otherwise.
std::optional<Profile> read_profile(std::string_view text);

// The cloud API's base address without trailing "/": `OLVIK_API_URL` when set, valid UTF-8 and not empty,
// else the built-in one.
std::string api_url();
// Whether this build (or the environment) names a cloud service: `api_url` is not empty.
bool has_service();
// What the account page, the welcome and a refused sign-in say when there is no cloud service.
inline constexpr std::string_view kNoServiceText =
    "This build of Olvik has no cloud service. Designs are saved on this computer.";
// Two lowercase hexadecimal digits per byte.
std::string hex(std::span<const std::uint8_t> bytes);

}  // namespace olvik::account
