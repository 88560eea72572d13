// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PaintThreads.h"

#include <QThreadPool>

namespace PaintThreads {

void endSoonAfterPainting()
{
    // Pool threads read it each time they run out of work, so it holds for
    // those already started too.
    QThreadPool::globalInstance()->setExpiryTimeout(int(idleLifetime.count()));
}

} // namespace PaintThreads
