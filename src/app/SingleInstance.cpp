// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "base/Console.h"
#include "platform/PlatformBackends.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr quint32 maxMessage = 64 * 1024; // arguments are a few URLs at most
// A running instance answers within milliseconds; one that is stopped or
// hung never will, and a second start must not wait long to say so.
constexpr auto answerPatience = 5s;
constexpr auto retryPause = 200ms;
// A client sends its few bytes at once; one that does not is dropped, and
// only so many may be connected at a time.
constexpr auto clientTimeout = 5s;
constexpr int maxClients = 16;

QString runtimeDirectory(const QString& given)
{
    if (!given.isEmpty())
        return given;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    // Qt gives none when the runtime directory it finds is not private. In a
    // shared one such as /tmp another user could take the lock and the socket
    // first and be handed the sign-in redirect, so use a directory of our own.
    const QString own
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/tallyra"_s;
    QDir().mkpath(own);
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return own;
}

// One store, one counter: the lock sits beside the store, so processes given
// different runtime directories still find each other. Where the store's
// folder cannot be made, the store is unusable anyway and the runtime
// directory holds the lock, so Tallyra still runs and counts in memory.
QString lockFilePath(const QString& given, const QString& socketPath)
{
    if (!given.isEmpty())
        return given + u"/tallyra.lock"_s;
    const QString directory = QFileInfo(PlatformBackends::userDefaultsPath()).absolutePath();
    if (!QDir().mkpath(directory))
        return QFileInfo(socketPath).path() + u"/tallyra.lock"_s;
    return directory + u"/tallyra.lock"_s;
}

QByteArray encode(const QStringList& arguments)
{
    const QByteArray json
        = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray message;
    QDataStream(&message, QIODevice::WriteOnly) << quint32(json.size());
    return message + json;
}

} // namespace

SingleInstance::SingleInstance(const QString& directory, QObject* parent)
    : QObject(parent)
    , m_socketPath(runtimeDirectory(directory) + u"/tallyra.socket"_s)
    , m_lock(lockFilePath(directory, m_socketPath), m_socketPath)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments)
{
    const QDeadlineTimer patience(answerPatience);
    const qsizetype length = encode(arguments).size() - qsizetype(sizeof(quint32));
    for (;;) {
        const FileLock::Attempt attempt = m_lock.tryLock();
        switch (attempt.state) {
        case FileLock::State::failed:
            Console::tell(u"cannot take the lock "_s + m_lock.path() + u": "_s + attempt.error);
            return Outcome::failed;
        case FileLock::State::acquired:
            return listen() ? Outcome::running : Outcome::failed;
        case FileLock::State::heldElsewhere:
            break;
        }
        // The running instance would drop it unread: say so rather than
        // that it does not answer.
        if (length > qsizetype(maxMessage)) {
            Console::tell(
                u"the URL is too long to hand over to the running Tallyra (%1 bytes, at most %2)"_s
                    .arg(length)
                    .arg(maxMessage));
            return Outcome::tooLong;
        }
        // The holder may still be starting up and not listen yet: ask again briefly.
        if (handOver(arguments, patience))
            return Outcome::handedOver;
        if (patience.hasExpired())
            break;
        QThread::msleep(ulong(std::clamp<qint64>(patience.remainingTime(), 0, retryPause.count())));
    }
    Console::tell(notAnswering());
    return Outcome::failed;
}

QString SingleInstance::notAnswering() const
{
    const QString holder = m_lock.describeHolder();
    return u"another instance"_s + (holder.isEmpty() ? QString() : u" ("_s + holder + u')')
        + u" holds "_s + m_lock.path() + u" but does not answer on "_s + holderSocket();
}

QString SingleInstance::silentHolder() const
{
    FileLock probe(m_lock.path());
    return probe.tryLock().state == FileLock::State::heldElsewhere ? notAnswering() : QString();
}

// The holder's socket, as its lock names it.
QString SingleInstance::holderSocket() const
{
    const QString named = m_lock.holderNote();
    return named.isEmpty() ? m_socketPath : named;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind belongs to a dead process.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        Console::tell(u"cannot listen on "_s + m_socketPath + u": "_s + m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

bool SingleInstance::handOver(const QStringList& arguments, const QDeadlineTimer& deadline)
{
    QLocalSocket socket;
    socket.connectToServer(holderSocket());
    if (!socket.waitForConnected(deadline.remainingTime()))
        return false;
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(deadline.remainingTime()))
        return false;
    // The running instance answers once it has the whole message.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(deadline.remainingTime()))
            return false;
    }
    return socket.read(1) == "1";
}

std::optional<QByteArray> SingleInstance::request(const QStringList& arguments)
{
    const QDeadlineTimer deadline(answerPatience);
    QLocalSocket socket;
    socket.connectToServer(holderSocket());
    if (!socket.waitForConnected(deadline.remainingTime()))
        return std::nullopt;
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(deadline.remainingTime()))
        return std::nullopt;
    // The answer ends when the instance closes the connection.
    QByteArray answer;
    while (
        socket.state() == QLocalSocket::ConnectedState && answer.size() <= qsizetype(maxMessage)) {
        if (!socket.waitForReadyRead(deadline.remainingTime())
            && socket.state() == QLocalSocket::ConnectedState)
            return std::nullopt;
        answer += socket.readAll();
    }
    answer += socket.readAll();
    if (!answer.startsWith('1'))
        return std::nullopt;
    return answer.mid(1);
}

void SingleInstance::serve(QLocalSocket* socket)
{
    if (m_clients >= maxClients) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_clients;
    connect(socket, &QObject::destroyed, this, [this] { --m_clients; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timeout->start(clientTimeout);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, timeout] {
        if (socket->bytesAvailable() < qint64(sizeof(quint32)))
            return;
        quint32 size = 0;
        QDataStream(socket->peek(sizeof(quint32))) >> size;
        if (size > maxMessage) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (socket->bytesAvailable() < qint64(sizeof(quint32) + size))
            return;
        timeout->stop();
        socket->skip(sizeof(quint32));
        const QJsonDocument json = QJsonDocument::fromJson(socket->read(size));
        QStringList arguments;
        for (const auto& value : json.array())
            arguments << value.toString();
        const std::optional<QByteArray> answer
            = m_requestHandler ? m_requestHandler(arguments) : std::nullopt;
        socket->write("1" + answer.value_or(QByteArray()));
        socket->flush();
        socket->disconnectFromServer();
        if (!answer)
            Q_EMIT argumentsReceived(arguments);
    });
}
