// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QtGlobal>

#include <unordered_map>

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
    bool contains(Token token) const { return m_connections.count(token) != 0; }
    qsizetype size() const { return qsizetype(m_connections.size()); }

private:
    std::unordered_map<Token, QMetaObject::Connection> m_connections;
};
