// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeApplication.h"

// Leaves out windows destroyed since the test listed them, as their QPointer is null by then.
QList<QObject*> FakeApplication::windows() const
{
    QList<QObject*> windows;
    for (const QPointer<QObject>& window : windowList) {
        if (window)
            windows << window.data();
    }
    return windows;
}
