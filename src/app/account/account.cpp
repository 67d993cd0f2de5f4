#include "app/account/account.h"

#include "app/kit/globals.h"

namespace olvik::account {

const Account* current() { return Globals::of_app().get<Account>(); }

void Account::sign_out() {
    Globals& globals = Globals::of_app();
    Account* account = globals.get_mut<Account>();
    if (account == nullptr) return;
    account->token.reset();
    account->profile.reset();
    globals.notify<Account>();
}

void Account::start_sign_in() {
    Globals& globals = Globals::of_app();
    Account* account = globals.get_mut<Account>();
    if (account == nullptr) account = &globals.set(Account{});
    account->message = "Signing in to Olvik Cloud is not available in this version yet.";
    globals.notify<Account>();
}

}  // namespace olvik::account
