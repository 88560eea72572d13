// SPDX-License-Identifier: GPL-3.0-or-later
#include "BareRecordClient.h"

#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <time.h>

namespace {

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

BareRecordClient::BareRecordClient()
    : m_control(XOpenDisplay(nullptr))
    , m_data(XOpenDisplay(nullptr))
{
    if (!m_control || !m_data)
        return;
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    XRecordClientSpec clients = XRecordAllClients;
    m_context = XRecordCreateContext(m_control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(m_control, False);
    if (m_context == 0)
        return;
    XRecordEnableContextAsync(
        m_data, m_context,
        [](XPointer closure, XRecordInterceptData* recorded) {
            if (recorded->category == XRecordFromServer && (recorded->data[0] & 0x7f) == KeyPress)
                ++*reinterpret_cast<long*>(closure);
            XRecordFreeData(recorded);
        },
        reinterpret_cast<XPointer>(&m_count));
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
    while (m_count < keys) {
        pollfd fd { ConnectionNumber(m_data), POLLIN, 0 };
        if (poll(&fd, 1, int(quiet.count())) <= 0)
            break;
        long before = 0;
        do {
            before = m_count;
            XRecordProcessReplies(m_data);
        } while (m_count != before);
    }
    m_cpuSeconds = threadCpuSeconds() - start;
    return m_count;
}
