// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// User plus system CPU time another process has used so far, from
// /proc/<pid>/stat; -1 when it cannot be read.
double processCpuSeconds(qint64 pid);
// Voluntary context switches of every thread of another process so far, from
// /proc/<pid>/task/*/status: the times it went to sleep waiting, so its
// wakeups; -1 when it cannot be read.
long processVoluntarySwitches(qint64 pid);
// Time every thread of another process has run on a CPU so far, in
// nanoseconds, from /proc/<pid>/task/*/schedstat (finer than the clock ticks
// of /proc/<pid>/stat); -1 when it cannot be read.
double processRunNanoseconds(qint64 pid);
