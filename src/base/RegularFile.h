// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace RegularFile {

// The contents of path when it is a regular file of at most maximumSize
// bytes; none with error set otherwise. Never waits on a FIFO or device and
// never trusts the size the file system reports: it stops reading past the cap.
std::optional<QByteArray> read(const QString& path, qint64 maximumSize, QString* error);

} // namespace RegularFile
