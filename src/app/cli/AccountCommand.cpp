// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/AccountCommand.h"

#include "app/SingleInstance.h"
#include "app/cli/CommandApplication.h"
#include "app/cli/CommandOutput.h"
#include "base/Console.h"
#include "base/NetworkModule.h"
#include "cloud/AuthManager.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/identity/IdentityClient.h"

#include <QCoreApplication>

#include <memory>

using namespace Qt::StringLiterals;

namespace AccountCommand {
namespace {

// Marks a request, so the instance never takes it for a URL to open.
const auto requestMarker = u"--account-request"_s;
const QStringList verbs { u"account"_s, u"signin"_s, u"signout"_s };

QByteArray reply(int code, const QString& text)
{
    // The code comes first, as text: reply(0, "signed out") gives "0signed out" and a newline.
    // run() reads a single character of it, so a code must stay one digit.
    return QByteArray::number(code) + text.toUtf8() + '\n';
}

QString describe(const std::optional<AuthUser>& user)
{
    if (!user)
        return u"signed out"_s;
    if (user->email)
        return u"signed in as "_s + *user->email + u" (uid "_s + user->uid + u')';
    return u"signed in (uid "_s + user->uid + u')';
}

} // namespace

bool takes(const QString& verb)
{
    return verbs.contains(verb);
}

QStringList usageLines()
{
    return { u"tallyra account"_s, u"tallyra signin"_s, u"tallyra signout"_s };
}

int run(const QString& verb)
{
    const std::unique_ptr<QCoreApplication> app = commandApplication();

    // claim() is not called on this object, so the command does not become the running instance;
    // it only sends a request to the one that is.
    SingleInstance instance;
    const std::optional<QByteArray> answer = instance.request({ requestMarker, verb });
    // request() has already removed the hand-over's own "1". An instance whose handler gave no
    // answer sends just that "1", which arrives here as an empty array and counts as no answer.
    if (!answer || answer->isEmpty()) {
        const QString holder = instance.silentHolder();
        Console::tell(holder.isEmpty() ? u"Tallyra is not running; start it first"_s : holder);
        return 1;
    }
    if (answer->at(0) == '0') {
        CommandOutput::outBytes(answer->mid(1));
        return 0;
    }
    QString refusal = QString::fromUtf8(answer->mid(1));
    if (refusal.endsWith(u'\n'))
        refusal.chop(1);
    Console::tell(refusal);
    return 1;
}

Responder::Responder(QObject* parent)
    : QObject(parent)
{
}

Responder::~Responder() = default;

std::optional<QByteArray> Responder::answer(const QStringList& arguments)
{
    // None makes SingleInstance report the arguments through argumentsReceived() instead, so a URL
    // handed over by a second start still gets through.
    if (arguments.size() != 2 || arguments.at(0) != requestMarker || !takes(arguments.at(1)))
        return std::nullopt;
    const QString& verb = arguments.at(1);
    IdentityClient& identity = IdentityClient::current();
    // Answered before the backend check, so it works without a configuration and makes no
    // AuthManager.
    if (verb == u"account")
        return reply(0, describe(identity.currentUser()));
    if (!BackendConfiguration::current())
        return reply(1, u"the hosted backend is not configured (no backend.json)"_s);
    if (verb == u"signin") {
        if (!NetworkModule::load())
            return reply(1, u"signing in is off: the network module could not be loaded"_s);
        // The reply does not wait for the sign-in to end: code 0 means that it was started.
        manager().signInWithGoogle();
        return reply(0, u"the sign-in continues in the web browser"_s);
    }
    manager().signOut();
    // Success is judged by the user that remains, as signOut() hands nothing back here.
    if (identity.currentUser())
        return reply(1, u"the sign-out failed"_s);
    return reply(0, u"signed out"_s);
}

AuthManager& Responder::manager()
{
    // Made by the first sign-in or sign-out and reused after that; as a child of this object it is
    // deleted with it.
    if (!m_manager)
        m_manager = new AuthManager(this);
    return *m_manager;
}

} // namespace AccountCommand
