#include "platform/notifications/NotificationCenter.h"

#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<NotificationCenter::Token> nextToken { 1 };

} // namespace

NotificationCenter::NotificationCenter(QObject* parent)
    : QObject(parent)
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(
    const QString& name, QObject* context, Block block)
{
    Q_ASSERT(context);
    const Token token = nextToken++;
    m_observers.append(Observer { token, name, context, std::move(block) });
    connect(context, &QObject::destroyed, this, [this, token] { removeObserver(token); });
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    m_observers.removeIf([token](const Observer& observer) { return observer.token == token; });
}

void NotificationCenter::post(const QString& name)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, name] { post(name); }, Qt::QueuedConnection);
        return;
    }
    const QList<Observer> observers = m_observers;
    for (const Observer& observer : observers) {
        if (observer.name != name || !observer.context)
            continue;
        // An earlier observer of this post may have removed this one.
        if (!isObserving(observer.token))
            continue;
        if (observer.context->thread() == thread())
            observer.block();
        else
            QMetaObject::invokeMethod(observer.context, observer.block, Qt::QueuedConnection);
    }
}

bool NotificationCenter::isObserving(Token token) const
{
    return std::any_of(m_observers.cbegin(), m_observers.cend(),
        [token](const Observer& observer) { return observer.token == token; });
}
