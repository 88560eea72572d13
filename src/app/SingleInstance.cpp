// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "base/Console.h"
#include "base/LocalStream.h"
#include "platform/PlatformBackends.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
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

// The running instance answers "1" once it has the whole message.
bool handOver(const QString& socket, const QStringList& arguments, const QDeadlineTimer& deadline)
{
    const std::optional<QByteArray> answer = LocalStreamClient::exchange(
        socket, encode(arguments), deadline,
        [](const QByteArray& answered) { return !answered.isEmpty(); }, 1);
    return answer && answer->startsWith('1');
}

} // namespace

SingleInstance::SingleInstance(const QString& directory, QObject* parent)
    : QObject(parent)
    , m_socketPath(runtimeDirectory(directory) + u"/tallyra.socket"_s)
    , m_lock(lockFilePath(directory, m_socketPath), m_socketPath)
{
}

SingleInstance::~SingleInstance() = default;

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
        if (handOver(holderSocket(), arguments, patience))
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
    // We hold the lock, so a socket file left behind belongs to a dead
    // process: the new socket takes its place.
    auto server = std::make_unique<LocalStreamServer>();
    if (const StepResult listening = server->listen(m_socketPath); listening.isFailed()) {
        Console::tell(u"cannot listen on "_s + m_socketPath + u": "_s + listening.error());
        return false;
    }
    connect(server.get(), &LocalStreamServer::connected, this, &SingleInstance::serve);
    m_server = std::move(server);
    return true;
}

std::optional<QByteArray> SingleInstance::request(const QStringList& arguments)
{
    // The answer ends when the instance closes the connection.
    const std::optional<QByteArray> answer = LocalStreamClient::exchange(
        holderSocket(), encode(arguments), QDeadlineTimer(answerPatience),
        [](const QByteArray&) { return false; }, qsizetype(maxMessage));
    if (!answer || !answer->startsWith('1'))
        return std::nullopt;
    return answer->mid(1);
}

void SingleInstance::serve(LocalStreamConnection* client)
{
    if (m_clients >= maxClients) {
        client->abort();
        client->deleteLater();
        return;
    }
    ++m_clients;
    connect(client, &QObject::destroyed, this, [this] { --m_clients; });
    connect(client, &LocalStreamConnection::closed, client, &QObject::deleteLater);
    auto* timeout = new QTimer(client);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, client, &LocalStreamConnection::abort);
    timeout->start(clientTimeout);
    connect(client, &LocalStreamConnection::readyRead, this, [this, client, timeout] {
        const QByteArray& received = client->received();
        if (received.size() < qsizetype(sizeof(quint32)))
            return;
        quint32 size = 0;
        QDataStream(received.first(sizeof(quint32))) >> size;
        if (size > maxMessage) {
            client->abort();
            return;
        }
        if (received.size() < qsizetype(sizeof(quint32) + size))
            return;
        timeout->stop();
        answer(client);
    });
}

// Answers the whole message that has arrived, and closes.
void SingleInstance::answer(LocalStreamConnection* client)
{
    quint32 size = 0;
    QDataStream(client->take(sizeof(quint32))) >> size;
    const QJsonDocument json = QJsonDocument::fromJson(client->take(size));
    QStringList arguments;
    for (const auto& value : json.array())
        arguments << value.toString();
    const std::optional<QByteArray> answer
        = m_requestHandler ? m_requestHandler(arguments) : std::nullopt;
    client->write("1" + answer.value_or(QByteArray()));
    client->closeAfterWriting();
    if (!answer)
        Q_EMIT argumentsReceived(arguments);
}
