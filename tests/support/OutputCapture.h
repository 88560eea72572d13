// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QTemporaryFile>

// Sends this process's standard output (or standard error) to a file while it
// lives, so a test can read the lines the code under test wrote.
class OutputCapture final {
public:
    enum class Stream { output = 1, error = 2 };
    explicit OutputCapture(Stream stream = Stream::output);
    ~OutputCapture();
    Q_DISABLE_COPY_MOVE(OutputCapture)

    // Every complete line written so far (UTF-8).
    QStringList lines() const;

private:
    QTemporaryFile m_file;
    int m_fd;
    int m_saved = -1;
};
