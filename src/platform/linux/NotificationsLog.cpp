// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/NotificationsLog.h"

// Defines the logging category that filter rules address as "tallyra.notifications".
Q_LOGGING_CATEGORY(lcNotifications, "tallyra.notifications")
