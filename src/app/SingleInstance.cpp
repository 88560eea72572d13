#include "app/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 maxMessage = 64 * 1024; // arguments are a few URLs at most
constexpr int answerTimeout = 3000;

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
    for (int attempt = 0; attempt < 25; ++attempt) {
        if (m_lock.tryLock(0))
            return listen() ? Outcome::running : Outcome::failed;
        if (handOver(arguments))
            return Outcome::handedOver;
        QThread::msleep(200);
    }
    QTextStream(stderr) << "tallyra: another instance holds " << m_socketPath
                        << " but does not answer" << Qt::endl;
    return Outcome::failed;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind belongs to a dead process.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        QTextStream(stderr) << "tallyra: cannot listen on " << m_socketPath << ": "
                            << m_server->errorString() << Qt::endl;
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
    if (!socket.waitForConnected(answerTimeout))
        return false;
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(answerTimeout))
        return false;
    // The running instance answers once it has the whole message.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(answerTimeout))
            return false;
    }
    return socket.read(1) == "1";
}

std::optional<QByteArray> SingleInstance::request(const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(answerTimeout))
        return std::nullopt;
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(answerTimeout))
        return std::nullopt;
    // The answer ends when the instance closes the connection.
    QByteArray answer;
    while (
        socket.state() == QLocalSocket::ConnectedState && answer.size() <= qsizetype(maxMessage)) {
        if (!socket.waitForReadyRead(answerTimeout)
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
