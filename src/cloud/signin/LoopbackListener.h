// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <chrono>

class QTcpServer;
class QTcpSocket;

// What the browser is shown on the loopback port.
struct LoopbackPage {
    int status = 200;
    QString title;
    QString text;
};

// The HTTP listener on a free port of 127.0.0.1 that the browser is
// redirected to. It serves only its own user (other users' connections are
// closed at once), keeps a bounded number of connections, drops those that
// send no request within a few seconds, and reads at most a few kilobytes of
// request line and headers. Every request gets a page; a request for the
// callback path is reported and answered later with respond().
class LoopbackListener final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackListener)

public:
    static constexpr int maxConnections = 32;
    static constexpr qsizetype maxRequestHead = 8 * 1024;
    static constexpr std::chrono::seconds requestTimeout { 5 };

    explicit LoopbackListener(QString callbackPath, QObject* parent = nullptr);
    ~LoopbackListener() override;

    bool isListening() const;
    quint16 port() const;
    // Stops taking connections and drops those not answered yet, except the
    // ones handed out by redirected().
    void close();

    // Answers a request with `page` and closes its connection.
    static void respond(QTcpSocket* socket, const LoopbackPage& page);

Q_SIGNALS:
    // A GET of the callback path with its query; the receiver answers it with
    // respond() (or it is dropped with the listener).
    void redirected(const QVariantMap& query, QTcpSocket* socket);

private:
    void accept(QTcpSocket* socket);
    void read(QTcpSocket* socket);
    void forget(QTcpSocket* socket);

    QString m_callbackPath;
    QTcpServer* m_server;
    QList<QPointer<QTcpSocket>> m_waiting; // oldest first
    bool m_otherUserLogged = false;
};
