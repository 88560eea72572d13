// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ProcessDefault.h"
#include "support/ReplacedDefault.h"

#include <QObject>
#include <QtTest>

#include <memory>

namespace {

// Checks that ProcessDefault hands out a built-in instance until another one replaces it, and goes
// back to it on reset. The built-ins come from functions passed by pointer, and the replacements
// are owned by the tests. Both a plain struct and a QObject are tried, since a destroyed QObject
// must drop out by itself.
struct Service {
    int id = 0;
};

Service& builtInService()
{
    // A function-local static keeps one address for the whole run, which the comparison by address
    // after reset() relies on.
    static Service service { 1 };
    return service;
}

QObject& builtInObject()
{
    static QObject object;
    return object;
}

} // namespace

class TestProcessDefault final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacementWinsUntilReset()
    {
        ProcessDefault<Service> slot(&builtInService);
        QCOMPARE(slot.instance().id, 1);
        Service replacement { 2 };
        slot.replace(&replacement);
        QCOMPARE(slot.instance().id, 2);
        slot.reset();
        QCOMPARE(&slot.instance(), &builtInService());
    }

    void nestedGuardsRestoreInReverse()
    {
        ProcessDefault<Service> slot(&builtInService);
        Service outer { 2 };
        Service inner { 3 };
        {
            const ReplacedDefault outerGuard(slot, outer);
            {
                // The inner guard must bring back what it found, the outer 2, and not the built-in
                // 1.
                const ReplacedDefault innerGuard(slot, inner);
                QCOMPARE(slot.instance().id, 3);
            }
            QCOMPARE(slot.instance().id, 2);
        }
        QCOMPARE(slot.instance().id, 1);
    }

    void destroyedObjectFallsBackToBuiltIn()
    {
        ProcessDefault<QObject> slot(&builtInObject);
        auto replacement = std::make_unique<QObject>();
        slot.replace(replacement.get());
        QCOMPARE(&slot.instance(), replacement.get());
        // Nobody calls reset() on the slot here; the deletion alone must make it fall back and not
        // leave a dangling pointer.
        replacement.reset();
        QCOMPARE(&slot.instance(), &builtInObject());
    }
};

QTEST_GUILESS_MAIN(TestProcessDefault)
#include "test_process_default.moc"
