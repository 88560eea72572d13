// Update notices through a notification server on a private session bus.
#include "platform/updater/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Tests DesktopNotifier against a small notification server defined here, with its own connection
// to the session bus. Notify stores a notice and returns an id, invoke sends the signal a server
// emits when the user picks an action, and UrlRecorder keeps what would have opened in the
// browser. The test announces a version, then invokes its action from a stranger's connection and
// from the server's own.
const auto service = u"org.freedesktop.Notifications"_s;
const auto path = u"/org/freedesktop/Notifications"_s;

// Just enough of a notification server: keeps what it was asked to show.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        QString summary;
        QStringList actions;
    };
    QList<Notice> notices;
    // A named connection apart from the shared session one, so the server has a unique name of its
    // own to be told by.
    QDBusConnection bus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"notifications"_s);

    FakeNotificationServer()
    {
        // Exports just the members marked Q_SCRIPTABLE. The object is registered before the name,
        // so a client that sees the name finds the object in place.
        bus.registerObject(path, this, QDBusConnection::ExportScriptableContents);
        bus.registerService(service);
    }
    ~FakeNotificationServer() override { QDBusConnection::disconnectFromBus(u"notifications"_s); }

    // The sending connection is a parameter, which lets a test emit the same signal as the name's
    // owner or as someone else.
    void invoke(uint id, const QString& action, QDBusConnection from)
    {
        auto signal = QDBusMessage::createSignal(path, service, u"ActionInvoked"_s);
        signal << id << action;
        from.send(signal);
    }

public Q_SLOTS:
    // Qt matches incoming calls by argument types, so unused parameters must stay, in this order.
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString& summary,
        const QString&, const QStringList& actions, const QVariantMap&, int)
    {
        notices.append({ summary, actions });
        // Counted after the append, so the first notice gets 101 and the second 102.
        return uint(notices.size()) + 100;
    }
};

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
        QDesktopServices::setUrlHandler(u"https"_s, &browser, "open");
        // Runs before the recorder above it is destroyed, so Qt is not left with a handler that is
        // gone.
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
        // Gives the stranger's signal time to arrive, since an immediate check would pass
        // regardless.
        QTest::qWait(200);
        QVERIFY(browser.opened.isEmpty());
        QDBusConnection::disconnectFromBus(u"stranger"_s);

        server.invoke(101, u"download"_s, server.bus);
        QTRY_COMPARE(browser.opened, QList<QUrl> { QUrl(u"https://example.com/tallyra/2.0"_s) });
    }
};

QTEST_MAIN(TestDesktopNotifier)
#include "test_desktop_notifier.moc"
