// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/KeyEventMonitor.h"

#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A backend whose key-downs the test delivers, counting its starts and stops.
class HandMonitor final : public KeyEventMonitor {
public:
    void press(quint64 keyDowns) { deliver(keyDowns); }
    bool refusing = false;
    int starts = 0;
    int stops = 0;

private:
    bool startDelivering() override
    {
        ++starts;
        return !refusing;
    }
    void stopDelivering() override { ++stops; }
};

} // namespace

class TestKeyEventMonitor final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyHandlerOncePerKeyDown()
    {
        HandMonitor monitor;
        int first = 0;
        int second = 0;
        const auto firstToken = monitor.install([&] { ++first; });
        QVERIFY(firstToken);
        QVERIFY(monitor.install([&] { ++second; }));
        monitor.press(3);
        QCOMPARE(first, 3);
        QCOMPARE(second, 3);

        monitor.remove(*firstToken);
        monitor.remove(*firstToken); // unknown by now: ignored
        QCOMPARE(monitor.handlerCount(), 1);
        QCOMPARE(monitor.stops, 0);
        monitor.press(1);
        QCOMPARE(first, 3);
        QCOMPARE(second, 4);
    }

    // A handler that removes itself, removes a later one and adds another
    // while the key-down is being delivered.
    void handlersChangeTheListWhileTheyRun()
    {
        HandMonitor monitor;
        QStringList calls;
        std::optional<KeyEventMonitor::Token> self;
        std::optional<KeyEventMonitor::Token> later;
        self = monitor.install([&] {
            calls << u"self"_s;
            monitor.remove(*self);
            monitor.remove(*later);
            monitor.install([&] { calls << u"added"_s; });
        });
        later = monitor.install([&] { calls << u"later"_s; });

        monitor.press(2);
        QCOMPARE(calls, (QStringList { u"self"_s, u"added"_s }));
        QCOMPARE(monitor.handlerCount(), 1);
    }

    // The backend is asked at every install and told when the last handler goes;
    // a refused install leaves nothing behind.
    void theBackendDeliversWhileAHandlerIsInstalled()
    {
        HandMonitor monitor;
        monitor.refusing = true;
        QVERIFY(!monitor.install([] {}));
        QCOMPARE(monitor.handlerCount(), 0);
        monitor.refusing = false;
        const auto first = monitor.install([] {});
        const auto second = monitor.install([] {});
        QCOMPARE(monitor.starts, 3);
        monitor.remove(*first);
        QCOMPARE(monitor.stops, 0);
        monitor.remove(*second);
        QCOMPARE(monitor.stops, 1);
    }
};

QTEST_GUILESS_MAIN(TestKeyEventMonitor)
#include "test_key_event_monitor.moc"
