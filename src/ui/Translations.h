// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QLocale;

// The user's language for every text the windows, the menu and the
// notifications show (the log lines stay English).
namespace Translations {

// The languages shipped besides English, as their locale names' language part.
QStringList shipped();

// Installs the translation for locale's languages, in the order the user
// prefers them, and Qt's own where the system has it; replaces one installed
// before. English, or a language not shipped, leaves the source texts.
// Whether one of ours was installed.
bool install(const QLocale& locale);

} // namespace Translations
