// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

struct _XDisplay;

// The least a RECORD client must do to count key-downs: a blocking poll on
// the data connection, processing replies until none are left, a count per
// KeyPress. The yardstick the capture benchmarks measure against; all of it
// runs on the thread that calls count().
class BareRecordClient final {
public:
    // On $DISPLAY; perKey, when given, runs after each key-down is counted.
    explicit BareRecordClient(std::function<void(long)> perKey = {});
    ~BareRecordClient();
    BareRecordClient(const BareRecordClient&) = delete;
    BareRecordClient& operator=(const BareRecordClient&) = delete;

    bool isRecording() const { return m_context != 0; }

    // Counts key-downs until keys have arrived or none came for quiet;
    // returns how many arrived. cpuSeconds() is this thread's CPU time spent.
    long count(long keys, std::chrono::milliseconds quiet);
    double cpuSeconds() const { return m_cpuSeconds; }
    // Times this thread was switched out during count(): its wakeups.
    long wakeups() const { return m_wakeups; }

private:
    _XDisplay* m_control = nullptr;
    _XDisplay* m_data = nullptr;
    unsigned long m_context = 0;
    long m_count = 0;
    std::function<void(long)> m_perKey;
    double m_cpuSeconds = 0;
    long m_wakeups = 0;
};
