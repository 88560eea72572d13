// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/signin/LoopbackListener.h"

#include "base/Console.h"
#include "cloud/network/LoopbackPeer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Runs a small HTTP server on the loopback address that takes a GET of the callback path and
// passes its query on with redirected(). accept() admits a connection and puts it in m_waiting;
// read() waits for a complete request head, takes the socket off that list and either answers with
// an error page or emits the signal. The receiver then answers through respond(). Being in
// m_waiting means that a request is still awaited, and the timer and socket slots act only on such
// sockets.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 431:
        return "Request Header Fields Too Large";
    case 504:
        return "Gateway Timeout";
    default:
        return "Error";
    }
}

// Escaped because a page's text can quote an error taken from a redirect's query.
QByteArray html(const LoopbackPage& page)
{
    return (u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"_s
        + page.title.toHtmlEscaped()
        + u"</title></head>\n<body style=\"font-family: sans-serif\"><h1>"_s
        + page.title.toHtmlEscaped() + u"</h1>\n<p>"_s + page.text.toHtmlEscaped()
        + u"</p></body></html>\n"_s)
        .toUtf8();
}

// Discards unsent data and closes at once; the object itself stays until the event loop runs, as
// the call may come from one of its own signals.
void drop(QTcpSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

QVariantMap queryOf(const QUrl& target)
{
    QVariantMap values;
    const QList<std::pair<QString, QString>> items
        = QUrlQuery(target).queryItems(QUrl::FullyDecoded);
    // A key given twice keeps its last value: state=a&state=b yields b.
    for (const auto& [key, value] : items)
        values.insert(key, value);
    return values;
}

} // namespace

LoopbackListener::LoopbackListener(QString callbackPath, QObject* parent)
    : QObject(parent)
    , m_callbackPath(std::move(callbackPath))
    , m_server(new QTcpServer(this))
{
    // One signal may stand for several pending connections, so they are taken until none is left.
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            accept(socket);
    });
    // Port 0 lets the system pick a free one, which port() then reports. A failure shows only in
    // isListening().
    m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
}

LoopbackListener::~LoopbackListener() = default;

bool LoopbackListener::isListening() const
{
    return m_server->isListening();
}

quint16 LoopbackListener::port() const
{
    return m_server->serverPort();
}

void LoopbackListener::close()
{
    m_server->close();
    for (const QPointer<QTcpSocket>& socket : std::as_const(m_waiting)) {
        if (socket)
            drop(socket);
    }
    m_waiting.clear();
}

void LoopbackListener::respond(QTcpSocket* socket, const LoopbackPage& page)
{
    // Callers may pass a null socket or one whose browser has gone; there is nobody left to
    // answer.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // A request left unread would make the close a reset, and the browser
    // could lose the page.
    socket->readAll();
    // Converted to UTF-8 before it is measured, as Content-Length counts bytes and not characters.
    const QByteArray body = html(page);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(page.status) + ' ' + reason(page.status)
        + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
          "Connection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
    // Closed once written, also when the listener has gone meanwhile; a
    // browser that does not read is dropped.
    socket->setParent(nullptr);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(LoopbackListener::requestTimeout, socket, [socket] { drop(socket); });
    // Closes only after the pending bytes are written, unlike abort(), which would lose the page.
    socket->disconnectFromHost();
}

void LoopbackListener::accept(QTcpSocket* socket)
{
    if (!LoopbackPeer::isSameUser(*socket)) {
        // Another user's process may have read the authorization URL from
        // the browser's command line; its answer is not ours to take.
        if (!std::exchange(m_otherUserLogged, true))
            Console::tell(u"refused a sign-in connection of another user"_s);
        drop(socket);
        return;
    }
    m_waiting.removeAll(nullptr);
    // Only live connections count, as null entries have just been removed. The oldest gives way,
    // so idle connections cannot keep the browser's out.
    if (m_waiting.size() >= maxConnections)
        drop(m_waiting.takeFirst());
    m_waiting.append(socket);
    // Qt reads no more than this into memory; read() tells an oversized head.
    socket->setReadBufferSize(maxRequestHead + 1);
    // Goes with the socket, and is not heard once this listener has gone.
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, socket] {
        if (m_waiting.contains(socket)) {
            // Off the list before abort(), whose disconnected signal would otherwise make the slot
            // below handle the socket too.
            forget(socket);
            drop(socket);
        }
    });
    timeout->start(requestTimeout);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (m_waiting.contains(socket)) {
            forget(socket);
            socket->deleteLater();
        }
    });
}

void LoopbackListener::read(QTcpSocket* socket)
{
    if (!m_waiting.contains(socket))
        return; // answered already
    // Peeking leaves the bytes in the buffer, so each readyRead sees the head from its start,
    // however it was split on the way.
    const QByteArray head = socket->peek(maxRequestHead + 1);
    const qsizetype end = head.indexOf("\r\n\r\n");
    // A head may take exactly maxRequestHead bytes, its blank line included. One byte more is
    // answered with 431; a shorter, incomplete one waits for more data or the timeout.
    if (end < 0 || end + 4 > maxRequestHead) {
        if (head.size() > maxRequestHead) {
            forget(socket);
            respond(
                socket, { 431, tr("Request too large"), tr("Tallyra reads only short requests.") });
        }
        return;
    }
    // Off the list before any answer or signal: later data and the request timer then leave the
    // socket alone, and a receiver that calls close() does not drop it.
    forget(socket);
    // A request line has three parts, as in "GET /path?state=x HTTP/1.1".
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/")) {
        respond(socket, { 400, tr("Bad request"), tr("Tallyra did not understand the request.") });
        return;
    }
    if (requestLine[0] != "GET") {
        respond(socket, { 405, tr("Not allowed"), tr("Tallyra takes only the sign-in answer.") });
        return;
    }
    // path() leaves out the query, so the comparison is with the bare path and has to match
    // exactly.
    const QUrl target(QString::fromLatin1(requestLine[1]), QUrl::StrictMode);
    if (!target.isValid() || target.path() != m_callbackPath) {
        respond(socket, { 404, tr("Not found"), tr("Tallyra takes only the sign-in answer.") });
        return;
    }
    // From here the receiver has to answer the socket, as the request timer no longer drops it.
    Q_EMIT redirected(queryOf(target), socket);
}

void LoopbackListener::forget(QTcpSocket* socket)
{
    m_waiting.removeAll(socket);
    m_waiting.removeAll(nullptr);
}
