// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>

class QObject;

// A bus signal bound to a slot that also takes the QDBusMessage, for checking
// who sent it. The slot is named by its signature, which the compiler cannot
// check; a connected bus that refuses the binding says so in the log.
struct BusSignal {
    QString service;
    QString path;
    QString interface;
    QString name;

    bool connect(QDBusConnection bus, QObject* receiver, const char* slot) const;
    bool disconnect(QDBusConnection bus, QObject* receiver, const char* slot) const;
};
