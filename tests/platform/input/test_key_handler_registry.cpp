// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/KeyHandlerRegistry.h"

#include <QtTest>

#include <optional>

// Checks that a registry calls each handler once per key-down and keeps its list right when
// handlers change it. The tests drive it by hand: add() hands out a token, dispatch(n) plays n
// key-downs, and remove() takes the token back. The handlers only record their calls in locals,
// which the checks read after each dispatch.
class TestKeyHandlerRegistry final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyHandlerOncePerKeyDown()
    {
        KeyHandlerRegistry registry;
        int first = 0;
        int second = 0;
        const auto firstToken = registry.add([&] { ++first; });
        registry.add([&] { ++second; });
        registry.dispatch(3);
        QCOMPARE(first, 3);
        QCOMPARE(second, 3);

        QVERIFY(registry.remove(firstToken));
        QVERIFY(!registry.remove(firstToken));
        QCOMPARE(registry.size(), 1);
        registry.dispatch(1);
        QCOMPARE(first, 3);
        QCOMPARE(second, 4);
    }

    // A handler that removes itself, removes a later one and adds another
    // while the key-down is being dispatched.
    void handlersChangeTheListWhileTheyRun()
    {
        KeyHandlerRegistry registry;
        QStringList calls;
        // Optionals, because the lambda captures both before add() has returned their tokens; they
        // are set by the time dispatch() runs it.
        std::optional<KeyEventMonitor::Token> self;
        std::optional<KeyEventMonitor::Token> later;
        self = registry.add([&] {
            calls << QStringLiteral("self");
            registry.remove(*self);
            registry.remove(*later);
            registry.add([&] { calls << QStringLiteral("added"); });
        });
        later = registry.add([&] { calls << QStringLiteral("later"); });

        // Key-down one runs "self" alone: "later" is gone before its turn and "added" waits.
        // Key-down two runs "added" once.
        registry.dispatch(2);
        QCOMPARE(calls, (QStringList { QStringLiteral("self"), QStringLiteral("added") }));
        QCOMPARE(registry.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestKeyHandlerRegistry)
#include "test_key_handler_registry.moc"
