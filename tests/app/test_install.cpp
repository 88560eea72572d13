// SPDX-License-Identifier: GPL-3.0-or-later
// cmake --install into a temporary prefix: the files a desktop looks for are
// there, and the installed binary looks for the backend configuration where
// the install put the resources.
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestInstall final : public QObject {
    Q_OBJECT

private:
    QString m_prefix;

private Q_SLOTS:
    void initTestCase()
    {
        m_prefix = QDir::tempPath() + u"/prefix"_s;
        QProcess install;
        install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        install.start(u"cmake"_s,
            { u"--install"_s, TestEnvironment::binaryPath({}), u"--prefix"_s, m_prefix });
        QVERIFY(install.waitForFinished(60000));
        QCOMPARE(install.exitCode(), 0);
    }

    void desktopFindsLauncherAndIcon()
    {
        QVERIFY(QFileInfo(m_prefix + u"/bin/tallyra"_s).isExecutable());
        QVERIFY(QFile::exists(m_prefix + u"/share/icons/hicolor/scalable/apps/tallyra.svg"_s));
        QFile desktop(m_prefix + u"/share/applications/app.tallyra.tallyra.desktop"_s);
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(desktop.readAll()).split(u'\n');
        QVERIFY(lines.contains(u"Exec=tallyra %u"_s));
        QVERIFY(lines.contains(u"Icon=tallyra"_s));
        QVERIFY(lines.contains(u"MimeType=x-scheme-handler/app.tallyra.tallyra;"_s));
    }

    // The key count service with its unit, activation file and bus policy;
    // the rule that gives the seat's user the keyboards only as an example,
    // and the help page that names it where it was installed.
    void inputAccessServiceRuleAndHelpPage()
    {
        QVERIFY(QFileInfo(m_prefix + u"/libexec/tallyra/tallyra-keycountd"_s).isExecutable());
        QFile activation(
            m_prefix + u"/share/dbus-1/system-services/app.tallyra.KeyCount1.service"_s);
        QVERIFY(activation.open(QIODevice::ReadOnly));
        const QByteArray exec
            = "Exec=" + QFile::encodeName(m_prefix) + "/libexec/tallyra/tallyra-keycountd\n";
        QVERIFY(activation.readAll().contains(exec));
        QVERIFY(QFile::exists(m_prefix + u"/share/dbus-1/system.d/app.tallyra.KeyCount1.conf"_s));
        QVERIFY(QFile::exists(m_prefix + u"/lib/systemd/system/tallyra-keycountd.service"_s));
        QVERIFY(!QFile::exists(m_prefix + u"/lib/udev/rules.d/70-tallyra-keyboards.rules"_s));
        const QString rule = m_prefix + u"/share/doc/tallyra/examples/70-tallyra-keyboards.rules"_s;
        QFile file(rule);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains(R"(ENV{ID_INPUT_KEYBOARD}=="1")"));
        QVERIFY(text.contains(R"(TAG+="uaccess")"));
        QFile page(m_prefix + u"/share/tallyra/input-access.html"_s);
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(page.readAll())
                    .contains(u"sudo cp "_s + rule + u" /etc/udev/rules.d/"_s));
    }

    void installedBinaryReadsTheInstalledBackendConfiguration()
    {
        // A broken file is reported by path, which shows where it was looked for.
        const QString backend = m_prefix + u"/share/tallyra/backend.json"_s;
        QFile file(backend);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();

        QProcess tallyra;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_DIRS"_s, QDir::tempPath() + u"/no-data-dirs"_s);
        tallyra.setProcessEnvironment(env);
        tallyra.start(m_prefix + u"/bin/tallyra"_s, QStringList());
        QVERIFY(tallyra.waitForStarted());
        QByteArray output;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (output += tallyra.readAllStandardOutput()).contains("Firebase initialized"),
            output.constData(), 20000);
        ::kill(pid_t(tallyra.processId()), SIGTERM);
        QVERIFY(tallyra.waitForFinished(20000));
        const QString errors = QString::fromUtf8(tallyra.readAllStandardError());
        const auto reported = QRegularExpression(uR"((/\S*backend\.json))"_s).match(errors);
        QVERIFY2(reported.hasMatch(), qPrintable(errors));
        QCOMPARE(QDir::cleanPath(reported.captured(1)), backend);
        QCOMPARE(tallyra.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
