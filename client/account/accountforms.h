#pragma once

#include "client/account/passwordchange.h"
#include "client/account/registration.h"

namespace vc {

// The submits of the registration and password windows. They live as long as
// the client, so a window can close while its request is still out.
struct AccountForms {
    AccountForms(RegistrationDeps registrationDeps, PasswordChangeDeps passwordDeps)
        : registration(std::move(registrationDeps)), passwordChange(std::move(passwordDeps)) {}

    Registration registration;
    PasswordChange passwordChange;
};

} // namespace vc
