// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/BusSignal.h"

#include <QDBusMessage>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Offers a slot that can be looked up by its signature. The body is empty because the test only
// binds and unbinds it and sends no signal.
class Receiver final : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void activeChanged(bool, const QDBusMessage&) { }
};

} // namespace

// A slot named by a string connects nothing when the name is wrong; the
// binding has to say so instead of staying silent.
class TestBusSignal final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bindingReportsASlotItCannotFind_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<bool>("bound");
        // Qt records a slot's signature without const and the reference sign, so this text matches
        // the slot in Receiver.
        QTest::newRow("existing slot")
            << QByteArray(SLOT(activeChanged(bool, QDBusMessage))) << true;
        QTest::newRow("misspelled slot")
            << QByteArray(SLOT(activeChange(bool, QDBusMessage))) << false;
        QTest::newRow("wrong arguments") << QByteArray(SLOT(activeChanged(QString))) << false;
    }

    void bindingReportsASlotItCannotFind()
    {
        QFETCH(QByteArray, slot);
        QFETCH(bool, bound);
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // The test needs a running session bus.
        QVERIFY(bus.isConnected());
        const BusSignal signal { u"org.freedesktop.ScreenSaver"_s, u"/ScreenSaver"_s,
            u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s };
        Receiver receiver;
        // mid(1) drops the digit that SLOT() puts in front of the signature, and escape() keeps
        // its parentheses from acting as a group.
        const QRegularExpression warning(
            u"^cannot bind org\\.freedesktop\\.ScreenSaver\\.ActiveChanged at /ScreenSaver to "_s
            + QRegularExpression::escape(QString::fromLatin1(slot.mid(1))) + u'$');
        // Each ignoreMessage() accounts for one warning, and one that never comes fails the test.
        // A slot that is not found warns twice, on connect and on disconnect; a bound one expects
        // no warning.
        for (int call = 0; call < (bound ? 0 : 2); ++call)
            QTest::ignoreMessage(QtWarningMsg, warning);
        QCOMPARE(signal.connect(bus, &receiver, slot.constData()), bound);
        QCOMPARE(signal.disconnect(bus, &receiver, slot.constData()), bound);
    }
};

QTEST_GUILESS_MAIN(TestBusSignal)
#include "test_bus_signal.moc"
