// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/LocalStream.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What one wakeup reads at most; a peer that sends more is read on the next.
constexpr qsizetype readChunk = 16 * 1024;
// As many connections as may wait to be accepted.
constexpr int backlog = 50;
constexpr std::chrono::milliseconds acceptRetry { 500 };

// Reads errno, so it has to run before another system call can overwrite the value.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<sockaddr_un> socketAddress(const QByteArray& file)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The name must leave room for a terminating zero, which the zeroed struct supplies: with
    // Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (file.isEmpty() || file.size() >= qsizetype(sizeof address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
    return address;
}

// Whether the process at the other end runs as this user.
bool peerIsThisUser(int fd)
{
    // The kernel fills in these credentials, so the check doesn't depend on anything the peer
    // sends.
    ucred credentials {};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == ::geteuid();
}

bool isTransient(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

int remainingMs(const QDeadlineTimer& deadline)
{
    // The upper bound of one day, 86,400,000 ms, keeps the narrowing to int in range; an expired
    // deadline gives 0, which makes poll() return at once.
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, 24 * 3600 * 1000));
}

// Waits until fd is ready for events (or has failed); false once the deadline passed.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry { fd, events, 0 };
        // The remaining time is worked out again on each pass, so repeated signals can't stretch
        // the wait past the deadline.
        const int ready = ::poll(&entry, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A blocking connect waits for room in a busy listener's queue, up to the deadline.
bool connectWithin(int fd, const sockaddr_un& address, const QDeadlineTimer& deadline)
{
    const int ms = std::max(1, remainingMs(deadline)); // zero would mean no limit
    // Splits milliseconds into seconds and microseconds: 2500 ms becomes 2 s and 500,000 µs.
    const timeval limit { ms / 1000, (ms % 1000) * 1000 };
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    // Non-blocking from here on, so that later sends and reads return EAGAIN and wait in waitFor()
    // under the deadline.
    return ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

bool sendAll(int fd, QByteArrayView data, const QDeadlineTimer& deadline)
{
    while (!data.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE would
        // by default end the process.
        const ssize_t sent = ::send(fd, data.data(), size_t(data.size()), MSG_NOSIGNAL);
        if (sent > 0)
            data = data.sliced(sent);
        else if (!isTransient(errno) || !waitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

} // namespace

LocalStreamConnection::LocalStreamConnection(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_reader(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    , m_writer(new QSocketNotifier(fd, QSocketNotifier::Write, this))
{
    // A socket with room counts as writable all the time, so this notifier would keep waking the
    // event loop; writePending() enables it only while data is stuck.
    m_writer->setEnabled(false);
    connect(m_reader, &QSocketNotifier::activated, this, &LocalStreamConnection::readAvailable);
    connect(m_writer, &QSocketNotifier::activated, this, &LocalStreamConnection::writePending);
}

LocalStreamConnection::~LocalStreamConnection()
{
    if (m_fd < 0)
        return;
    // The notifiers are children and outlive this destructor body, so they stop watching before
    // the descriptor is closed and its number can be reused. closed() is not emitted on this path.
    m_reader->setEnabled(false);
    m_writer->setEnabled(false);
    ::close(m_fd);
}

QByteArray LocalStreamConnection::take(qsizetype count)
{
    QByteArray taken = m_received.left(count);
    m_received.remove(0, taken.size());
    return taken;
}

void LocalStreamConnection::write(const QByteArray& data)
{
    // New data joins the end of what still waits, which keeps the byte order. The send is tried at
    // once, so a failure can emit closed() before write() returns.
    m_pending += data;
    writePending();
}

void LocalStreamConnection::closeAfterWriting()
{
    // With data still pending, writePending() sees this flag once the buffer is empty and closes
    // then.
    m_closing = true;
    m_reader->setEnabled(false);
    if (m_pending.isEmpty())
        close();
}

void LocalStreamConnection::abort()
{
    m_pending.clear();
    close();
}

void LocalStreamConnection::readAvailable()
{
    const qsizetype had = m_received.size();
    // Grows the buffer so recv() writes straight into it, then trims it to what came: with 100
    // bytes held and 40 received, the size goes 100, 16484, 140.
    m_received.resize(had + readChunk);
    const ssize_t got = ::recv(m_fd, m_received.data() + had, size_t(readChunk), 0);
    // Saved at once, since the resize below may change errno.
    const int error = errno;
    m_received.resize(had + std::max<ssize_t>(got, 0));
    if (got > 0)
        Q_EMIT readyRead();
    else if (got == 0 || !isTransient(error))
        close(); // the peer has gone
}

void LocalStreamConnection::writePending()
{
    while (isOpen() && !m_pending.isEmpty()) {
        const ssize_t sent
            = ::send(m_fd, m_pending.constData(), size_t(m_pending.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            // The socket may take only part of the data; the rest stays at the front for the next
            // pass.
            m_pending.remove(0, sent);
        } else if (errno == EINTR) {
            continue;
        } else if (isTransient(errno)) {
            // The socket's buffer is full. The notifier calls this method again when there is
            // room, and the unsent bytes stay in m_pending until then.
            m_writer->setEnabled(true);
            return;
        } else {
            abort();
            return;
        }
    }
    if (!isOpen())
        return;
    m_writer->setEnabled(false);
    if (m_closing)
        close();
}

void LocalStreamConnection::close()
{
    // Makes a repeated close do nothing, so closed() is emitted only once.
    if (m_fd < 0)
        return;
    m_reader->setEnabled(false);
    m_writer->setEnabled(false);
    ::close(m_fd);
    // Reset before the signal, so slots already see isOpen() as false and a nested abort() returns
    // early.
    m_fd = -1;
    Q_EMIT closed();
}

LocalStreamServer::LocalStreamServer(QObject* parent)
    : QObject(parent)
{
}

LocalStreamServer::~LocalStreamServer()
{
    // Still -1 when listen() was not called or failed, so a file this server did not create is
    // left in place.
    if (m_fd < 0)
        return;
    m_notifier->setEnabled(false);
    ::close(m_fd);
    QFile::remove(m_path);
}

StepResult LocalStreamServer::listen(const QString& path)
{
    // Made in a directory only this user can enter, given its mode and then
    // moved into place, so the socket is never there with wider permissions.
    QByteArray directory = QFile::encodeName(QFileInfo(path).path()) + "/.XXXXXX";
    if (!::mkdtemp(directory.data()))
        return StepResult::failed(systemError());
    const QByteArray made = directory + "/s";
    const auto address = socketAddress(made);
    const QByteArray file = QFile::encodeName(path);
    // Both names are checked: the temporary one is bound here, and the final one has to fit the
    // address that clients build.
    if (!address || !socketAddress(file)) {
        ::rmdir(directory.constData());
        return StepResult::failed(u"the path is too long for a socket"_s);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The order matters: the socket already listens and has its mode when rename() makes it
    // visible, so a client that finds it at the path can connect. The rename also replaces an
    // existing file in one step.
    const bool listening = fd >= 0
        && ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0
        && ::listen(fd, backlog) == 0 && ::chmod(made.constData(), S_IRUSR | S_IWUSR) == 0
        && ::rename(made.constData(), file.constData()) == 0;
    // Taken before the cleanup below, whose calls may overwrite errno. After a successful rename
    // the unlink finds nothing and only the directory is left to remove.
    const QString error = listening ? QString() : systemError();
    ::unlink(made.constData());
    ::rmdir(directory.constData());
    if (!listening) {
        if (fd >= 0)
            ::close(fd);
        return StepResult::failed(error);
    }
    m_fd = fd;
    m_path = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalStreamServer::acceptPending);
    return StepResult::done();
}

void LocalStreamServer::acceptPending()
{
    // One wakeup takes all queued connections; the loop ends when accept4() reports EAGAIN or a
    // lasting error.
    for (;;) {
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            // A signal, or a client that gave up while queued, says nothing about the next
            // connection, so the loop goes on.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (!isTransient(errno))
                pauseAccepting();
            return;
        }
        if (!peerIsThisUser(client)) {
            ::close(client);
            continue;
        }
        Q_EMIT connected(new LocalStreamConnection(client, this));
    }
}

// Out of descriptors or memory, the connection stays queued and would wake
// the notifier again at once: wait a little before taking it.
void LocalStreamServer::pauseAccepting()
{
    m_notifier->setEnabled(false);
    // Passing this as the context drops the call if the server is destroyed during the pause.
    QTimer::singleShot(acceptRetry, this, [this] { m_notifier->setEnabled(true); });
}

namespace LocalStreamClient {

// Blocks the calling thread, at most until about the deadline, without needing an event loop. An
// answer cut short by the peer closing or a read error is still returned, possibly empty, so the
// caller has to check that it is whole.
std::optional<QByteArray> exchange(const QString& path, const QByteArray& message,
    const QDeadlineTimer& deadline, const Complete& complete, qsizetype limit)
{
    const auto address = socketAddress(QFile::encodeName(path));
    if (!address)
        return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    // What is sent may be a sign-in redirect: only for a process of this user.
    if (!connectWithin(fd, *address, deadline) || !peerIsThisUser(fd)
        || !sendAll(fd, message, deadline))
        return std::nullopt;
    QByteArray answer;
    // The limit is tested before each read, so the result can exceed it by up to one buffer: with
    // a limit of 1000 and 900 bytes held, a read may bring it to 4996.
    while (!complete(answer) && answer.size() <= limit) {
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0)
            answer.append(buffer, got);
        else if (got == 0 || !isTransient(errno))
            break; // the answer ends where the peer closes
        else if (!waitFor(fd, POLLIN, deadline))
            return std::nullopt;
    }
    return answer;
}

} // namespace LocalStreamClient
