// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/StepResult.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDeadlineTimer;
class QSocketNotifier;

// One end of a Unix-domain stream connection, driven by the event loop: what
// arrives is kept until taken, what is written goes out as the socket takes it.
class LocalStreamConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalStreamConnection)

public:
    // Takes over fd, a connected non-blocking socket.
    explicit LocalStreamConnection(int fd, QObject* parent = nullptr);
    ~LocalStreamConnection() override;

    const QByteArray& received() const { return m_received; }
    // Takes the first count bytes of what arrived.
    QByteArray take(qsizetype count);
    void write(const QByteArray& data);
    // Reads no more and closes once everything written has gone out.
    void closeAfterWriting();
    // Closes at once, dropping what was not sent.
    void abort();
    bool isOpen() const { return m_fd >= 0; }

Q_SIGNALS:
    void readyRead();
    // Once, when the connection ends, whoever ends it.
    void closed();

private:
    void readAvailable();
    void writePending();
    void close();

    int m_fd;
    QSocketNotifier* m_reader;
    QSocketNotifier* m_writer;
    QByteArray m_received;
    QByteArray m_pending;
    bool m_closing = false;
};

// Listens on a socket file that only this user can open, and hands over the
// connections of this user's processes; others are refused as they come.
class LocalStreamServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalStreamServer)

public:
    explicit LocalStreamServer(QObject* parent = nullptr);
    // Stops listening and removes the socket file.
    ~LocalStreamServer() override;

    // Replaces whatever file is at path with the socket.
    StepResult listen(const QString& path);

Q_SIGNALS:
    // A new connection, a child of the server until given another parent.
    void connected(LocalStreamConnection* connection);

private:
    void acceptPending();
    void pauseAccepting();

    int m_fd = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
};

namespace LocalStreamClient {

// Tells whether an answer read so far is whole.
using Complete = std::function<bool(const QByteArray& answer)>;

// Connects to the socket at path, sends message and reads the answer until
// complete says it is whole, the peer closes or more than limit bytes came.
// None when no process of this user answers before the deadline.
std::optional<QByteArray> exchange(const QString& path, const QByteArray& message,
    const QDeadlineTimer& deadline, const Complete& complete, qsizetype limit);

} // namespace LocalStreamClient
