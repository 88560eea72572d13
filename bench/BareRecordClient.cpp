// SPDX-License-Identifier: GPL-3.0-or-later
#include "BareRecordClient.h"

#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>

namespace {

// Counts KeyPress events through two X connections: m_control creates and ends the RECORD context,
// while m_data carries the recorded events. The constructor enables the context with a callback
// that raises m_count; count() polls m_data, and processing its replies runs that callback on the
// same thread. CPU time and switches are differences between two readings of the calling thread's
// own totals.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long threadSwitches()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

} // namespace

BareRecordClient::BareRecordClient(std::function<void(long)> perKey)
    : m_control(XOpenDisplay(nullptr))
    , m_data(XOpenDisplay(nullptr))
    , m_perKey(std::move(perKey))
{
    if (!m_control || !m_data)
        return;
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    XRecordClientSpec clients = XRecordAllClients;
    m_context = XRecordCreateContext(m_control, 0, &clients, 1, &range, 1);
    XFree(range);
    // Requests on separate connections have no order between them, so the server must have handled
    // the creation before m_data names the context.
    XSync(m_control, False);
    if (m_context == 0)
        return;
    XRecordEnableContextAsync(
        m_data, m_context,
        [](XPointer closure, XRecordInterceptData* recorded) {
            auto* client = reinterpret_cast<BareRecordClient*>(closure);
            // The top bit of an event's type marks one sent by a client, so the mask lets such a
            // KeyPress count too.
            if (recorded->category == XRecordFromServer && (recorded->data[0] & 0x7f) == KeyPress) {
                ++client->m_count;
                if (client->m_perKey)
                    client->m_perKey(client->m_count);
            }
            XRecordFreeData(recorded);
        },
        reinterpret_cast<XPointer>(this));
    // poll() in count() sends nothing, so an enable request left in the output buffer would bring
    // no events to wait for.
    XFlush(m_data);
}

BareRecordClient::~BareRecordClient()
{
    if (m_context != 0) {
        XRecordDisableContext(m_control, m_context);
        XRecordFreeContext(m_control, m_context);
        XSync(m_control, False);
    }
    if (m_data)
        XCloseDisplay(m_data);
    if (m_control)
        XCloseDisplay(m_control);
}

long BareRecordClient::count(long keys, std::chrono::milliseconds quiet)
{
    m_count = 0;
    const double start = threadCpuSeconds();
    const long switches = threadSwitches();
    while (m_count < keys) {
        pollfd fd { ConnectionNumber(m_data), POLLIN, 0 };
        // The timeout starts anew at each pass, so quiet limits the gap between arrivals, not the
        // whole count.
        if (poll(&fd, 1, int(quiet.count())) <= 0)
            break;
        long before = 0;
        do {
            before = m_count;
            XRecordProcessReplies(m_data);
        } while (m_count != before);
    }
    m_cpuSeconds = threadCpuSeconds() - start;
    // The last poll, which timed out, is no key-down's.
    m_wakeups = threadSwitches() - switches - (m_count < keys ? 1 : 0);
    return m_count;
}
