// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of counting one key-down with its save into the user-defaults store,
// with the store holding 1 record and ten years of daily records. Prints the
// median of each and their ratio: counting must not slow down as days pile up.
#include "StoreSizeRatio.h"
#include "base/Clock.h"
#include "platform/input/KeyEventMonitor.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/ReplacedDefault.h"
#include "typing/KeyboardMonitor.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Key-downs are fed by calling recordKeystroke directly.
class SilentKeyEventMonitor final : public KeyEventMonitor {
    bool startDelivering() override { return true; }
    void stopDelivering() override { }
};

void recordKeystroke(benchmark::State& state, int storedRecords)
{
    QTemporaryDir dir;
    SqliteUserDefaults store(dir.filePath(u"defaults.sqlite3"_s));
    const ReplacedDefault<UserDefaults> storeInstalled(UserDefaults::processDefault(), store);
    SilentKeyEventMonitor keys;
    const ReplacedDefault<KeyEventMonitor> keysInstalled(KeyEventMonitor::processDefault(), keys);

    // Earlier days, then today's record, which the monitor loads and counts into.
    const QDateTime now = Clock::current().now();
    const DeviceInfo device = DeviceInfo::current();
    for (int day = storedRecords - 1; day >= 0; --day) {
        const TypingRecord record(u"0C8F2D4E-6A1B-4C3D-9E5F-7A8B9C0D1E2F"_s, device.id,
            now.addDays(-day), 24 * 37, QList<qint64>(24, 37), device);
        store.setData(KeyboardMonitor::storageKey(record), *record.toJson());
    }
    {
        KeyboardMonitor monitor(nullptr);
        if (monitor.currentRecord().dailyCount() == 0)
            state.SkipWithError("today's record was not loaded");
        for (auto _ : state)
            monitor.recordKeystroke();
        // With no event loop to retry, a save kept in memory keeps every
        // later write there too.
        if (store.setBool(u"probe"_s, true) != UserDefaults::WriteResult::stored)
            state.SkipWithError("a write failed");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    return runAtStoreSizes(argc, argv, "recordKeystroke", recordKeystroke);
}
