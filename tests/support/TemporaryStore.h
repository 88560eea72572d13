// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/defaults/UserDefaults.h"
#include "support/ReplacedDefault.h"

#include <QTemporaryDir>

#include <memory>

class SqliteUserDefaults;

// A real SQLite user-defaults store in a fresh temporary file, installed as
// the standard store for its lifetime.
class TemporaryStore final {
public:
    TemporaryStore();
    ~TemporaryStore();
    Q_DISABLE_COPY_MOVE(TemporaryStore)

    SqliteUserDefaults& store() { return *m_store; }
    QString filePath() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqliteUserDefaults> m_store;
    ReplacedDefault<UserDefaults> m_installed;
};
