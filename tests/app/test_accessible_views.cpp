// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window and the panel menu as a screen reader reads them: over
// AT-SPI, from a reader's process, not through Qt's own objects.
#include "app/SettingsScene.h"
#include "cloud/AuthManager.h"
#include "cloud/backend/BackendConfiguration.h"
#include "platform/application/Application.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/FakeIdentityClient.h"
#include "support/MonitorStandIns.h"
#include "support/RecordingApplication.h"
#include "support/ReplacedDefault.h"
#include "support/TemporaryStore.h"
#include "support/TestEnvironment.h"
#include "typing/TypingRecord.h"
#include "ui/Alert.h"
#include "ui/MenuContentView.h"
#include "ui/SettingsView.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int readerTimeout = 60000; // ms, for the reader to walk the whole tree

void storeRecord(UserDefaults& store, const QDate& day, qint64 count)
{
    const TypingRecord record(u"ID"_s, u"Studio"_s, QDateTime(day, QTime(12, 0), Qt::UTC), count,
        QList<qint64>(TypingRecord::hoursPerDay, 0),
        DeviceInfo { u"Studio"_s, u"Studio"_s, u"12"_s });
    store.setData(u"typing_record_Studio_"_s + record.dateKey(), *record.toJson());
}

void startReader(QProcess& reader, const QStringList& mode)
{
    reader.start(u"/usr/bin/python3"_s,
        QStringList { TestEnvironment::sourcePath(u"tests/support/atspi_tree.py"_s) } + mode
            + QStringList { QCoreApplication::applicationName() });
}

// The reader's lines: "role: name", without the indent.
QStringList readerLines(QProcess& reader)
{
    // The reader asks this process, whose event loop must answer meanwhile.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, readerTimeout); }();
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    if (reader.exitCode() != 0)
        qWarning().noquote() << reader.readAllStandardError();
    QStringList lines;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
        lines << line.trimmed();
    return lines;
}

// This process's tree as the reader gets it.
QStringList readTree()
{
    QProcess reader;
    startReader(reader, {});
    return readerLines(reader);
}

} // namespace

class TestAccessibleViews final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The accessibility bus, as a desktop session starts it.
        m_busLauncher.start(u"/usr/libexec/at-spi-bus-launcher"_s, { u"--launch-immediately"_s });
        QVERIFY2(m_busLauncher.waitForStarted(), "no at-spi-bus-launcher (package at-spi2-core)");
        QTRY_VERIFY(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.a11y.Bus"_s));
        const QProcess::ExitStatus probe = [] {
            QProcess python;
            python.start(u"/usr/bin/python3"_s, { u"-c"_s, u"import pyatspi"_s });
            python.waitForFinished();
            return python.exitCode() == 0 ? QProcess::NormalExit : QProcess::CrashExit;
        }();
        QVERIFY2(probe == QProcess::NormalExit, "no pyatspi (package python3-pyatspi)");
    }

    void cleanupTestCase()
    {
        m_busLauncher.terminate();
        m_busLauncher.waitForFinished();
    }

    // Every row a list item with its day and count; the cards, the toggle
    // and the buttons named.
    void settingsWindowReadsItsRecords()
    {
        TemporaryStore store;
        storeRecord(store.store(), QDate(2024, 4, 28), 1000);
        storeRecord(store.store(), QDate(2024, 4, 29), 56789);
        storeRecord(store.store(), QDate(2024, 4, 30), 7);
        FakeIdentityClient identity;
        SettingsScene scene;
        scene.setContentFactory([] { return new SettingsView; });
        scene.open();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window()));
        const QStringList lines = readTree();
        const QStringList expected {
            u"frame: Settings"_s,
            u"label: Basic Settings"_s,
            u"check box: Launch at Login"_s,
            u"label: Account"_s,
            u"push button: Sign In"_s,
            u"label: Local Data"_s,
            u"list: Local Data"_s,
            u"list item: Apr 30 (Tue), 7"_s,
            u"list item: Apr 29 (Mon), 56789"_s,
            u"list item: Apr 28 (Sun), 1000"_s,
            u"label: Launch at Login"_s,
            u"label: Off"_s,
        };
        qsizetype at = 0;
        for (const QString& line : expected) {
            const qsizetype found = lines.indexOf(line, at);
            QVERIFY2(
                found >= 0, qPrintable(line + u" not read in order in:\n"_s + lines.join(u'\n')));
            at = found + 1;
        }
    }

    // An alert reads as it shows: the message, the text, the picture, then
    // the buttons in their order.
    void alertReadsInOrder()
    {
        Alert alert;
        alert.messageText = u"Confirm Sign Out"_s;
        alert.informativeText = u"Local data will be preserved after signing out."_s;
        alert.accessoryImage = TestEnvironment::sourcePath(u"resources/accessibility_guide.svg"_s);
        alert.addButton(u"Cancel"_s, Alert::Role::cancel);
        alert.addButton(u"Sign Out"_s, Alert::Role::destructive);
        QStringList lines;
        QTimer::singleShot(0, this, [&lines] {
            QWidget* box = nullptr;
            [&] { QTRY_VERIFY((box = QApplication::activeModalWidget()) && box->isVisible()); }();
            if (!box)
                return;
            if (!QTest::qWaitForWindowExposed(box))
                return;
            lines = readTree();
            box->close();
        });
        alert.runModal();
        const QStringList expected { u"label: Confirm Sign Out"_s,
            u"label: Local data will be preserved after signing out."_s, u"image:"_s,
            u"push button: Cancel"_s, u"push button: Sign Out"_s };
        QStringList read;
        for (const QString& line : lines) {
            if (!line.startsWith(u"panel:"_s))
                read << line;
        }
        // After the window and its icon.
        QVERIFY2(
            read.mid(read.size() - expected.size()) == expected, qPrintable(lines.join(u'\n')));
    }

    // The open menu's entries, each named.
    void menuReadsItsEntries()
    {
        MonitorStandIns world(QDateTime::currentDateTimeUtc(), u"Test-Host"_s);
        world.keys.setSeesKeyDowns(false);
        FakeIdentityClient identity;
        RecordingApplication application;
        const ReplacedDefault<Application> restore(Application::processDefault(), application);
        BackendConfiguration::configure(
            BackendOptions { u"demo-tallyra"_s, u"key"_s, u"id"_s, {} });
        QMenu menu;
        MenuContentView content(&menu, {});
        // A popup is in no window list: a reader meets it as the focus moves into it.
        QProcess reader;
        startReader(reader, { u"--focus"_s });
        QTRY_VERIFY_WITH_TIMEOUT(reader.canReadLine(), readerTimeout);
        QCOMPARE(reader.readLine().trimmed(), "listening");
        menu.popup(QPoint(20, 20));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::keyClick(&menu, Qt::Key_Down);
        const QStringList lines = readerLines(reader);
        menu.close();
        for (const QString& entry :
            { u"menu item: Enable Accessibility"_s, u"menu item: Sign In with Google"_s,
                u"menu item: About Tallyra"_s, u"menu item: Settings"_s, u"menu item: Quit..."_s })
            QVERIFY2(
                lines.contains(entry), qPrintable(entry + u" not in:\n"_s + lines.join(u'\n')));
    }

private:
    QProcess m_busLauncher;
};

int main(int argc, char** argv)
{
    // As an accessibility setting of the desktop would turn it on.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    TestAccessibleViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_accessible_views.moc"
