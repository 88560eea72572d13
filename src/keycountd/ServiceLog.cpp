// SPDX-License-Identifier: GPL-3.0-or-later
#include "keycountd/ServiceLog.h"

// Defines the log category, with messages from info level up enabled by default.
Q_LOGGING_CATEGORY(lcKeyCount, "keycountd", QtInfoMsg)
