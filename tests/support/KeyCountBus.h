// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

// A system bus of the test's own, set up as a distribution's: calls denied
// and names unowned by default, root allowed everything, then the shipped
// policy of the key count service, and the shipped activation file with the
// service from the build tree (started by the bus itself, as where there is
// no systemd). Other users can connect. DBUS_SYSTEM_BUS_ADDRESS points at
// it while it lives.
class KeyCountBus final {
    Q_DISABLE_COPY_MOVE(KeyCountBus)

public:
    // serviceArguments are added to the service's command line; without
    // installed, the bus knows no key count service.
    explicit KeyCountBus(const QStringList& serviceArguments, bool installed = true);
    ~KeyCountBus();

    QString address() const { return m_address; }
    // What the bus and the services it started wrote to stderr so far.
    QString log();

private:
    QString m_directory;
    QString m_address;
    QProcess m_daemon;
    QString m_log;
};
