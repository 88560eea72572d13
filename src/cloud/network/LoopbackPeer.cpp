// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/network/LoopbackPeer.h"

#include <QAbstractSocket>
#include <QFile>
#include <QHostAddress>

#include <array>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// An "ADDRESS:PORT" column: the address as the kernel's 32-bit words, each
// printed in host byte order, and the port in hexadecimal.
struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
};

std::optional<Endpoint> parseEndpoint(QByteArrayView column)
{
    const qsizetype colon = column.indexOf(':');
    // One word of 8 hex digits is IPv4, four words (32 digits) are IPv6. A missing colon gives -1
    // and ends here too.
    if (colon != 8 && colon != 32)
        return std::nullopt;
    std::array<quint8, 16> bytes {};
    for (qsizetype word = 0; word < colon / 8; ++word) {
        bool ok = false;
        const quint32 value = column.sliced(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        // Copying the value as it lies in memory undoes the kernel's host-order printing: on a
        // little-endian machine 0100007F is stored as the bytes 7F 00 00 01, which is 127.0.0.1.
        std::memcpy(bytes.data() + word * 4, &value, 4);
    }
    bool ok = false;
    // The port, unlike the address, is printed as a plain number: 1F90 is 8080.
    const quint16 port = column.sliced(colon + 1).toUShort(&ok, 16);
    if (!ok)
        return std::nullopt;
    Endpoint endpoint;
    endpoint.port = port;
    if (colon == 8) {
        quint32 ipv4 = 0;
        // QHostAddress takes an IPv4 address as a host-order number, so the bytes 7F 00 00 01 are
        // put together as 0x7F000001.
        for (int i = 0; i < 4; ++i)
            ipv4 = (ipv4 << 8) | bytes[size_t(i)];
        endpoint.address = QHostAddress(ipv4);
    } else {
        endpoint.address = QHostAddress(bytes.data());
    }
    return endpoint;
}

bool matches(const std::optional<Endpoint>& endpoint, const QHostAddress& address, quint16 port)
{
    return endpoint && endpoint->port == port
        && endpoint->address.isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
}

std::optional<uid_t> ownerIn(const QString& table, const QAbstractSocket& socket)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    file.readLine(); // the column names
    // One line per socket, a few hundred bytes at most.
    while (!file.atEnd()) {
        // Collapsing the padding to single spaces gives the columns fixed indexes: 1 is the local
        // end, 2 the remote end and 7 the user id.
        const QList<QByteArray> fields = file.readLine(512).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        // The line of this process's own end has the two addresses the other way round and is
        // passed over, so its user is not taken for the peer's.
        if (!matches(parseEndpoint(fields[1]), socket.peerAddress(), socket.peerPort())
            || !matches(parseEndpoint(fields[2]), socket.localAddress(), socket.localPort()))
            continue;
        bool ok = false;
        const uint uid = fields[7].toUInt(&ok);
        return ok ? std::optional<uid_t>(uid_t(uid)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

namespace LoopbackPeer {

std::optional<uid_t> ownerOf(const QAbstractSocket& socket, const QString& procNet)
{
    if (const std::optional<uid_t> owner = ownerIn(procNet + u"/tcp"_s, socket))
        return owner;
    return ownerIn(procNet + u"/tcp6"_s, socket);
}

bool isSameUser(const QAbstractSocket& socket)
{
    const std::optional<uid_t> owner = ownerOf(socket);
    // A peer that is not listed counts as another user, so a failed lookup refuses the connection.
    return owner && *owner == ::getuid();
}

} // namespace LoopbackPeer
