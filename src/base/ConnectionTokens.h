// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QMetaObject>
#include <QtGlobal>

// Signal connections kept under the plain tokens that observers hold. Tokens
// are unique across the process, so one handed to the wrong holder removes
// nothing. Removing a token disconnects its connection.
class ConnectionTokens final {
public:
    using Token = quint64;

    ConnectionTokens() = default;
    Q_DISABLE_COPY_MOVE(ConnectionTokens)

    Token add(const QMetaObject::Connection& connection);
    // False when the token is unknown here.
    bool remove(Token token);
    bool contains(Token token) const { return m_connections.contains(token); }
    qsizetype size() const { return m_connections.size(); }

private:
    QHash<Token, QMetaObject::Connection> m_connections;
};
