// SPDX-License-Identifier: GPL-3.0-or-later
// cmake --install into a temporary prefix: the files a desktop looks for are
// there, and the installed binary looks for the backend configuration where
// the install put the resources.
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

[[nodiscard]] bool writeBackend()
{
    const QJsonObject backend { { u"projectId"_s, u"demo-install"_s },
        { u"apiKey"_s, u"test-api-key"_s }, { u"oauthClientId"_s, u"client.example.com"_s },
        { u"oauthClientSecret"_s, u"secret"_s } };
    const QString dir
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/tallyra"_s;
    QDir().mkpath(dir);
    QFile file(dir + u"/backend.json"_s);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(backend).toJson()) > 0;
}

QString mappedFiles(qint64 pid)
{
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}

} // namespace

class TestInstall final : public QObject {
    Q_OBJECT

private:
    QString m_prefix;

    // The installed network module, wherever the library directory is.
    QString installedModule() const
    {
        QDirIterator found(
            m_prefix, { u"tallyra-network.so"_s }, QDir::Files, QDirIterator::Subdirectories);
        return found.hasNext() ? found.next() : QString();
    }

    // Runs the installed program until `until` holds of its standard error,
    // with mapped its /proc maps at that moment; then ends it.
    void runInstalled(
        const std::function<bool(const QString& errors, const QString& mapped)>& until,
        const std::function<void()>& whileRunning = {})
    {
        QProcess tallyra;
        tallyra.start(m_prefix + u"/bin/tallyra"_s, QStringList());
        QVERIFY(tallyra.waitForStarted());
        QString errors;
        QTRY_VERIFY2_WITH_TIMEOUT(until(errors += QString::fromUtf8(tallyra.readAllStandardError()),
                                      mappedFiles(tallyra.processId())),
            qPrintable(errors), 20000);
        if (whileRunning)
            whileRunning();
        ::kill(pid_t(tallyra.processId()), SIGTERM);
        QVERIFY(tallyra.waitForFinished(20000));
        QCOMPARE(tallyra.exitCode(), 0);
    }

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

    // Without a backend.json the network module and its libraries stay out
    // of the process; the program starts as ever.
    void withoutABackendTheNetworkModuleIsNotLoaded()
    {
        QVERIFY(
            QStandardPaths::locate(QStandardPaths::GenericConfigLocation, u"tallyra/backend.json"_s)
                .isEmpty());
        QProcess tallyra;
        tallyra.start(m_prefix + u"/bin/tallyra"_s, QStringList());
        QVERIFY(tallyra.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += tallyra.readAllStandardOutput()).contains("Firebase initialized"), 20000);
        const QString mapped = mappedFiles(tallyra.processId());
        ::kill(pid_t(tallyra.processId()), SIGTERM);
        QVERIFY(tallyra.waitForFinished(20000));
        QVERIFY(mapped.contains(u"libQt6Core"_s));
        for (const QString& library : { u"tallyra-network.so"_s, u"libQt6NetworkAuth"_s,
                 u"libqt6keychain"_s, u"libQCoro6Network"_s })
            QVERIFY2(!mapped.contains(library), qPrintable(library));
    }

    // Signed out with a backend configured, the installed program loads the
    // network module from the installed library directory, not the build's.
    void installedProgramLoadsTheInstalledNetworkModule()
    {
        const QString module = installedModule();
        QVERIFY2(module.startsWith(m_prefix + u"/lib"_s), qPrintable(module));
        QVERIFY(writeBackend());
        runInstalled(
            [&](const QString&, const QString& mapped) { return mapped.contains(module); });
    }

    // Without a module it can load, the program counts on; it says so once,
    // and a sign-in is refused instead of reported as under way.
    void withoutTheNetworkModuleSignInIsRefused_data()
    {
        QTest::addColumn<QByteArray>("replacement"); // the module's bytes; none: no file
        QTest::addColumn<QString>("told");
        QTest::newRow("missing") << QByteArray() << u"is missing"_s;
        QTest::newRow("not loadable") << QByteArray("not a library") << u"could not be loaded"_s;
        // This module with the build token of another build in its place.
        QFile built(installedModule());
        QVERIFY(built.open(QIODevice::ReadOnly));
        QByteArray another = built.readAll();
        const QByteArray token(TALLYRA_BUILD_TOKEN);
        QCOMPARE(another.count(token), 1);
        another.replace(token, QByteArray(token.size(), 'x'));
        QTest::newRow("another build's") << another << u"belongs to another build"_s;
    }

    void withoutTheNetworkModuleSignInIsRefused()
    {
        QFETCH(QByteArray, replacement);
        QFETCH(QString, told);
        const QString module = installedModule();
        QVERIFY(QFile::rename(module, module + u".away"_s));
        const auto restore = qScopeGuard([&] {
            QFile::remove(module);
            QFile::rename(module + u".away"_s, module);
        });
        if (!replacement.isEmpty()) {
            QFile file(module);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(replacement) > 0);
        }
        QVERIFY(writeBackend());
        runInstalled(
            [&](const QString& errors, const QString&) {
                return errors.contains(u"the network module"_s) && errors.contains(told);
            },
            [&] {
                QProcess signin;
                signin.start(m_prefix + u"/bin/tallyra"_s, { u"signin"_s });
                QVERIFY(signin.waitForFinished(20000));
                QCOMPARE(signin.exitCode(), 1);
                QVERIFY2(signin.readAllStandardError().contains("network module"),
                    "the refusal names the module");
                QProcess account;
                account.start(m_prefix + u"/bin/tallyra"_s, { u"account"_s });
                QVERIFY(account.waitForFinished(20000));
                QCOMPARE(account.readAllStandardOutput(), QByteArray("signed out\n"));
            });
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
