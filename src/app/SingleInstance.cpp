#include "app/SingleInstance.h"

#include "platform/console/Console.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr quint32 maxMessage = 64 * 1024; // arguments are a few URLs at most
constexpr std::chrono::milliseconds answerTimeout { 3s };
// How long a second start keeps asking a lock holder that does not listen yet.
constexpr std::chrono::milliseconds askAgainAfter { 200ms };
constexpr int askAttempts = 25;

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
    , m_lock(QFileInfo(m_socketPath).path() + u"/tallyra.lock"_s)
{
    // A lock is stale only when the process that took it is gone.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments)
{
    // The lock holder may still be starting up and not listen yet: ask again briefly.
    for (int attempt = 0; attempt < askAttempts; ++attempt) {
        if (m_lock.tryLock(0))
            return listen() ? Outcome::running : Outcome::failed;
        if (handOver(arguments))
            return Outcome::handedOver;
        std::this_thread::sleep_for(askAgainAfter);
    }
    Console::printLine(
        stderr, u"tallyra: another instance holds "_s + m_socketPath + u" but does not answer"_s);
    return Outcome::failed;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind belongs to a dead process.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        Console::printLine(stderr,
            u"tallyra: cannot listen on "_s + m_socketPath + u": "_s + m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(int(answerTimeout.count())))
        return false;
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(int(answerTimeout.count())))
        return false;
    // The running instance answers once it has the whole message.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(answerTimeout.count())))
            return false;
    }
    return socket.read(1) == "1";
}

void SingleInstance::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->bytesAvailable() < qint64(sizeof(quint32)))
            return;
        quint32 size = 0;
        QDataStream(socket->peek(sizeof(quint32))) >> size;
        if (size > maxMessage) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < qint64(sizeof(quint32) + size))
            return;
        socket->skip(sizeof(quint32));
        const QJsonDocument json = QJsonDocument::fromJson(socket->read(size));
        socket->write("1");
        socket->flush();
        socket->disconnectFromServer();
        QStringList arguments;
        for (const auto& value : json.array())
            arguments << value.toString();
        Q_EMIT argumentsReceived(arguments);
    });
}
