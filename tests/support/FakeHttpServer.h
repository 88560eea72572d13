// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <functional>

class QTcpSocket;

// A local HTTP/1.1 server on a free port that answers every request with one
// canned response, for the failures a real server will not produce on demand.
class FakeHttpServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeHttpServer)

public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
    };

    explicit FakeHttpServer(QObject* parent = nullptr);

    // host:port to reach the server at.
    QString hostAndPort() const;

    // The response: status line code, body and extra header lines.
    void respond(int status, const QByteArray& body, const QByteArray& extraHeaders = {});
    // Accept requests but never answer them.
    void hang();
    // Answer with the headers at once, then one byte of body per interval.
    void drip(const QByteArray& body, std::chrono::milliseconds interval);
    // Answer with headers that declare a body of length bytes, and send none of it.
    void declareLength(qint64 length);

    struct Response {
        int status = 200;
        QByteArray body = "{}";
    };
    // Answers each request by what `handler` returns for it.
    void respondWith(std::function<Response(const Request&)> handler);

    const QList<Request>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);
    void dripInto(QTcpSocket* socket, const QByteArray& body);

    QTcpServer m_server;
    QList<Request> m_requests;
    int m_status = 200;
    QByteArray m_body = "{}";
    QByteArray m_extraHeaders;
    bool m_hang = false;
    std::chrono::milliseconds m_drip { 0 };
    qint64 m_declaredLength = -1;
    std::function<Response(const Request&)> m_handler;
};
