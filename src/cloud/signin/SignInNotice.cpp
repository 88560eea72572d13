// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/SignInNotice.h"

#include "cloud/backend/BackendConfiguration.h"
#include "cloud/signin/SignInError.h"
#include "platform/notifier/Notices.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The context the texts are translated in (a namespace has no tr()).
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(SignInNotice)
};

// Begins with the advice to try again and adds the clock hint for an expired code or for an error
// of the identity service's domain, whatever its code.
QString whatToDo(const IdentityError& error)
{
    const QString again
        = Texts::tr("Choose \u201cSign In with Google\u201d in Tallyra's menu to try again.");
    // A code or token judged expired is what a wrong clock looks like too.
    if (SignInError::is(error, SignInError::expired)
        || error.domain == QLatin1String("IdentityToolkit"))
        return again + u' '
            + Texts::tr("If it keeps happening, check that the computer's clock is right.");
    return again;
}

} // namespace

namespace SignInNotice {

void failed(const IdentityError& error)
{
    // The user started the replacement, and that sign-in reports its own outcome.
    if (SignInError::is(error, SignInError::superseded))
        return;
    // Handed on because trying again, which whatToDo() would advise, cannot help until the
    // settings are there.
    if (SignInError::is(error, SignInError::notConfigured)) {
        notConfigured();
        return;
    }
    // Only the title depends on the code; the text is the error's description followed by the
    // advice. A token request answered with HTTP status 500 gets the general title and "The
    // sign-in server answered with HTTP status 500." before the advice.
    const QString summary = SignInError::is(error, SignInError::cancelled)
        ? Texts::tr("Tallyra sign-in cancelled")
        : SignInError::is(error, SignInError::timedOut)
        ? Texts::tr("Tallyra sign-in timed out")
        : Texts::tr("Tallyra could not sign you in");
    Notices::show(summary, error.localizedDescription + u' ' + whatToDo(error));
}

void notConfigured()
{
    const QStringList paths = BackendConfiguration::searchPaths();
    // Names the first search path as the place for the settings. The list may be empty, where
    // first() is not allowed, so the bare file name stands in.
    const QString file = paths.isEmpty() ? QStringLiteral("backend.json")
                                         : QDir::toNativeSeparators(paths.first());
    Notices::show(Texts::tr("Sign-in is not available in this build"),
        Texts::tr("This build of Tallyra has no hosted project configured. Put the project's "
                  "settings into %1 (see \u201cSigning in\u201d in the README).")
            .arg(file));
}

// The reason is put in parentheses in the middle of a sentence, so it reads best as a phrase
// without a full stop.
void sessionNotKept(const QString& reason)
{
    Notices::show(Texts::tr("Your Tallyra sign-in lasts for this run only"),
        Texts::tr("No Secret Service (such as GNOME Keyring or KWallet) could be used (%1), so the "
                  "session cannot be kept: sign in again after Tallyra restarts, or start a Secret "
                  "Service.")
            .arg(reason));
}

} // namespace SignInNotice
