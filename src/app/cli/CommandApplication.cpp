// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CommandApplication.h"

#include <QCoreApplication>

std::unique_ptr<QCoreApplication> commandApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    // The application keeps a reference to argc and argv for its life.
    static int argc = 1;
    static char name[] = "tallyra";
    static char* argv[] = { name, nullptr };
    return std::make_unique<QCoreApplication>(argc, argv);
}
