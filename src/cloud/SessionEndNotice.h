// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

class FirebaseIdentityClient;

// Tells the user, in one desktop notice, that the account service ended the
// session and why: the menu offers sign-in again, the local records stay and
// go up with the merge of the next sign-in.
class SessionEndNotice final {
    Q_DECLARE_TR_FUNCTIONS(SessionEndNotice)

public:
    static void follow(FirebaseIdentityClient& client);
    static QString summary();
    static QString body(const QString& reason);
};
