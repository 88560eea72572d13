// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SystemHostName.h"

#include <QDBusConnection>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A stand-in for systemd-hostnamed, exported on the test's private system bus.
class FakeHostnamed final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname READ prettyHostname)

public:
    explicit FakeHostnamed(QString pretty)
        : m_pretty(std::move(pretty))
    {
    }
    QString prettyHostname() const { return m_pretty; }

private:
    // The name is fixed for the object's life. To make the bus answer differently a test exports
    // another object at the same path, as hostnamedIsAskedFirst does.
    QString m_pretty;
};

} // namespace

// The parser is checked on bare text first, then the whole lookup on a machine-info file in a
// temporary directory, and last the lookup with a fake service on the bus. Tests that pass false
// to SystemHostName register nothing on the bus and expect the name from the file or the static
// host name.
class TestHostName final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void machineInfo_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("pretty"); // empty: none

        QTest::newRow("plain") << QByteArray("PRETTY_HOSTNAME=Studio\n") << u"Studio"_s;
        // In the file the value reads "Ann's \"Book\"". Inside double quotes a backslash and quote
        // give a bare quote, while the apostrophe is an ordinary character and does not end the
        // value.
        QTest::newRow("double quoted with escapes")
            << QByteArray("CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ann's \\\"Book\\\"\"\n")
            << u"Ann's \"Book\""_s;
        QTest::newRow("single quoted") << QByteArray("PRETTY_HOSTNAME='Büro PC'") << u"Büro PC"_s;
        // The commented assignment between the two real ones must not count, and the last line has
        // to be read although no newline ends it.
        QTest::newRow("last assignment wins")
            << QByteArray("PRETTY_HOSTNAME=Old\n# PRETTY_HOSTNAME=Commented\nPRETTY_HOSTNAME=New")
            << u"New"_s;
        QTest::newRow("empty value") << QByteArray("PRETTY_HOSTNAME=\"\"\n") << QString();
        QTest::newRow("other keys only") << QByteArray("DEPLOYMENT=production\n") << QString();
        // The key has to match as a whole up to the equals sign. A prefix match would take "No"
        // from this line.
        QTest::newRow("similar key") << QByteArray("PRETTY_HOSTNAME_X=No\n") << QString();
    }

    void machineInfo()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, pretty);

        const auto parsed = SystemHostName::prettyHostNameFromMachineInfo(text);
        QCOMPARE(parsed.value_or(QString()), pretty);
        // The comparison above cannot tell a missing name from a present but empty one, since
        // value_or() makes both an empty string. This one demands that an empty value such as ""
        // comes back as no name at all.
        QCOMPARE(parsed.has_value(), !pretty.isEmpty());
    }

    void prettyNameFromFileThenStaticName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"machine-info"_s);
        const SystemHostName source(path, false);

        // No file: the static host name (none when the kernel has none).
        const QString staticName = QSysInfo::machineHostName();
        QCOMPARE(source.localizedHostName().value_or(QString()), staticName);

        // The file appears only after the source was built for its path, so the same object has to
        // notice it at its next call.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PRETTY_HOSTNAME=\"Kitchen Laptop\"\n");
        file.close();
        QCOMPARE(source.localizedHostName(), std::optional(u"Kitchen Laptop"_s));

        // Read afresh: a rename shows at the next call.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("PRETTY_HOSTNAME=Den\n");
        file.close();
        QCOMPARE(source.localizedHostName(), std::optional(u"Den"_s));
    }

    void aMachineInfoThatIsNoFileIsPassedOver()
    {
        // Reading a FIFO would wait for a writer for ever; a device never ends.
        QTemporaryDir dir;
        const QString fifo = dir.filePath(u"machine-info"_s);
        // Mode 0600 lets the test's own user open the FIFO, so it is not passed over for lack of
        // permission.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString& path : { fifo, u"/dev/zero"_s }) {
            const SystemHostName source(path, false);
            QCOMPARE(source.localizedHostName().value_or(QString()), QSysInfo::machineHostName());
        }
    }

    void hostnamedIsAskedFirst()
    {
        // The test runs with a private system bus of its own.
        QDBusConnection bus = QDBusConnection::systemBus();
        QVERIFY2(bus.isConnected(), "run through ctest: needs the private system bus");
        FakeHostnamed hostnamed(u"Living Room"_s);
        // ExportAllProperties is what makes PrettyHostname readable over the bus, under the
        // interface name given in Q_CLASSINFO. The object goes up before the service name is
        // claimed, so the name never stands for an empty service.
        QVERIFY(bus.registerObject(
            u"/org/freedesktop/hostname1"_s, &hostnamed, QDBusConnection::ExportAllProperties));
        QVERIFY(bus.registerService(u"org.freedesktop.hostname1"_s));

        QTemporaryDir dir;
        const QString path = dir.filePath(u"machine-info"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file names a different host than the service does, so each result below shows which
        // of the two answered.
        file.write("PRETTY_HOSTNAME=FromFile\n");
        file.close();
        QCOMPARE(SystemHostName(path).localizedHostName(), std::optional(u"Living Room"_s));

        // hostnamed reporting no pretty name is believed over the file.
        FakeHostnamed unnamed { QString() };
        // The path has to be freed first, because registerObject() fails where an object is
        // already registered. The service name stays claimed, so hostnamed seems to keep running
        // and only its answer changes.
        bus.unregisterObject(u"/org/freedesktop/hostname1"_s);
        QVERIFY(bus.registerObject(
            u"/org/freedesktop/hostname1"_s, &unnamed, QDBusConnection::ExportAllProperties));
        // The expected result is the static host name. "FromFile" here would mean that an empty
        // answer was taken for no answer.
        QCOMPARE(SystemHostName(path).localizedHostName().value_or(QString()),
            QSysInfo::machineHostName());

        // Without hostnamed on the bus the file is read.
        bus.unregisterObject(u"/org/freedesktop/hostname1"_s);
        QVERIFY(bus.unregisterService(u"org.freedesktop.hostname1"_s));
        QCOMPARE(SystemHostName(path).localizedHostName(), std::optional(u"FromFile"_s));
    }
};

QTEST_GUILESS_MAIN(TestHostName)
#include "test_host_name.moc"
