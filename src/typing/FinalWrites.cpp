// SPDX-License-Identifier: GPL-3.0-or-later
#include "typing/FinalWrites.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace FinalWrites {
namespace {

// Main thread only, like every monitor.
int count = 0;
// The loop of the waitForAll() call in progress, else null; it lives on that call's stack, so it
// is cleared before the return.
QEventLoop* waiting = nullptr;

} // namespace

Guard::Guard()
{
    ++count;
}

Guard::~Guard()
{
    // Only the guard that brings the count to zero ends the wait.
    if (--count == 0 && waiting)
        waiting->quit();
}

int inFlight()
{
    return count;
}

bool waitForAll(std::chrono::milliseconds timeout)
{
    if (count == 0)
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeout, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    waiting = &loop;
    loop.exec();
    waiting = nullptr;
    // The timeout quits the loop too, so the count decides.
    return count == 0;
}

} // namespace FinalWrites
