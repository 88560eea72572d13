// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

// Who sits in front of each seat: the user of the seat's active session, as
// logind says, kept current from logind's property changes.
class SeatSessions final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SeatSessions)

public:
    explicit SeatSessions(QDBusConnection bus, QObject* parent = nullptr);

    // Starts following seat; known seats are left as they are.
    void watch(const QString& seat);
    // The uid of the active session's user on seat; none when the seat has no
    // active session or logind did not answer.
    std::optional<uint> activeUser(const QString& seat) const;
    // Whether uid is the active user of any watched seat.
    bool isActiveAnywhere(uint uid) const;
    // Asks logind again about the seats it did not answer for.
    void askAgain();

Q_SIGNALS:
    // Before the new user is taken, so that what is still unread is the
    // previous user's.
    void activeUserChanging(const QString& seat);
    void activeUserChanged(const QString& seat);

private:
    void seatChanged(const QString& seat, const QString& interface, const QVariantMap& changed,
        const QStringList& invalidated);
    void refresh(const QString& seat);

    QDBusConnection m_bus;
    QHash<QString, QString> m_seatPaths; // seat id to object path
    QHash<QString, std::optional<uint>> m_activeUsers;
    QSet<QString> m_unanswered;
};
