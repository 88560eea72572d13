// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// User plus system CPU time another process has used so far, from
// /proc/<pid>/stat; -1 when it cannot be read.
double processCpuSeconds(qint64 pid);
