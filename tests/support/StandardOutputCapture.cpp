/*
 * Redirects standard output by descriptor: the constructor saves a duplicate and puts a temporary
 * file in its place, and the destructor puts the duplicate back. Flushing before each switch and
 * each read keeps buffered text on the right side.
 */
#include "support/StandardOutputCapture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

StandardOutputCapture::StandardOutputCapture()
{
    if (!m_file.open())
        qFatal("StandardOutputCapture: no temporary file");
    std::fflush(stdout);
    m_savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
}

StandardOutputCapture::~StandardOutputCapture()
{
    std::fflush(stdout);
    ::dup2(m_savedStdout, STDOUT_FILENO);
    ::close(m_savedStdout);
}

QStringList StandardOutputCapture::lines() const
{
    std::fflush(stdout);
    QFile file(m_file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result = QString::fromUtf8(file.readAll()).split(u'\n');
    // Even an empty file splits into one string, so the list is not empty here.
    result.removeLast(); // the part after the last line break
    return result;
}
