// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowIcon.h"

#include "base/ApplicationProperties.h"

#include <QGuiApplication>
#include <QIcon>

namespace WindowIcon {

// Gives the application a default window icon from the menubar icon's path; one already set is
// kept.
void install()
{
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(QIcon(ApplicationProperties::menubarIconPath()));
}

} // namespace WindowIcon
