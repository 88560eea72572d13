// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>

// Signals of one object, sent together from the connection's own thread. Qt
// hands each message sent from another thread over to that thread on its
// own, which wakes it once per message; a batch wakes it once.
class DBusSignalBatch final {
    Q_DISABLE_COPY_MOVE(DBusSignalBatch)

public:
    DBusSignalBatch(QDBusConnection bus, QString path, QString interface);
    ~DBusSignalBatch();

    void add(const QString& name, const QVariantList& arguments = {});
    // Sends what was added, in order, and starts a new batch.
    void send();

private:
    QDBusConnection m_bus;
    QString m_path;
    QString m_interface;
    QList<QDBusMessage> m_messages;
    // Lives in the connection's thread; none when that is this thread.
    QPointer<QObject> m_busThread;
};
