// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/PrivateBusConnection.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <chrono>

class FakeLogindSeats;

// logind as far as we use it, on the private system bus: the manager with
// its sleep signal and session lookups, session objects that lock and
// unlock, and seats whose active session (and so the user in front of
// them) changes. Owns org.freedesktop.login1 while it lives.
class FakeLogind final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeLogind)
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // sessions: session id to object path; the one for this process's id is
    // given separately.
    FakeLogind(QMap<QString, QString> sessions, QString sessionOfThisProcess);
    ~FakeLogind() override;

    void prepareForSleep(bool start);
    void lock(const QString& sessionPath);
    void unlock(const QString& sessionPath);
    void setLockedHint(const QString& sessionPath, bool locked);

    // A session of uid, at /org/freedesktop/login1/session/<id>.
    void addSession(const QString& id, uint uid);
    // Makes session id (one added before, or "" for none) the active session
    // of seat, which exists from then on, and says so as logind does.
    void setActiveSession(const QString& seat, const QString& id);

    // GetSeat answers after delay from now on, as a logind busy elsewhere.
    void setSeatLookupDelay(std::chrono::milliseconds delay) { m_seatLookupDelay = delay; }

    // The lookups asked of the manager so far, e.g. "GetSession 7" or
    // "Inhibit sleep delay".
    QStringList calls() const { return m_calls; }
    // How many inhibitor locks handed out are still open somewhere.
    int heldInhibitors() const;

public Q_SLOTS:
    QDBusObjectPath GetSession(const QString& id);
    QDBusObjectPath GetSessionByPID(uint pid);
    QDBusObjectPath GetSeat(const QString& id);
    // A lock lasts while a copy of the returned descriptor is open.
    QDBusUnixFileDescriptor Inhibit(
        const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    PrivateBusConnection m_connection;
    QMap<QString, QString> m_sessions;
    QString m_sessionOfThisProcess;
    QStringList m_calls;
    std::chrono::milliseconds m_seatLookupDelay { 0 };
    // Our ends of the inhibitor pipes; the lock is gone when they hang up.
    QList<int> m_inhibitors;
    FakeLogindSeats* m_seats; // a child, so that it moves along to another thread
};
