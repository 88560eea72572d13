// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/InputLog.h"

// Defines the logging category that the input code reports under.
Q_LOGGING_CATEGORY(lcInput, "tallyra.input")
