// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

class DBusNameOwner;
class NotificationCenter;

// Posts the screen-locked and screen-unlocked notifications. It listens to
// this login session's logind object (Lock, Unlock, LockedHint) on the
// system bus and to the freedesktop and GNOME screen savers (ActiveChanged)
// on the session bus. Several of them report the same lock, so only a change
// of the combined state is posted: the first lock while unlocked, the first
// unlock while locked. A lock is also over once every source that reported it
// has left its bus name (a screen saver that crashed while locked). Signals
// count only from the connection that owns a source's name now. Missing
// buses or services post nothing.
class ScreenLockSource final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenLockSource)

public:
    ScreenLockSource(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
        NotificationCenter* center, QObject* parent = nullptr);
    ~ScreenLockSource() override;

    // This session's logind object; empty until logind has told it.
    QString sessionPath() const { return m_sessionPath; }

private:
    void listenToScreenSavers();
    void findSession();
    void followSession(const QString& path);
    // Hears the session's lock signals from logind's current owner.
    void listenToSession();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed);
    void setLocked(const DBusNameOwner* source, bool locked);
    void sourceLeft(const DBusNameOwner* source);

    QDBusConnection m_systemBus;
    NotificationCenter* m_center;
    DBusNameOwner* m_logind;
    DBusNameOwner* m_freedesktopSaver;
    DBusNameOwner* m_gnomeSaver;
    QString m_sessionPath;
    QPointer<QObject> m_sessionSignals; // the session's proxies, for one owner and path
    // The sources that reported the current lock.
    QSet<const DBusNameOwner*> m_lockedBy;
    bool m_locked = false;
};
