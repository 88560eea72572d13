// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/OutputCapture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

// Works on file descriptors: the constructor keeps a duplicate of the stream's descriptor and
// points the original number at a temporary file, lines() reads that file back by name, and the
// destructor restores the duplicate. All three flush stdio first, because buffered text goes
// wherever the descriptor points when it is flushed.
OutputCapture::OutputCapture(Stream stream)
    : m_fd(int(stream))
{
    if (!m_file.open())
        qFatal("OutputCapture: no temporary file");
    std::fflush(stdout);
    std::fflush(stderr);
    m_saved = ::dup(m_fd);
    ::dup2(m_file.handle(), m_fd);
}

OutputCapture::~OutputCapture()
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(m_saved, m_fd);
    ::close(m_saved);
}

QStringList OutputCapture::lines() const
{
    std::fflush(stdout);
    std::fflush(stderr);
    QFile file(m_file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result = QString::fromUtf8(file.readAll()).split(u'\n');
    // Splitting an empty file still gives one empty string, so there is an element to remove.
    // "a\nb" gives just "a".
    result.removeLast(); // the part after the last line break
    return result;
}
