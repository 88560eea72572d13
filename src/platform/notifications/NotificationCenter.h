// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ConnectionTokens.h"
#include "base/ProcessDefault.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// Delivers named notifications to the observers registered for that name.
// Two process-wide centers exist: the workspace center (sleep and wake) and
// the distributed center (screen lock and unlock); on Linux each is fed by
// the system's D-Bus services.
class NotificationCenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCenter)

public:
    using Block = std::function<void()>;
    // Unique across all centers, so a token handed to the wrong center
    // removes nothing.
    using Token = ConnectionTokens::Token;

    explicit NotificationCenter(QObject* parent = nullptr);
    ~NotificationCenter() override;

    // The process-wide centers, listening to the system from first use.
    // Tests swap one for the length of a test; nullptr restores the built-in.
    static NotificationCenter& workspace() { return workspaceDefault().instance(); }
    static NotificationCenter& distributed() { return distributedDefault().instance(); }
    static void setWorkspace(NotificationCenter* center) { workspaceDefault().replace(center); }
    static void setDistributed(NotificationCenter* center) { distributedDefault().replace(center); }
    static ProcessDefault<NotificationCenter>& workspaceDefault();
    static ProcessDefault<NotificationCenter>& distributedDefault();

    // Runs block in context's thread for every notification posted under
    // name, from any sender, until the token is removed or context is gone.
    Token addObserver(const QString& name, QObject* context, Block block);
    // Unknown tokens are ignored.
    void removeObserver(Token token);

    // Delivers name to its observers: at once when called in the center's
    // thread, else queued to it. Observers added or removed by an observer
    // take effect from the next post.
    void post(const QString& name);

Q_SIGNALS:
    // Every post, in the center's thread; observers are connections to it.
    void posted(const QString& name);

private:
    ConnectionTokens m_observers;
};
