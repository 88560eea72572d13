// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/SessionEndNotice.h"

#include "cloud/identity/FirebaseIdentityClient.h"
#include "platform/notifier/Notices.h"

// Connects the client's session-end signal to a desktop notice whose texts come from summary() and
// body(). The client is sender and context at once, so the connection ends with it and no
// SessionEndNotice object is needed.
void SessionEndNotice::follow(FirebaseIdentityClient& client)
{
    QObject::connect(&client, &FirebaseIdentityClient::sessionEndedByService, &client,
        [](const QString& reason) { Notices::show(summary(), body(reason)); });
}

QString SessionEndNotice::summary()
{
    return tr("Signed out of Tallyra");
}

QString SessionEndNotice::body(const QString& reason)
{
    return tr("The account service ended the session. %1\nYour counts are kept on this computer "
              "and reach the cloud when you sign in again.")
        .arg(reason);
}
