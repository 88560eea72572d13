// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// Declares the log category that the keycountd sources write to.
Q_DECLARE_LOGGING_CATEGORY(lcKeyCount)
