// SPDX-License-Identifier: GPL-3.0-or-later
// Update notices through a notification server on a private session bus.
#include "platform/linux/DesktopNotifier.h"
#include "support/FakeNotificationServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Follows an update notice from DesktopNotifier to a fake notification server and back to the
// browser. The notifier announces a version with a page address, the server receives the notice,
// and invoking its "download" action must open that page. UrlRecorder takes the browser's place as
// the handler for https and keeps the addresses it is given. The second test replaces the server
// while the notifier lives on.
class UrlRecorder final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class TestDesktopNotifier final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void downloadActionOpensThePage()
    {
        FakeNotificationServer server;
        UrlRecorder browser;
        // Qt calls the handler by the name given here, so the recorder needs a slot called "open"
        // that takes a QUrl.
        QDesktopServices::setUrlHandler(u"https"_s, &browser, "open");
        // Declared after the recorder, so it unregisters the handler before the recorder is
        // destroyed, also when a failed check returns early.
        const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"https"_s); });

        QTRY_VERIFY(DesktopNotifier::isAvailable());
        DesktopNotifier notifier;
        notifier.announce(u"2.0"_s, QUrl(u"https://example.com/tallyra/2.0"_s));
        QTRY_COMPARE(server.notices.size(), 1);
        QVERIFY(server.notices.first().summary.contains(u"2.0"_s));
        QVERIFY(server.notices.first().actions.contains(u"download"_s));

        // A signal from anyone but the server's owner is not the server's.
        auto stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"stranger"_s);
        server.invoke(101, u"download"_s, stranger);
        QTest::qWait(200); // nothing is opened
        QVERIFY(browser.opened.isEmpty());
        QDBusConnection::disconnectFromBus(u"stranger"_s);

        server.invoke(101, u"download"_s, server.bus);
        QTRY_COMPARE(browser.opened, QList<QUrl> { QUrl(u"https://example.com/tallyra/2.0"_s) });
    }

    // The server goes and another takes its name: notices reach the new one,
    // and its actions are heard.
    void aRestartedServerGetsTheNotices()
    {
        UrlRecorder browser;
        QDesktopServices::setUrlHandler(u"https"_s, &browser, "open");
        const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"https"_s); });
        // Created before there is a server, so it has to cope with one that appears later.
        DesktopNotifier notifier;
        std::optional<FakeNotificationServer> server;
        server.emplace();
        QTRY_VERIFY(DesktopNotifier::isAvailable());
        DesktopNotifier::show(u"before"_s, u"the first server"_s);
        QTRY_COMPARE(server->notices.size(), 1);

        server.reset();
        // Without this wait the next check for availability could pass on the old server's
        // account, before the new one is known.
        QTRY_VERIFY(!DesktopNotifier::isAvailable());
        server.emplace();
        QTRY_VERIFY(DesktopNotifier::isAvailable());
        DesktopNotifier::show(u"after"_s, u"the second server"_s);
        notifier.announce(u"3.0"_s, QUrl(u"https://example.com/tallyra/3.0"_s));
        // The replacement starts with an empty list and receives the two later notices; "before"
        // is not sent again.
        QTRY_COMPARE(server->notices.size(), 2);
        QCOMPARE(server->notices.first().summary, u"after"_s);
        // The announcement was the second notice at this server, hence 102 where the first would
        // be 101.
        server->invoke(102, u"download"_s, server->bus);
        QTRY_COMPARE(browser.opened, QList<QUrl> { QUrl(u"https://example.com/tallyra/3.0"_s) });
    }
};

// Opening addresses through QDesktopServices belongs to Qt Gui, so this main creates a GUI
// application.
QTEST_MAIN(TestDesktopNotifier)
#include "test_desktop_notifier.moc"
