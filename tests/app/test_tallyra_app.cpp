// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/FirebaseBootstrapper.h"
#include "app/MenuBarExtra.h"
#include "app/SettingsScene.h"
#include "app/TallyraApp.h"
#include "cloud/signin/SignInClient.h"
#include "support/FakeSignInClient.h"
#include "support/OutputCapture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QtTest>

using namespace Qt::StringLiterals;

// Tests the app's parts inside one process, without starting the real program. The first test
// needs Firebase still unconfigured and leaves it configured for the rest of the run, so it has to
// stay ahead of the other test that builds a TallyraApp; Qt Test runs slots in declaration order.
// The others follow a URL from AppDelegate to the sign-in client, and a menu action to the
// settings window. Windows belong to the scene, so tests read them back through it.
class TestTallyraApp final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constructingTwiceConfiguresOnceButMakesTwoUpdaters()
    {
        QVERIFY(!FirebaseBootstrapper::isConfigured());
        std::unique_ptr<TallyraApp> first;
        std::unique_ptr<TallyraApp> second;
        QStringList lines;
        {
            // The capture spans both constructions, so a second initialization would add a second
            // line and fail the comparison below.
            OutputCapture output;
            first = std::make_unique<TallyraApp>();
            second = std::make_unique<TallyraApp>();
            lines = output.lines();
        }
        QCOMPARE(lines, QStringList { u"Firebase initialized in FirebaseBootstrapper"_s });
        QVERIFY(FirebaseBootstrapper::isConfigured());
        QVERIFY(first->updaterController());
        QVERIFY(second->updaterController());
        QVERIFY(first->updaterController() != second->updaterController());
        QVERIFY(first->appDelegate() && second->appDelegate());
    }

    void openURLsHandsOnOnlyTheFirst_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("none") << QStringList();
        QTest::newRow("one") << QStringList {
            u"app.tallyra.tallyra:/oauth2redirect?code=a&state=s"_s
        };
        QTest::newRow("three") << QStringList { u"app.tallyra.tallyra:/oauth2redirect?code=1"_s,
            u"https://example.com/second"_s, u"app.tallyra.tallyra:/third"_s };
    }

    void openURLsHandsOnOnlyTheFirst()
    {
        QFETCH(QStringList, urls);
        // The delegate is never handed this client, so the fake has to exist before openURLs runs.
        FakeSignInClient client;

        QList<QUrl> list;
        for (const QString& url : urls)
            list << QUrl(url);
        AppDelegate delegate;
        delegate.openURLs(list);

        // In the row "three" the client must have seen just the URL with code=1; a list holding
        // the other two as well would not compare equal.
        if (list.isEmpty())
            QVERIFY(client.handled.isEmpty());
        else
            QCOMPARE(client.handled, QList<QUrl> { list.first() });
    }

    // Each window the scene makes hosts a new content view, which goes with it.
    void settingsSceneHostsItsContentView()
    {
        SettingsScene scene;
        scene.open();
        QCOMPARE(scene.window()->windowTitle(), u"Settings"_s);
        QVERIFY(!scene.content()); // no content view: an empty window
        scene.window()->close();
        // The window may go only once the event loop has run after close(), so this polls instead
        // of checking at once.
        QTRY_VERIFY(!scene.window());

        int made = 0;
        scene.setContentFactory([&made] {
            ++made;
            return new QLabel(u"content"_s);
        });
        scene.open();
        scene.open(); // brought forward, not made again
        QCOMPARE(made, 1);
        // QPointer turns null when the widget is destroyed, which lets the check after close()
        // detect the deletion without touching a dangling pointer.
        QPointer<QWidget> content = scene.content();
        QVERIFY(content);
        QCOMPARE(content->window(), scene.window());
        scene.window()->close();
        QTRY_VERIFY(!content);
        scene.open();
        QCOMPARE(made, 2);
    }

    // The menu's content reaches the settings scene built before it.
    void menuSettingsOpensTheScene()
    {
        TallyraApp tallyra;
        tallyra.buildScenes();
        QAction* settings = nullptr;
        for (QAction* action : tallyra.menuBarExtra()->menu()->actions()) {
            if (action->text() == u"Settings"_s)
                settings = action;
        }
        QVERIFY(settings);
        // With no window beforehand, the one found after trigger() must come from the action.
        QVERIFY(!tallyra.settingsScene()->window());
        settings->trigger();
        QVERIFY(tallyra.settingsScene()->window());
        QVERIFY(tallyra.settingsScene()->window()->isVisible());
    }

    void builtInSignInClientRecognisesNothing()
    {
        QVERIFY(
            !SignInClient::current().handle(QUrl(u"app.tallyra.tallyra:/oauth2redirect?code=1"_s)));
    }
};

QTEST_MAIN(TestTallyraApp)
#include "test_tallyra_app.moc"
