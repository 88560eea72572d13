// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Tells cheaply whether the file at a path may no longer be the one that was
// there when the watch began. The kernel notes it when that file is unlinked,
// replaced by a rename over it (both change its link count) or renamed away,
// and when its directory is renamed or removed. A note can also mean
// something harmless (a changed mode), so it says "may": the caller then
// compares the file itself. Without a watch (the kernel's limit reached)
// every call says "may".
class SqlitePathWatch final {
    Q_DISABLE_COPY_MOVE(SqlitePathWatch)

public:
    explicit SqlitePathWatch(const QString& path);
    ~SqlitePathWatch();

    // Whether anything was noted since the watch began or the last call.
    bool mayHaveMoved();

private:
    int m_fd = -1;
};
