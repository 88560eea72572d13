// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

// Listens on a loopback port the system picks and parses requests by hand from the bytes each
// socket delivers. serve() records every complete request, then answers it from the settings of
// that moment or through the handler if one is set. respond() resets all the other settings, and
// drip(), declareLength() and respondWith() start from it, so they replace one another; hang()
// only adds its flag to what is there.
QByteArray FakeHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent)
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer: cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString FakeHttpServer::hostAndPort() const
{
    return u"127.0.0.1:%1"_s.arg(m_server.serverPort());
}

void FakeHttpServer::respond(int status, const QByteArray& body, const QByteArray& extraHeaders)
{
    m_status = status;
    m_body = body;
    m_extraHeaders = extraHeaders;
    m_hang = false;
    m_drip = {};
    m_declaredLength = -1;
    m_handler = nullptr;
}

void FakeHttpServer::hang()
{
    m_hang = true;
}

void FakeHttpServer::drip(const QByteArray& body, std::chrono::milliseconds interval)
{
    // respond() must come first, because it clears the interval set below.
    respond(200, body);
    m_drip = interval;
}

void FakeHttpServer::declareLength(qint64 length)
{
    respond(200, {});
    m_declaredLength = length;
}

void FakeHttpServer::respondWith(std::function<Response(const Request&)> handler)
{
    respond(200, "{}");
    m_handler = std::move(handler);
}

void FakeHttpServer::serve(QTcpSocket* socket)
{
    // Requests may arrive in pieces and several on one connection.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        request.method = start.value(0);
        request.target = start.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({ name, value });
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // With the blank line found at 60 and a Content-Length of 5, the request is whole at 69
        // bytes. With fewer, nothing is removed from the buffer and the head is parsed again when
        // more arrives.
        if (buffer.size() < end + 4 + length)
            break;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        m_requests.append(request);
        // The request is recorded by now, so a test can see that it came in although no answer
        // goes out.
        if (m_hang)
            continue;
        const Response response = m_handler ? m_handler(request) : Response { m_status, m_body };
        // A declared length takes the place of the real body size, which leaves the client waiting
        // for bytes that never come. The extra headers are pasted in as they are, so each line
        // must bring its own line ending.
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status)
            + " Canned\r\nContent-Type: application/json\r\n"
            + (m_handler ? QByteArray() : m_extraHeaders) + "Content-Length: "
            + QByteArray::number(m_declaredLength >= 0 ? m_declaredLength : response.body.size())
            + "\r\n\r\n";
        if (m_drip.count() > 0) {
            socket->write(head);
            dripInto(socket, response.body);
        } else {
            socket->write(head + response.body);
        }
    }
    // The unfinished rest is kept on the socket itself, so that connections do not mix their
    // bytes.
    socket->setProperty("buffer", buffer);
}

void FakeHttpServer::dripInto(QTcpSocket* socket, const QByteArray& body)
{
    // As a child of the socket, the timer ends with the connection. The lambda keeps its own count
    // of bytes sent between ticks, and the first byte follows one interval after the headers.
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent = qsizetype(0)]() mutable {
        if (sent >= body.size()) {
            timer->stop();
            return;
        }
        socket->write(body.mid(sent++, 1));
    });
    timer->start(m_drip);
}
