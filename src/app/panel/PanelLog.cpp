// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelLog.h"

// Defines the logging category that the panel code's warnings go through.
Q_LOGGING_CATEGORY(lcPanel, "tallyra.panel")
