// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ConnectionTokens.h"

#include <QObject>

#include <atomic>

namespace {

// Numbers connections from one atomic counter shared by all holders, starting at 1, and keeps each
// under its number until removed.
std::atomic<ConnectionTokens::Token> nextToken { 1 };

} // namespace

ConnectionTokens::Token ConnectionTokens::add(const QMetaObject::Connection& connection)
{
    const Token token = nextToken++;
    m_connections.insert(token, connection);
    return token;
}

bool ConnectionTokens::remove(Token token)
{
    const auto it = m_connections.constFind(token);
    if (it == m_connections.cend())
        return false;
    // Disconnecting comes first because erasing invalidates the iterator.
    QObject::disconnect(*it);
    m_connections.erase(it);
    return true;
}
