// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cloud/identity/IdentityError.h"

#include <QString>

// What the user is told on the desktop when signing in did not work, each
// with what to do about it.
namespace SignInNotice {

// A sign-in that failed (the browser's or the identity service's part);
// nothing for one that a new sign-in replaced.
void failed(const IdentityError& error);
// "Sign In with Google" in a build without a hosted project.
void notConfigured();
// The session cannot be kept in the Secret Service (`reason`).
void sessionNotKept(const QString& reason);

} // namespace SignInNotice
