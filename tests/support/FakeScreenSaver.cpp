// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeScreenSaver.h"

using namespace Qt::StringLiterals;

// Owns the service name on a private bus connection and emits ActiveChanged from it, with the
// service name doubling as the interface. A name that cannot be taken aborts the test program at
// once, and setActive() still signals after releaseName().
FakeScreenSaver::FakeScreenSaver(QString service, QString path)
    : m_connection(QDBusConnection::SessionBus)
    , m_service(std::move(service))
    , m_path(std::move(path))
{
    if (!m_connection.bus().registerService(m_service))
        qFatal("the fake screen saver could not own %s", qPrintable(m_service));
}

FakeScreenSaver::~FakeScreenSaver()
{
    m_connection.bus().unregisterService(m_service);
}

void FakeScreenSaver::setActive(bool active)
{
    m_connection.emitSignal(m_path, m_service, u"ActiveChanged"_s, { active });
}

void FakeScreenSaver::releaseName()
{
    m_connection.bus().unregisterService(m_service);
}
