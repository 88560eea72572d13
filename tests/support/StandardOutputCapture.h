#pragma once

#include <QStringList>
#include <QTemporaryFile>

// Sends this process's standard output to a file while it lives, so a test
// can read the lines the code under test wrote.
class StandardOutputCapture final
{
public:
    StandardOutputCapture();
    ~StandardOutputCapture();
    Q_DISABLE_COPY_MOVE(StandardOutputCapture)

    // Every complete line written so far (UTF-8).
    QStringList lines() const;

private:
    QTemporaryFile m_file;
    int m_savedStdout = -1;
};
