#pragma once
// Signs the test in as a member of an organisation, the way the account's start-up check leaves it:
// the `Account` global with a token and a profile. Nothing is stored or sent.

#include <memory>
#include <string>
#include <string_view>

#include "app/account/account.h"
#include "app/program/globals.h"

namespace olvik::testing {

inline void sign_in_as(const std::string& organization, std::string_view token = "test-session") {
    account::Account account;
    account.token = std::make_shared<const design_file::SecretBytes>(token);
    account.profile = account::Profile{{"ada@example.com"}, {organization, "Example Org"}};
    Globals::of_app().set(std::move(account));
}

inline void sign_out_quietly() { Globals::of_app().remove<account::Account>(); }

}  // namespace olvik::testing
