// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// An account signed in at the authentication emulator.
struct EmulatorAccount {
    QString uid;
    QString idToken;
    QString refreshToken;
    QString email;
};

// The authentication emulator of the `auth` fixture.
namespace AuthEmulator {

// host:port of the emulator; fails the test when the fixture is not running.
QString host();

// An unsigned Google ID token for `subject`, as the emulator accepts it.
QString googleIdToken(const QString& subject, const QString& email, const QString& name);

// Signs in with a Google ID token (accounts:signInWithIdp). A fresh subject
// by default, so tests running at the same time get accounts of their own.
EmulatorAccount signInWithGoogle(const QString& subject = {});

} // namespace AuthEmulator
