// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ReadResult.h"
#include "base/StepResult.h"

#include <QString>

#include <optional>

class QDateTime;

// File-system steps around the SQLite file of the user-defaults store.
namespace DefaultsFile {

// Creates the directories leading to path that are missing (mode 0700) and
// the file itself when missing (mode 0600), and makes an existing file 0600.
// A failure's reason names what failed.
StepResult prepare(const QString& path);

// Makes an existing directory 0700 when it belongs to this user.
void restrictDirectory(const QString& directory);

// Whether path is empty or begins with the SQLite file header. Checked before
// SQLite opens a file, which could otherwise reset a journal beside it.
bool looksLikeDatabase(const QString& path);

// Moves path and its -wal and -shm companions aside to
// path + ".corrupt-<UTC timestamp of now>" (+ "-wal", "-shm"), never
// replacing an existing file; the path they were moved to.
ReadResult<QString> moveAside(const QString& path, const QDateTime& nowUtc);

// Which file a path names, to tell a file deleted or replaced since.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

// The file at path now; none when nothing is there.
std::optional<Identity> identity(const QString& path);

// Removes the -wal and -shm beside path when path itself is gone, or when
// the -wal is still the file ours: they belong to the file that was there,
// and would be replayed into the one there now.
void removeOrphanedCompanions(const QString& path, const std::optional<Identity>& ourJournal);

} // namespace DefaultsFile
