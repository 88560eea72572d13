// SPDX-License-Identifier: GPL-3.0-or-later
// The input-access guidance: which alert a request shows, what each button
// does, what is stored and how the restart request quits.
#include "platform/linux/SqliteUserDefaults.h"
#include "platform/workspace/Workspace.h"
#include "support/FakeKeyEventMonitor.h"
#include "support/RecordingApplication.h"
#include "support/RecordingWorkspace.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryStore.h"
#include "support/TestEnvironment.h"
#include "ui/AccessibilityService.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Drives AccessibilityService through its alerts and checks which ones appear, what is stored,
// which pages are opened and whether the application is asked to quit. Most tests hand
// ScriptedAlerts the button indexes to answer with and read the alerts it recorded; two put up the
// real message box and click it from a timer. A request only queues its alert, so settle() has to
// run before the results are read. Store, application and workspace are made anew around each
// test, which keeps one test's setting and calls out of the next.
const auto guide = u"Enable Keyboard Monitoring"_s;
const auto reminder = u"Accessibility Permission Required"_s;
const auto restart = u"Please Restart Tallyra"_s;
const auto key = u"hasShownAccessibilityGuide"_s;

// Runs the queued part of a request.
void settle()
{
    // The second pass takes up what handlers of the first may have queued, such as the quit that
    // follows a restart answer.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// What the modal message box showed, read while it was up.
struct ShownBox {
    // Holds copies and no pointer to the box, so the checks can run after it has closed.
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultButton;
    // Empty when the box has no picture label, which differs from a label of size zero.
    std::optional<QSize> accessory;
};

// Reads the modal message box, keeps a picture of it under screenshot when
// given and clicks its button at index; none when no message box is up.
// The box is closed even where a check would fail, so the test goes on.
std::optional<ShownBox> answerBox(qsizetype index, const QString& screenshot = {})
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return std::nullopt;
    // Everything is read before the click, because the click ends the modal box.
    ShownBox shown { box->text(), box->icon(),
        box->defaultButton() ? box->defaultButton()->text() : QString(), std::nullopt };
    // The picture label is found by its object name; without that name the box counts as having no
    // accessory.
    if (const auto* accessory = box->findChild<QLabel*>(u"accessory"_s))
        shown.accessory = accessory->size();
    if (!screenshot.isEmpty())
        box->grab().save(screenshot);
    // The index must be one of the box's buttons, since at() does not check it in release builds.
    box->findChild<QDialogButtonBox*>()->buttons().at(index)->click();
    return shown;
}

QStringList buttonTitles(const Alert& alert)
{
    QStringList titles;
    for (const Alert::Button& button : alert.buttons())
        titles << button.title;
    return titles;
}

} // namespace

class TestAccessibilityService final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TemporaryStore>();
        m_application = std::make_unique<RecordingApplication>();
        m_workspace = std::make_unique<RecordingWorkspace>();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), with the store last.
        m_workspace.reset();
        m_application.reset();
        m_store.reset();
    }

    void alertsHaveTheirTextsStylesAndButtons()
    {
        AccessibilityService service;
        ScriptedAlerts alerts({ 0, 1, 0, 1 });
        service.showAccessibilityGuide(); // "Open Settings", then "Later" on the restart
        service.showPermissionRequiredAlert(); // the same
        // Two calls give four alerts: answer 0, "Open Settings", leads from either alert on to the
        // restart alert, which takes the answer after it.
        QCOMPARE(alerts.titles(), QStringList({ guide, restart, reminder, restart }));

        const Alert& shownGuide = alerts.shown[0];
        QCOMPARE(shownGuide.informativeText,
            u"Tallyra needs accessibility permission to count your keystrokes. Here's how to "
            "enable it:\n\n1. On X11 there is nothing to do: Tallyra counts by itself\n"
            "2. On Wayland, the key count service of Tallyra's package counts for the active "
            "session\n3. It does not answer now: click 'Open Settings' for what to check\n"
            "4. Restart Tallyra to apply changes"_s);
        QCOMPARE(shownGuide.style, Alert::Style::informational);
        QCOMPARE(buttonTitles(shownGuide), QStringList({ u"Open Settings"_s, u"Later"_s }));
        // Path and size are only data of the alert here; guideAsAMessageBox() checks that the
        // picture really appears at 400 by 250.
        QCOMPARE(shownGuide.accessoryImage, AccessibilityService::accessibilityGuideImagePath());
        QCOMPARE(shownGuide.accessoryWidth, 400);
        QCOMPARE(shownGuide.accessoryHeight, 250);

        const Alert& shownRestart = alerts.shown[1];
        QCOMPARE(shownRestart.informativeText,
            u"Once the key count service answers for this session, please restart Tallyra to "
            "start monitoring your keystrokes."_s);
        QCOMPARE(shownRestart.style, Alert::Style::informational);
        QCOMPARE(buttonTitles(shownRestart), QStringList({ u"Restart Now"_s, u"Later"_s }));

        const Alert& shownReminder = alerts.shown[2];
        QCOMPARE(shownReminder.informativeText,
            u"Tallyra needs accessibility permission to monitor keyboard input. Would you like "
            "to open the input access help?"_s);
        QCOMPARE(shownReminder.style, Alert::Style::warning);
        QCOMPARE(buttonTitles(shownReminder), QStringList({ u"Open Settings"_s, u"Cancel"_s }));
        QVERIFY(shownReminder.accessoryImage.isEmpty());
    }

    // Each row: the answers given, in order, starting from a request with the
    // setting as given.
    void requestFlows_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("settingsOpened");
        QTest::addColumn<bool>("storedAfter");
        QTest::addColumn<bool>("quits");
        QTest::newRow("guide, Later")
            << false << QList<int> { 1 } << QStringList { guide } << 0 << false << false;
        // An answer of -1 stands for no button at all and has the same effect as "Later": nothing
        // opened, nothing stored, no restart alert.
        QTest::newRow("guide closed without a choice")
            << false << QList<int> { -1 } << QStringList { guide } << 0 << false << false;
        // Answer 0 opens the settings once and stores the setting, then answer 1 declines the
        // restart, so the application goes on.
        QTest::newRow("guide, Open Settings, Later")
            << false << QList<int> { 0, 1 } << QStringList { guide, restart } << 1 << true << false;
        QTest::newRow("guide, Open Settings, Restart Now")
            << false << QList<int> { 0, 0 } << QStringList { guide, restart } << 1 << true << true;
        // The setting is true afterwards because it was set beforehand, not because "Cancel" wrote
        // it.
        QTest::newRow("reminder, Cancel")
            << true << QList<int> { 1 } << QStringList { reminder } << 0 << true << false;
        QTest::newRow("reminder, Open Settings, Restart Now")
            << true << QList<int> { 0, 0 } << QStringList { reminder, restart } << 1 << true
            << true;
    }

    void requestFlows()
    {
        QFETCH(bool, shownBefore);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, titles);
        QFETCH(int, settingsOpened);
        QFETCH(bool, storedAfter);
        QFETCH(bool, quits);
        // Stored before the service is made, as if the guide had been accepted in an earlier run.
        if (shownBefore)
            m_store->store().setBool(key, true);
        AccessibilityService service;
        QCOMPARE(service.accessibilityGuideKey(), key);
        // Compares addresses: the service must use the current defaults object itself, not another
        // one with equal content.
        QCOMPARE(&service.userDefaults(), &UserDefaults::current());
        ScriptedAlerts alerts(answers);

        service.requestAccessibilityPermission();
        QVERIFY2(alerts.shown.isEmpty(), "the request shows its alert later, not in the call");
        settle();
        QCOMPARE(alerts.titles(), titles);
        QCOMPARE(m_workspace->opened.size(), settingsOpened);
        for (const QUrl& url : std::as_const(m_workspace->opened))
            QCOMPARE(url, Workspace::accessibilitySettingsURL());
        // Absent stays absent: only the guide's first button writes.
        QCOMPARE(m_store->store().value(key).isValid(), storedAfter);
        // An absent setting and a stored false both read as false here, so this check alone could
        // not tell them apart.
        QCOMPARE(m_store->store().boolForKey(key), storedAfter);
        settle();
        // The whole list is compared, so a second request to quit would fail as well.
        QCOMPARE(m_application->calls, quits ? QStringList { u"terminate"_s } : QStringList());
    }

    void restartNowQuitsLaterThroughTheNormalPath()
    {
        AccessibilityService service;
        ScriptedAlerts alerts({ 0 });
        service.showRestartAlert();
        QVERIFY(m_application->calls.isEmpty()); // asked for on the event loop
        settle();
        QCOMPARE(m_application->calls, QStringList({ u"terminate"_s }));
    }

    void guideThenReminder()
    {
        AccessibilityService service;
        // In order: "Later" on the guide, "Open Settings" on the guide shown again, "Later" on the
        // restart alert, and "Cancel" on the reminder, which appears because the second answer
        // stored the setting.
        ScriptedAlerts alerts({ 1, 0, 1, 1 });
        service.requestAccessibilityPermission();
        settle();
        service.requestAccessibilityPermission(); // "Later" left the guide to show again
        settle();
        service.requestAccessibilityPermission();
        settle();
        QCOMPARE(alerts.titles(), QStringList({ guide, guide, restart, reminder }));
    }

    void requestOfAServiceThatIsGoneDoesNothing()
    {
        ScriptedAlerts alerts({ 0 });
        // Made with new so that it can be deleted between the request and the event loop, while
        // its alert is still queued.
        auto* service = new AccessibilityService;
        service->requestAccessibilityPermission();
        delete service;
        settle();
        QVERIFY(alerts.shown.isEmpty());
    }

    void trustIsAskedOfTheKeySourceEveryTime()
    {
        // Must exist before the service is asked, as it takes the place of the key source.
        FakeKeyEventMonitor keys;
        AccessibilityService service;
        QVERIFY(service.isAccessibilityTrusted());
        keys.setSeesKeyDowns(false);
        QVERIFY(!service.isAccessibilityTrusted());
        // Two questions cause two checks, so the answer is not cached and a change of access shows
        // at the next call.
        QCOMPARE(keys.accessChecks(), 2);
        // Asking about access alone must not mark the guide as shown.
        QVERIFY(!m_store->store().value(key).isValid());
    }

    // The real message box: the picture between the texts and the buttons,
    // the first button the default one; a screenshot is kept.
    void guideAsAMessageBox()
    {
        AccessibilityService service;
        // Saving a picture does not create directories, so the folder has to exist first.
        QDir().mkpath(TestEnvironment::binaryPath(u"test-artifacts"_s));
        const QString screenshot
            = TestEnvironment::binaryPath(u"test-artifacts/accessibility-guide.png"_s);
        // A picture left by an earlier run would satisfy the check for the file below even if
        // nothing was saved now.
        QFile::remove(screenshot);
        std::optional<ShownBox> shown;
        // Has to be set before the guide is shown: that call blocks until a button is clicked, and
        // the timer fires inside the box's own event loop.
        QTimer::singleShot(0, this, [&] { shown = answerBox(1, screenshot); }); // "Later"
        service.showAccessibilityGuide();
        // Stays empty when no message box was up as the timer fired; the checks below read its
        // content.
        QVERIFY(shown);
        QCOMPARE(shown->accessory, std::optional(QSize(400, 250)));
        QCOMPARE(shown->text, guide);
        QCOMPARE(shown->icon, QMessageBox::Information);
        QCOMPARE(shown->defaultButton, u"Open Settings"_s);
        QVERIFY(QFileInfo::exists(screenshot));
        QVERIFY(m_workspace->opened.isEmpty());
    }

    void missingPictureMeansNoAccessory()
    {
        Alert alert;
        alert.messageText = guide;
        // Names no existing resource, so loading yields a null pixmap. The alert must still
        // appear, only without the picture label.
        alert.accessoryImage = u":/tallyra/no-such-picture.svg"_s;
        alert.addButton(u"Later"_s);
        QVERIFY(Alert::accessoryPixmap(alert).isNull());
        std::optional<ShownBox> shown;
        QTimer::singleShot(0, this, [&] { shown = answerBox(0); });
        // The result is the index of the clicked button in the order the buttons were added;
        // "Later" is the only one, so 0.
        QCOMPARE(alert.runModal(), 0);
        QVERIFY(shown);
        QVERIFY(!shown->accessory);
    }

private:
    std::unique_ptr<TemporaryStore> m_store;
    std::unique_ptr<RecordingApplication> m_application;
    std::unique_ptr<RecordingWorkspace> m_workspace;
};

// Real message boxes are widgets, so this test needs the QApplication that this macro creates.
QTEST_MAIN(TestAccessibilityService)
#include "test_accessibility_service.moc"
