// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ReadResult.h"

#include <QByteArray>
#include <QString>

namespace RegularFile {

// The contents of path when it is a regular file of at most maximumSize
// bytes; failed with the reason otherwise (a missing file too: never absent).
// Never waits on a FIFO or device and never trusts the size the file system
// reports: it stops reading past the cap.
ReadResult<QByteArray> read(const QString& path, qint64 maximumSize);

} // namespace RegularFile
