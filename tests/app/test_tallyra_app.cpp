#include "app/AppDelegate.h"
#include "app/FirebaseBootstrapper.h"
#include "app/TallyraApp.h"
#include "platform/signin/SignInClient.h"
#include "support/FakeSignInClient.h"
#include "support/OutputCapture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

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
        FakeSignInClient client;

        QList<QUrl> list;
        for (const QString& url : urls)
            list << QUrl(url);
        AppDelegate delegate;
        delegate.openURLs(list);

        if (list.isEmpty())
            QVERIFY(client.handled.isEmpty());
        else
            QCOMPARE(client.handled, QList<QUrl> { list.first() });
    }

    void builtInSignInClientRecognisesNothing()
    {
        QVERIFY(
            !SignInClient::shared().handle(QUrl(u"app.tallyra.tallyra:/oauth2redirect?code=1"_s)));
    }
};

QTEST_MAIN(TestTallyraApp)
#include "test_tallyra_app.moc"
