// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewTexts.h"
#include "cloud/AuthManager.h"
#include "cloud/backend/BackendConfiguration.h"
#include "platform/application/Application.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/FakeIdentityClient.h"
#include "support/FakeSignInClient.h"
#include "support/OutputCapture.h"
#include "support/ReplacedDefault.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryStore.h"
#include "support/TestEnvironment.h"
#include "typing/TypingRecord.h"
#include "ui/Alert.h"
#include "ui/ListScrollArea.h"
#include "ui/LocalDataView.h"
#include "ui/SettingsCard.h"
#include "ui/SettingsView.h"
#include "ui/WidgetApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Drives a real settings window through Qt Test and checks its three cards, the sign-out question,
// sign-in, the launch-at-login toggle and the scrolling record list. Each test sets up the store
// and the identity client before it builds the view, which takes no arguments and so has to find
// them through process-wide defaults. Clicks and store writes go in; widget texts, stored values,
// the fakes' counters and the autostart entry on disk are what gets checked. That entry outlives a
// test, so init() clears it beforehand.
const AuthUser signedIn { u"uid-1"_s, u"Ada"_s, u"ada@example.com"_s };

// Reads XDG_CONFIG_HOME on every call and needs it set: an empty value would turn the path into
// /autostart at the root, which init() deletes recursively.
QString autostartDir()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u"/autostart"_s;
}

QString autostartEntry()
{
    return autostartDir() + u"/tallyra.desktop"_s;
}

// The key joins the device and the record's date key, so a second record with the same pair
// replaces the first. Tests that count records must therefore vary the date or the device.
void storeRecord(UserDefaults& store, const QString& deviceId, const QDateTime& created)
{
    const TypingRecord record(u"ID"_s, deviceId, created, 42,
        QList<qint64>(TypingRecord::hoursPerDay, 0), DeviceInfo { deviceId, deviceId, u"12"_s });
    // The dereference needs toJson() to have produced a value, which these fixed inputs are
    // expected to give.
    store.setData(u"typing_record_"_s + deviceId + u'_' + record.dateKey(), *record.toJson());
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot once per row of the table built by its
// _data partner.
class TestSettingsView final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row, so a test that stopped halfway leaves nothing
    // behind for the next one.
    void init()
    {
        QDir(autostartDir()).removeRecursively();
        // removeRecursively() deals with a folder; this call deals with the plain file that
        // aFailedRegistrationIsLoggedAndTheToggleStaysOn() puts at the same path.
        QFile::remove(autostartDir());
    }

    void showsTheCardsInEachAccountState_data()
    {
        QTest::addColumn<std::optional<AuthUser>>("user");
        QTest::addColumn<QStringList>("account");
        QTest::addColumn<bool>("accountSpans");
        // In the expected texts a control stands in brackets and the items of one row are joined
        // with " | ".
        QTest::newRow("signed out")
            << std::optional<AuthUser>() << QStringList { u"Account"_s, u"[Sign In]"_s } << false;
        QTest::newRow("signed in") << std::optional<AuthUser>(signedIn)
                                   << QStringList { u"Account"_s, u"Current Account:"_s,
                                          u"ada@example.com | [Sign Out]"_s }
                                   << true;
        // With no e-mail the label is empty but keeps its place in the row, hence the text that
        // begins with the separator.
        QTest::newRow("signed in without an e-mail")
            << std::optional<AuthUser>(AuthUser { u"uid-2"_s, std::nullopt, std::nullopt })
            << QStringList { u"Account"_s, u"Current Account:"_s, u" | [Sign Out]"_s } << true;
    }

    void showsTheCardsInEachAccountState()
    {
        QFETCH(std::optional<AuthUser>, user);
        QFETCH(QStringList, account);
        QFETCH(bool, accountSpans);
        TemporaryStore store;
        FakeIdentityClient identity(user);
        SettingsView view;
        view.show();
        // The user may reach the view only through the event loop, so this waits before the card
        // texts are read.
        QTRY_COMPARE(view.authManager()->currentUser(), user);

        const QList<SettingsCard*> cards = view.cards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(
            viewTexts(cards[0]), (QStringList { u"Basic Settings"_s, u"[Launch at Login]"_s }));
        QCOMPARE(viewTexts(cards[1]), account);
        QCOMPARE(viewTexts(cards[2]), (QStringList { u"Local Data"_s, u"No typing records"_s }));
        QVERIFY(cards[0]->y() < cards[1]->y() && cards[1]->y() < cards[2]->y());

        // Cards are as wide as their content, unless a row has a flexible space.
        QCOMPARE(view.width(), 400);
        // The window is 400 wide with a margin of 16 on each side, so a card that spans it
        // measures 400 - 16 - 16 = 368. Only the signed-in rows expect that width for the account
        // card.
        QTRY_COMPARE(cards[1]->width() == 368, accountSpans);
        QVERIFY(cards[0]->width() < 368);
        QCOMPARE(cards[0]->x(), 16);
        // Tests for a clearly red text by ranges, so a slightly different shade still passes. The
        // button exists in the signed-out state too, so this holds for all rows.
        const QColor signOut = view.signOutButton()->palette().color(QPalette::ButtonText);
        QVERIFY(signOut.red() > 200 && signOut.green() < 100 && signOut.blue() < 100);
    }

    void signOutAsksFirstAndCancelKeepsTheAccount()
    {
        TemporaryStore store;
        storeRecord(store.store(), u"Studio"_s, QDateTime::currentDateTimeUtc());
        FakeIdentityClient identity(signedIn);
        SettingsView view;
        view.show();
        QTRY_VERIFY(view.authManager()->isLoggedIn());
        // One answer per question, given as a button index: Cancel, Cancel, then Sign Out. The
        // three clicks below use them up in that order.
        ScriptedAlerts alerts({ 0, 0, 1 });
        QList<bool> showing;
        // Notes the property at each change, so one question that opens and closes must leave
        // exactly true, then false.
        connect(&view, &SettingsView::showingSignOutConfirmationChanged, this,
            [&] { showing << view.showingSignOutConfirmation(); });

        view.signOutButton()->click();
        QCOMPARE(alerts.shown.size(), 1);
        // The reference is used only until the next click, because later questions add to the list
        // it points into.
        const Alert& alert = alerts.shown.first();
        QCOMPARE(alert.messageText, u"Confirm Sign Out"_s);
        QCOMPARE(alert.informativeText, u"Local data will be preserved after signing out."_s);
        QCOMPARE(alert.buttons().size(), 2);
        QCOMPARE(alert.buttons()[0].title, u"Cancel"_s);
        QCOMPARE(alert.buttons()[0].role, Alert::Role::cancel);
        QCOMPARE(alert.buttons()[1].title, u"Sign Out"_s);
        QCOMPARE(alert.buttons()[1].role, Alert::Role::destructive);
        QCOMPARE(showing, (QList<bool> { true, false }));
        QVERIFY(!view.showingSignOutConfirmation());
        // The click returns with the question already answered, so a sign-out caused by Cancel
        // would be counted here.
        QCOMPARE(identity.signOutCalls, 0);
        QVERIFY(view.authManager()->isLoggedIn());

        // Opening it again works the same way; then "Sign Out" signs out.
        view.signOutButton()->click();
        QCOMPARE(identity.signOutCalls, 0);
        view.signOutButton()->click();
        QCOMPARE(alerts.shown.size(), 3);
        QCOMPARE(identity.signOutCalls, 1);
        QTRY_VERIFY(view.signInButton()->isVisible());
        QVERIFY(!view.signOutButton()->isVisible());
        // The local records stay listed.
        QCOMPARE(view.localDataView()->typingRecords().size(), 1);
        // The one remaining key is the record stored at the start: signing out neither removed it
        // nor left a key of its own.
        QCOMPARE(store.store().dictionaryRepresentation().size(), 1);
    }

    void aFailedSignOutKeepsTheAccount()
    {
        TemporaryStore store;
        FakeIdentityClient identity(signedIn);
        // Set before the click, so the confirmed sign-out reaches the client and fails there.
        identity.signOutError = IdentityError { u"auth"_s, 17, u"network down"_s };
        SettingsView view;
        view.show();
        QTRY_VERIFY(view.authManager()->isLoggedIn());
        ScriptedAlerts alerts({ 1 });
        view.signOutButton()->click();
        QCOMPARE(identity.signOutCalls, 1);
        QVERIFY(view.signOutButton()->isVisible());
        QVERIFY(!view.signInButton()->isVisible());
    }

    void signInStartsAtOnceAndTheCardFollows()
    {
        TemporaryStore store;
        FakeIdentityClient identity;
        FakeSignInClient signIn;
        WidgetApplication application;
        // Declared after the application, so it is destroyed first and the default stops pointing
        // at the application before that goes away.
        const ReplacedDefault<Application> restore(Application::processDefault(), application);
        BackendConfiguration::configure(BackendOptions { u"p"_s, u"k"_s, u"client"_s, u"s"_s });
        SettingsView view;
        view.show();
        ScriptedAlerts alerts;

        view.signInButton()->click();
        // Checked straight after the click with no event loop between, which is what starting at
        // once means here.
        QVERIFY(signIn.isPending());
        // The result carries two tokens and no e-mail, so the address the card shows next has to
        // come from the identity client.
        signIn.finish(SignInResult { SignInUser { u"id-token"_s, u"access"_s } }, std::nullopt);
        QTRY_VERIFY(view.signOutButton()->isVisible());
        QCOMPARE(viewTexts(view.cards()[1]).last(), u"fake@example.com | [Sign Out]"_s);
        QVERIFY(alerts.shown.isEmpty());
    }

    void theToggleAndTheStatusRowMoveTogether()
    {
        TemporaryStore store;
        // Without records the card reads just "No typing records", so one is stored to have the
        // list and its status row.
        storeRecord(store.store(), u"Studio"_s, QDateTime::currentDateTimeUtc());
        FakeIdentityClient identity;
        SettingsView view;
        view.show();
        QLabel* status = view.localDataView()->statusValue();
        QCOMPARE(status->text(), u"Off"_s);

        view.launchAtLoginToggle()->click();
        // At once: no event loop in between.
        QCOMPARE(status->text(), u"On"_s);
        QVERIFY(store.store().boolForKey(u"launchAtLogin"_s));
        QVERIFY(QFile::exists(autostartEntry()));

        view.launchAtLoginToggle()->click();
        QCOMPARE(status->text(), u"Off"_s);
        // Compares the stored value itself: switching off must write false, which boolForKey()
        // could not tell from a missing key.
        QCOMPARE(store.store().value(u"launchAtLogin"_s), QVariant(false));
        QVERIFY(!QFile::exists(autostartEntry()));
    }

    // `tallyra defaults write` while the window is open: the toggle, the
    // status row and the autostart entry follow the stored value.
    void followsAnEditByAnotherProcess()
    {
        // Opens the database at the standard path instead of a temporary store, because the child
        // process has to write to the same one.
        SqliteUserDefaults standard(SqliteUserDefaults::standardPath());
        const ReplacedDefault<UserDefaults> installed(UserDefaults::processDefault(), standard);
        // Starts from false so that the first write, true, is a real change; the second then
        // changes it back.
        standard.setBool(u"launchAtLogin"_s, false);
        FakeIdentityClient identity;
        SettingsView view;
        view.show();
        // The entry follows the preference only while the window is shown, so the first edit has
        // to wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (const bool value : { true, false }) {
            QProcess writer;
            writer.start(TestEnvironment::binaryPath(u"src/app/tallyra"_s),
                { u"defaults"_s, u"write"_s, u"launchAtLogin"_s, u"--bool"_s,
                    value ? u"true"_s : u"false"_s });
            QVERIFY(writer.waitForFinished() && writer.exitCode() == 0);
            // Only the toggle needs waiting for, as news from another process arrives through the
            // event loop. The status row and the entry must be right by the time it has moved.
            QTRY_COMPARE(view.launchAtLoginToggle()->isChecked(), value);
            QCOMPARE(view.localDataView()->launchAtLogin(), value);
            QCOMPARE(QFile::exists(autostartEntry()), value);
        }
    }

    // The toggle shows the stored preference, not the entry; only a flip
    // while shown touches the entry.
    void firstAppearanceLeavesTheLoginItemAlone_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("entryBefore");
        // In both rows the preference and the entry disagree, so a view that brought them into
        // line on appearing would change the entry and fail.
        QTest::newRow("on, entry removed outside") << true << false;
        QTest::newRow("off, entry present") << false << true;
    }

    void firstAppearanceLeavesTheLoginItemAlone()
    {
        QFETCH(bool, stored);
        QFETCH(bool, entryBefore);
        TemporaryStore store;
        store.store().setBool(u"launchAtLogin"_s, stored);
        if (entryBefore) {
            // init() has removed the folder, so it must be made before the entry can be created.
            QVERIFY(QDir().mkpath(autostartDir()));
            QFile entry(autostartEntry());
            QVERIFY(entry.open(QIODevice::WriteOnly));
        }
        FakeIdentityClient identity;
        SettingsView view;
        view.show();
        // Lets pending show events run, so that anything done on first appearance has happened
        // before the checks.
        QApplication::processEvents();
        QCOMPARE(view.launchAtLoginToggle()->isChecked(), stored);
        QCOMPARE(QFile::exists(autostartEntry()), entryBefore);

        // Changed while hidden: the toggle follows, the entry stays.
        view.hide();
        store.store().setBool(u"launchAtLogin"_s, !stored);
        QCOMPARE(view.launchAtLoginToggle()->isChecked(), !stored);
        QCOMPARE(QFile::exists(autostartEntry()), entryBefore);
    }

    void aFailedRegistrationIsLoggedAndTheToggleStaysOn()
    {
        TemporaryStore store;
        storeRecord(store.store(), u"Studio"_s, QDateTime::currentDateTimeUtc());
        // A file where the autostart folder belongs: no folder, whoever runs the test.
        QFile blocker(autostartDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FakeIdentityClient identity;
        SettingsView view;
        view.show();

        {
            // Captures around the click alone, so the comparison demands exactly one line from it.
            OutputCapture output;
            view.launchAtLoginToggle()->click();
            QCOMPARE(output.lines(),
                QStringList {
                    u"Failed to set login item: Could not create the folder "_s + autostartDir() });
        }
        QVERIFY(view.launchAtLoginToggle()->isChecked());
        QVERIFY(store.store().boolForKey(u"launchAtLogin"_s));
        QCOMPARE(view.localDataView()->statusValue()->text(), u"On"_s);

        // The next flip unregisters: an entry made meanwhile goes.
        QVERIFY(QFile::remove(autostartDir()));
        QVERIFY(QDir().mkpath(autostartDir()));
        // The temporary QFile closes at the end of the statement and leaves an empty entry for the
        // next flip to delete.
        QVERIFY(QFile(autostartEntry()).open(QIODevice::WriteOnly));
        view.launchAtLoginToggle()->click();
        QVERIFY(!QFile::exists(autostartEntry()));
        QCOMPARE(view.localDataView()->statusValue()->text(), u"Off"_s);
    }

    void aLongListScrollsInsteadOfOutgrowingTheScreen_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("a week") << 7 << false;
        QTest::newRow("ten years") << 3650 << true;
    }

    void aLongListScrollsInsteadOfOutgrowingTheScreen()
    {
        QFETCH(int, records);
        QFETCH(bool, scrolls);
        TemporaryStore store;
        // Whole-day steps from noon give each record its own date and key. The 3650 row runs from
        // 2015-01-01 to 2024-12-28, and the size check below would fall short if two keys met.
        const QDateTime first = QDateTime(QDate(2015, 1, 1), QTime(12, 0), Qt::UTC);
        for (int day = 0; day < records; ++day)
            storeRecord(store.store(), u"Studio"_s, first.addDays(day));
        FakeIdentityClient identity;
        SettingsView view;
        view.show();
        QApplication::processEvents();

        QCOMPARE(view.localDataScroller()->scrolls(), scrolls);
        const int available = view.screen()->availableGeometry().height();
        QVERIFY2(view.height() <= available,
            qPrintable(QString::number(view.height()) + u" > "_s + QString::number(available)));
        QCOMPARE(view.localDataView()->typingRecords().size(), records);
        // A list that fits gets exactly the height it asks for, with neither blank space nor a
        // cut-off row.
        if (!scrolls)
            QCOMPARE(view.localDataScroller()->height(), view.localDataView()->sizeHint().height());
    }
};

QTEST_MAIN(TestSettingsView)
#include "test_settings_view.moc"
