// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class QCoreApplication;

// A core application object for the length of one command, made only when
// none exists: Qt finds its plugins (the SQLite driver) and runs event loops
// through it.
std::unique_ptr<QCoreApplication> commandApplication();
