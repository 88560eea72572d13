// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

class QAbstractSocket;

// Who is at the other end of a TCP connection on this machine.
namespace LoopbackPeer {

// The user owning the peer's end of `socket` as the kernel lists it in
// `procNet`/tcp and tcp6 (its local address is the socket's peer address,
// its remote one the socket's own); none when it is not listed.
std::optional<uid_t> ownerOf(
    const QAbstractSocket& socket, const QString& procNet = QStringLiteral("/proc/net"));

// Whether the peer of `socket` runs as the user of this process.
bool isSameUser(const QAbstractSocket& socket);

} // namespace LoopbackPeer
