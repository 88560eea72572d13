// SPDX-License-Identifier: GPL-3.0-or-later
// The real key capture and the real store: keys typed on a private X display
// with xdotool end up in today's record, which the command line reads back.
#include "support/DefaultsRead.h"
#include "support/Xdotool.h"
#include "typing/KeyboardMonitor.h"

#include <QtTest>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// The record as the command line reads it from the standard store.
std::optional<TypingRecord> readBack(const QString& key)
{
    const std::optional<QByteArray> json = defaultsRead(key);
    return json ? TypingRecord::fromJson(*json) : std::nullopt;
}

qint64 hourSum(const TypingRecord& record)
{
    return std::accumulate(record.hourlyCounts().cbegin(), record.hourlyCounts().cend(), qint64(0));
}

} // namespace

class TestTypingEndToEnd final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedKeysAreCountedStoredAndFoundAgain()
    {
        auto monitor = std::make_unique<KeyboardMonitor>(nullptr);
        QVERIFY(monitor->isMonitoring());
        const QString key = KeyboardMonitor::storageKey(monitor->currentRecord());

        // 5 letters, Ctrl+C once, modifiers alone never, and a final z that
        // marks the end of the burst.
        xdotool(
            u"xdotool type --delay 20 hello; xdotool key ctrl+c;"
            u" xdotool key Shift_L Control_L Alt_L Super_L Caps_Lock Caps_Lock; xdotool key z"_s);
        QTRY_COMPARE(monitor->currentRecord().dailyCount(), qint64(7));
        QTest::qWait(200); // no late key-down
        QCOMPARE(monitor->currentRecord().dailyCount(), qint64(7));

        auto stored = readBack(key);
        QVERIFY(stored);
        QCOMPARE(*stored, monitor->currentRecord());
        QCOMPARE(hourSum(*stored), qint64(7));

        // A key held for 2 s repeats (660 ms delay, 25/s): about 35 key-downs.
        xdotool(u"xdotool keydown a; sleep 2; xdotool keyup a; xdotool key z"_s);
        QTRY_VERIFY(monitor->currentRecord().dailyCount() >= 7 + 2);
        QTest::qWait(500); // the rest of the repeats and the z, whose number is what is checked
        const qint64 held = monitor->currentRecord().dailyCount() - 7 - 1;
        QVERIFY2(held >= 30 && held <= 44, qPrintable(QString::number(held)));

        stored = readBack(key);
        QVERIFY(stored);
        QCOMPARE(stored->dailyCount(), 7 + held + 1);
        QCOMPARE(hourSum(*stored), stored->dailyCount());

        // A new monitor, as at the next start, finds the record and counts on.
        const TypingRecord before = monitor->currentRecord();
        monitor.reset();
        xdotool(u"xdotool key x"_s); // nobody is counting
        monitor = std::make_unique<KeyboardMonitor>(nullptr);
        QCOMPARE(monitor->currentRecord(), before);
        xdotool(u"xdotool key y"_s);
        QTRY_COMPARE(monitor->currentRecord().dailyCount(), before.dailyCount() + 1);
        stored = readBack(key);
        QVERIFY(stored);
        QCOMPARE(stored->id(), before.id());
        QCOMPARE(stored->dailyCount(), before.dailyCount() + 1);
    }
};

QTEST_MAIN(TestTypingEndToEnd)
#include "test_typing_end_to_end.moc"
