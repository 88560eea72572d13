// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/KeyCountBus.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Runs a dbus-daemon from a temporary directory that holds its configuration, socket, activation
// files and service log. The constructor fills in this template, writes the files, starts the
// daemon and points the process's system bus address at it; a failed step aborts the program. The
// include stands after the default policy because later matching rules win, which lets the shipped
// policy open what is denied here.
const char* const config
    = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=%1/socket</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%1/services</servicedir>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
  </policy>
  <policy user="root">
    <allow own="*"/>
    <allow send_type="method_call"/>
  </policy>
  <include>%2</include>
  <limit name="max_message_size">65536</limit>
</busconfig>
)";

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

KeyCountBus::KeyCountBus(const QStringList& serviceArguments, bool installed)
{
    // Not under the test's TMPDIR: other users must reach the socket.
    QByteArray pattern = "/tmp/tallyra-systembus.XXXXXX";
    // mkdtemp() writes the final name into pattern itself, so the path is read from there
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        qFatal("no directory for the bus");
    m_directory = QString::fromLocal8Bit(pattern);
    // mkdtemp() leaves the directory to its owner alone; others need the execute bit to get at the
    // socket inside.
    QFile::setPermissions(m_directory,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
            | QFile::ReadGroup | QFile::ExeGroup);
    QDir(m_directory).mkpath(u"services"_s);
    write(m_directory + u"/bus.conf"_s,
        QString::fromUtf8(config)
            .arg(m_directory,
                TestEnvironment::sourcePath(u"resources/keycount/app.tallyra.KeyCount1.conf"_s))
            .toUtf8());

    QFile shipped(TestEnvironment::binaryPath(u"resources/app.tallyra.KeyCount1.service"_s));
    if (!shipped.open(QIODevice::ReadOnly))
        qFatal("the activation file is not built");
    QByteArrayList lines = shipped.readAll().split('\n');
    for (QByteArray& line : lines) {
        // Its stderr into a file of ours, as the journal would keep it.
        if (line.startsWith("Exec="))
            line = "Exec=/bin/sh -c \"exec "
                + TestEnvironment::binaryPath(u"src/keycountd/tallyra-keycountd"_s).toUtf8() + ' '
                + serviceArguments.join(u' ').toUtf8() + " 2>>" + m_directory.toUtf8()
                + "/service.log\"";
    }
    // Left out, the services directory stays empty and the bus has nothing to activate.
    if (installed)
        write(m_directory + u"/services/app.tallyra.KeyCount1.service"_s, lines.join('\n'));

    // What the services it starts connect to.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path="_s + m_directory + u"/socket"_s);
    m_daemon.setProcessEnvironment(environment);
    m_daemon.start(u"dbus-daemon"_s,
        { u"--config-file="_s + m_directory + u"/bus.conf"_s, u"--nofork"_s, u"--nopidfile"_s,
            u"--print-address=1"_s });
    // The daemon prints its address on stdout, which is the sign that it is listening; ten seconds
    // are allowed for it.
    if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
        qFatal("dbus-daemon did not start");
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
}

KeyCountBus::~KeyCountBus()
{
    m_daemon.terminate();
    // The daemon must be gone before its directory is removed.
    m_daemon.waitForFinished();
    QDir(m_directory).removeRecursively();
}

QString KeyCountBus::log()
{
    // Reading drains the pipe, so the daemon's part is collected in m_log across calls. The
    // service's file is read whole each time and must not be added to it.
    m_log += QString::fromUtf8(m_daemon.readAllStandardError());
    QFile service(m_directory + u"/service.log"_s);
    return m_log
        + (service.open(QIODevice::ReadOnly) ? QString::fromUtf8(service.readAll()) : QString());
}
