// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

#include <optional>

class QTemporaryDir;

// What the store tests share: a fresh folder for each test's store, and
// another process that holds the store's write lock (this test program run
// in a helper mode).
namespace StoreTest {

// The store's file in dir, in a subfolder the store makes for itself.
QString storePath(const QTemporaryDir& dir);
// Empties dir, as each test starts; false when there is none.
[[nodiscard]] bool empty(const QTemporaryDir& dir);

// The helper mode "--hold PATH [MILLISECONDS]": takes the store's write lock,
// says "held" on standard output and lets go after the milliseconds or,
// without them, once a line arrives on standard input. The exit code says
// what failed; 0 when the lock was held and released.
int holdWriteLock(const QString& path, std::optional<int> milliseconds);

// Runs the helper mode the arguments name; none when they name none.
std::optional<int> runHelperMode(int argc, char* argv[]);

// This test program holding the store's write lock in another process.
class LockHolder final {
public:
    LockHolder() = default;
    Q_DISABLE_COPY_MOVE(LockHolder)

    // Starts the holder and waits until it holds the lock; false when it
    // does not. With milliseconds it lets go by itself, else at release().
    [[nodiscard]] bool start(const QString& path, std::optional<int> milliseconds = {});
    void release();
    // Whether the holder ended, having held and released the lock.
    [[nodiscard]] bool finishedCleanly();

    QProcess process;
};

} // namespace StoreTest
