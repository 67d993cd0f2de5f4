/*
 * Loads, checks and drops the stored cloud session, keeping the `Account` global, the key store
 * and "account.json" in step. `init` sets the global first and then starts `check`, because the
 * answer is applied to that global. Requests leave through `ask_elsewhere` on detached threads.
 * The answer to `check` comes back over a oneshot to `apply_check`, which acts only while the
 * global still holds the token that was sent. `sign_out` clears the local state first and then
 * posts the logout without using its answer. The counter `out` covers both kinds of request.
 */
#include "app/account/account.h"

#include <QString>

#include <sodium.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/account/requests.h"
#include "app/actions/keymap.h"
#include "app/async/oneshot.h"
#include "app/async/task.h"
#include "app/disk/disk.h"
#include "app/net/api.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"

#ifndef OLVIK_API_HOST
#define OLVIK_API_HOST ""
#endif

namespace olvik::account {

namespace {

using design_file::SecretBytes;
using Token = std::shared_ptr<const SecretBytes>;

// What the service answered, or why it could not be asked.
using Answer = std::variant<net::ApiReply, std::string>;

// Compares contents, not pointers, so the same token loaded twice still matches; a null on either
// side never does. The sizes must be compared first, because sodium_memcmp reads `a.size()` bytes
// from both.
bool same_token(const Token& held, const Token& sent) {
    if (!held || !sent) return false;
    const std::string_view a = held->text(), b = sent->text();
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::atomic<std::size_t> out{0};

// One request with the token as bearer, on a thread of its own that keeps (and then wipes) its own copy,
// counted out until its answer has been handed on.
template <typename Done>
void ask_elsewhere(std::string method, std::string url, const SecretBytes& token, Done done) {
    auto copy = std::make_shared<SecretBytes>(token.copy());
    // Counted before the thread starts, so `requests_out` cannot miss a request that has been
    // asked for but is not running yet.
    out.fetch_add(1, std::memory_order_acq_rel);
    std::thread([method = std::move(method), url = std::move(url), copy, done = std::move(done)]() mutable {
        auto reply = net::api(method, url, copy->text());
        copy.reset();
        if (reply.ok()) {
            done(Answer{std::move(reply).value()});
        } else {
            done(Answer{std::move(reply).error()});
        }
        // Comes after `done`, so once the count has dropped the answer has already been passed on.
        out.fetch_sub(1, std::memory_order_acq_rel);
    }).detach();
}

// Both parameters are taken by value because the coroutine goes on after `check` has returned. A
// status other than 401 or 200 falls through and changes nothing.
async::Task<async::Done> apply_check(async::OneshotReceiver<Answer> answer, Token sent) {
    auto reply = co_await answer;
    if (!reply.ok()) co_return async::Done{};
    const auto* got = std::get_if<net::ApiReply>(&reply.value());
    if (got == nullptr) co_return async::Done{};
    // A sign-out or a new sign-in since the check was sent: its answer is about a session that is gone.
    const Account* account = current();
    if (account == nullptr || !same_token(account->token, sent)) co_return async::Done{};
    if (got->status == 401) {
        Account::sign_out();
    } else if (got->status == 200) {
        std::optional<Profile> profile =
            read_profile(std::string_view(reinterpret_cast<const char*>(got->body.data()), got->body.size()));
        if (!profile) co_return async::Done{};
        // The file is written before the profile is moved into the global; the other way round it
        // would be written from a moved-from value.
        keep_profile(profile);
        Globals& globals = Globals::of_app();
        if (Account* held = globals.get_mut<Account>()) {
            held->profile = std::move(profile);
            globals.notify<Account>();
        }
    }
    co_return async::Done{};
}

// Decoding replaces malformed bytes with U+FFFD, so only valid text survives the round trip. A
// lone byte FF comes back as EF BF BD and compares unequal.
bool valid_utf8(std::string_view text) {
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

}  // namespace

const Account* current() { return Globals::of_app().get<Account>(); }

void Account::init(std::shared_ptr<keys::KeyStore> store) {
    Token token;
    if (store) {
        auto loaded = store->load();
        // An empty stored token counts as none, so no request goes out with an empty bearer.
        if (loaded.ok() && loaded.value() && !loaded.value()->text().empty()) {
            token = std::make_shared<const SecretBytes>(std::move(*loaded.value()));
        }
    }
    std::optional<Profile> profile;
    if (token) {
        if (std::optional<std::filesystem::path> path = profile_path()) {
            auto text = file::read_bounded(path->string(), 64 * 1024);
            if (text.ok()) {
                profile = read_profile(
                    std::string_view(reinterpret_cast<const char*>(text.value().data()), text.value().size()));
            }
        }
    }
    // The global is set even without a token, so that the key store is at hand. A signed-out app
    // can therefore have an `Account` whose token is null, and readers must look at the token too.
    Account account;
    account.token = token;
    account.profile = std::move(profile);
    account.key_store = std::move(store);
    Globals::of_app().set(std::move(account));
    actions::on_app(actions::ActionId::SignOut, [] { Account::sign_out(); });
    if (token) (void)check(token);
}

std::size_t requests_out() { return out.load(std::memory_order_acquire); }

void Account::sign_out() {
    Globals& globals = Globals::of_app();
    Account* account = globals.get_mut<Account>();
    if (account == nullptr) return;
    // This reference keeps the token alive after the global drops its own, since the logout
    // request still needs it.
    const Token held = account->token;
    if (account->key_store) {
        auto removed = account->key_store->remove();
        if (!removed.ok()) std::fprintf(stderr, "sign out: %s\n", removed.error().c_str());
    }
    account->token.reset();
    account->profile.reset();
    // Observers are told only after both token and profile are cleared, so they don't see one
    // without the other.
    globals.notify<Account>();
    keep_profile(std::nullopt);
    if (held && has_service()) ask_elsewhere("POST", api_url() + "/auth/logout", *held, [](Answer) {});
}

bool check(std::shared_ptr<const design_file::SecretBytes> token) {
    // Without a service there is nobody to ask: a stored session stays as it was kept.
    if (!token || !has_service()) return false;
    auto [sender, receiver] = async::oneshot<Answer>();
    auto slot = std::make_shared<async::OneshotSender<Answer>>(std::move(sender));
    // `*token` is copied inside this call, before the next line moves the pointer away, so the
    // order of these two statements matters.
    ask_elsewhere("GET", api_url() + "/me", *token, [slot](Answer answer) { std::move(*slot).send(std::move(answer)); });
    apply_check(std::move(receiver), std::move(token)).detach();
    return true;
}

std::optional<std::filesystem::path> profile_path() {
    const std::optional<std::filesystem::path> settings = settings::file_path();
    if (!settings) return std::nullopt;
    return settings->parent_path() / "account.json";
}

void keep_profile(const std::optional<Profile>& profile) {
    const std::optional<std::filesystem::path> path = profile_path();
    if (!path) return;
    std::error_code ignored;
    if (!profile) {
        std::filesystem::remove(*path, ignored);
        return;
    }
    // The folder may not exist yet, and the stream below does not create it.
    std::filesystem::create_directories(path->parent_path(), ignored);
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    out << profile_json(*profile);
}

std::string profile_json(const Profile& profile) {
    nlohmann::ordered_json json;
    json["user"]["email"] = profile.user.email;
    json["organization"]["id"] = profile.organization.id;
    json["organization"]["name"] = profile.organization.name;
    // The session reader passes bytes on without checking their UTF-8, so a profile may hold
    // malformed text. With `replace` it is written as U+FFFD, where the default handler would
    // throw.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Profile> read_profile(std::string_view text) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    // Gives a pointer into `json`, or null when the outer object or the string is absent or of
    // another type. The pointers hold only while `json` lives, so the return below copies the
    // strings. An empty string is accepted.
    const auto string_at = [&](const char* object, const char* key) -> const std::string* {
        const auto outer = json.find(object);
        if (outer == json.end() || !outer->is_object()) return nullptr;
        const auto inner = outer->find(key);
        if (inner == outer->end() || !inner->is_string()) return nullptr;
        return inner->get_ptr<const std::string*>();
    };
    const std::string* email = string_at("user", "email");
    const std::string* id = string_at("organization", "id");
    const std::string* name = string_at("organization", "name");
    if (!email || !id || !name) return std::nullopt;
    return Profile{User{*email}, Organization{*id, *name}};
}

// The environment is read anew at each call. Trailing slashes go because callers append paths such
// as "/me"; a value of slashes alone ends up empty, which `has_service` takes as no service.
std::string api_url() {
    const char* set = std::getenv("OLVIK_API_URL");
    std::string base = set != nullptr && set[0] != '\0' && valid_utf8(set) ? std::string(set) : std::string(OLVIK_API_HOST);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

bool has_service() { return !api_url().empty(); }

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // The high half of the byte comes first: 0xAF gives "a" for 10 and then "f" for 15.
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

}  // namespace olvik::account
