// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelCountPlace.h"

#include "app/panel/PanelLog.h"
#include "platform/defaults/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace PanelCountPlaces {

// Picks the place for the count: a stored setting that fromSetting() recognises wins, otherwise
// forDesktop() judges by the session's desktop names. No result is kept here, so each call of
// current() asks again.
PanelCountPlace current()
{
    const QString key = settingKey.toString();
    if (const auto value = UserDefaults::current().stringForKey(key)) {
        if (const auto place = fromSetting(*value))
            return *place;
        qCWarning(lcPanel, "Ignoring %s = \"%s\": use label, icon or both", qPrintable(key),
            qPrintable(*value));
    }
    return forDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

PanelCountPlace forDesktop(const QString& currentDesktop)
{
    // Their panels draw the label beside the icon; the others show the icon only.
    static const QStringList withLabels
        = { u"GNOME"_s, u"Unity"_s, u"MATE"_s, u"Budgie"_s, u"Pantheon"_s };
    // One known name anywhere in the list is enough: "ubuntu:GNOME" gives label. An unset variable
    // leaves no names and so gives icon.
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        for (const QString& desktop : withLabels) {
            if (name.compare(desktop, Qt::CaseInsensitive) == 0)
                return PanelCountPlace::label;
        }
    }
    return PanelCountPlace::icon;
}

std::optional<PanelCountPlace> fromSetting(const QString& value)
{
    // Matched exactly, including case: "Label" yields nothing, and current() then logs a warning
    // and goes by the desktop.
    if (value == u"label"_s)
        return PanelCountPlace::label;
    if (value == u"icon"_s)
        return PanelCountPlace::icon;
    if (value == u"both"_s)
        return PanelCountPlace::both;
    return std::nullopt;
}

} // namespace PanelCountPlaces
