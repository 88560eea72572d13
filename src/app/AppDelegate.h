// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// The application delegate: passes URLs the system hands to the application
// (the sign-in redirect) on to the sign-in client.
class AppDelegate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    explicit AppDelegate(QObject* parent = nullptr);

    // URLs the application was started with or handed by a second instance:
    // the first goes to the sign-in client's URL handler, the others are not
    // looked at; an empty list does nothing.
    void openURLs(const QList<QUrl>& urls);
};
