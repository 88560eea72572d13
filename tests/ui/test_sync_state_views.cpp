// SPDX-License-Identifier: GPL-3.0-or-later
// Where the cloud copy stands, as the menu's disabled line under the account
// and the settings window's account card tell it, in each state.
#include "cloud/AuthManager.h"
#include "cloud/backend/BackendConfiguration.h"
#include "cloud/firestore/DocumentStore.h"
#include "support/FakeHttpServer.h"
#include "support/FakeIdentityClient.h"
#include "support/FirestoreEmulator.h"
#include "support/MonitorStandIns.h"
#include "support/RecordingApplication.h"
#include "support/ReplacedDefault.h"
#include "typing/SyncState.h"
#include "ui/MenuContentView.h"
#include "ui/SettingsView.h"
#include "ui/SyncStateText.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Publishes one sync state after another and checks that the menu and the account card show the
// same line for it. Each data row pairs a state built by state() with its expected text. The test
// signs in, lets the views' own sync start against a server that hangs, and then publishes the
// row's state on the shared board, which both views follow. Waiting for that first sync matters,
// since its own message could otherwise replace the published one.
const AuthUser ada { u"uid-1"_s, u"Ada"_s, u"ada@example.com"_s };

QDateTime utcAt(int hour, int minute)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute), QTimeZone::utc());
}

// Sets lastSynced to 14:05 in every phase but nextAttempt, 14:10, only when waiting, so a line
// that shows a time in the wrong phase is caught.
SyncState state(SyncState::Phase phase, SyncState::Failure failure = SyncState::Failure::none)
{
    SyncState made;
    made.phase = phase;
    made.failure = failure;
    made.lastSynced = utcAt(14, 5);
    if (phase == SyncState::Phase::waiting)
        made.nextAttempt = utcAt(14, 10);
    return made;
}

// The disabled lines of the menu, in order.
QStringList disabledLines(const QMenu& menu)
{
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        // Separators and submenus are left out whatever their state, so only plain disabled
        // entries count.
        if (!action->isSeparator() && !action->menu() && !action->isEnabled())
            lines << action->text();
    }
    return lines;
}

} // namespace

class TestSyncStateViews final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachStateInTheMenuAndTheCard_data()
    {
        QTest::addColumn<SyncState>("published");
        QTest::addColumn<QString>("line");
        QTest::newRow("signed out") << state(SyncState::Phase::signedOut) << QString();
        QTest::newRow("syncing") << state(SyncState::Phase::syncing) << u"Syncing…"_s;
        QTest::newRow("synced") << state(SyncState::Phase::synced) << u"Synced at 14:05"_s;
        QTest::newRow("no connection")
            << state(SyncState::Phase::waiting, SyncState::Failure::noConnection)
            << u"Not synced: no connection, trying again at 14:10"_s;
        // This state has a next attempt at 14:10 as well, yet its line must not mention it.
        QTest::newRow("refused credentials") << state(SyncState::Phase::waiting,
            SyncState::Failure::signInAgain) << u"Not synced: sign in again"_s;
        QTest::newRow("another error")
            << state(SyncState::Phase::waiting, SyncState::Failure::refused)
            << u"Not synced: the service refused it, trying again at 14:10"_s;
    }

    void eachStateInTheMenuAndTheCard()
    {
        QFETCH(SyncState, published);
        QFETCH(QString, line);
        // Fixes the time format: British English writes 14:05, where another default locale might
        // write 2:05 PM.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        MonitorStandIns world(utcAt(14, 20), u"Studio"_s);
        // The same zone as utcAt(), so the hours in the table can be expected unshifted.
        world.useZone(QTimeZone::utc());
        // The views' own sync stays on its way to a server that never answers.
        FakeHttpServer server;
        server.hang();
        const auto store = FirestoreEmulator::storeAt(server.hostAndPort(), u"demo-state"_s);
        const ReplacedDefault<DocumentStore> restore(DocumentStore::processDefault(), *store);
        BackendConfiguration::configure(BackendOptions { u"demo-state"_s, u"k"_s, u"i"_s, {} });
        RecordingApplication application;
        FakeIdentityClient identity(ada);
        QMenu menu;
        MenuContentView content(&menu, {});
        SettingsView settings;
        QTRY_COMPARE(content.authManager()->isLoggedIn(), true);
        // Seeing this line proves the views' own sync has already reported, so it cannot overwrite
        // the state published next.
        QTRY_COMPARE(disabledLines(menu), QStringList { u"Syncing…"_s });

        SyncStateBoard::current().publish(published);
        QCOMPARE(SyncStateText::line(published), line);
        // With no text the entry must be absent from the list; a disabled entry with an empty text
        // would fail.
        QCOMPARE(disabledLines(menu), line.isEmpty() ? QStringList() : QStringList { line });
        QCOMPARE(settings.syncStateLabel()->text(), line);
        // The settings window is never shown here, so isVisible() would be false in every row;
        // isHidden() tells whether the label itself was hidden.
        QCOMPARE(settings.syncStateLabel()->isHidden(), line.isEmpty());
    }
};

QTEST_MAIN(TestSyncStateViews)
#include "test_sync_state_views.moc"
