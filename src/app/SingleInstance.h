// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/FileLock.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class LocalStreamConnection;
class LocalStreamServer;

// Keeps one running application per store: the first process holds a lock
// file beside the store, which names the local socket (only its user can open
// it) it listens on; a later one hands its arguments over that socket and
// leaves, whatever runtime directory it was given.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Outcome { running, handedOver, tooLong, failed };

    // directory: where the lock and the socket live (default: the lock beside
    // the built-in store, the socket in the runtime directory, or without a
    // private one tallyra/ in the cache directory).
    explicit SingleInstance(const QString& directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // running: this process is the instance and now listens; handedOver: the
    // running instance took arguments; tooLong: they are longer than a
    // hand-over may be; failed: neither (the reason is on stderr).
    Outcome claim(const QStringList& arguments);

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lock.path(); }

    // Answers arguments a request() sent instead of reporting them: the
    // handler gives the answer, or none for arguments it does not take.
    using RequestHandler = std::function<std::optional<QByteArray>(const QStringList&)>;
    void setRequestHandler(RequestHandler handler) { m_requestHandler = std::move(handler); }
    // Sends arguments to the running instance and waits for its answer;
    // none when no instance answers.
    std::optional<QByteArray> request(const QStringList& arguments);
    // Why no instance answered: names the process that holds the lock without
    // answering; empty when none holds it.
    QString silentHolder() const;

Q_SIGNALS:
    // Arguments another process handed over (its program name not included).
    void argumentsReceived(const QStringList& arguments);

private:
    bool listen();
    void serve(LocalStreamConnection* client);
    void answer(LocalStreamConnection* client);
    QString holderSocket() const;
    QString notAnswering() const;

    QString m_socketPath;
    FileLock m_lock;
    RequestHandler m_requestHandler;
    int m_clients = 0;
    // Last, so the socket is gone before the lock that names it is released.
    std::unique_ptr<LocalStreamServer> m_server;
};
