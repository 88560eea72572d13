// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Where the panel item shows today's count: in the item's label, drawn into
// its icon, or both. Whether a host shows labels is not in the protocol, so
// the desktop decides unless the user set "panelCount" in the store.
enum class PanelCountPlace { label, icon, both };

namespace PanelCountPlaces {

// The store key of the user's choice: "label", "icon" or "both".
inline constexpr QStringView settingKey = u"panelCount";

// The user's choice if valid, else what the running desktop shows.
PanelCountPlace current();

// What a desktop named in XDG_CURRENT_DESKTOP (a colon-separated list) shows.
PanelCountPlace forDesktop(const QString& currentDesktop);

// The setting's value as a place; none for any other text.
std::optional<PanelCountPlace> fromSetting(const QString& value);

inline bool inLabel(PanelCountPlace place)
{
    return place != PanelCountPlace::icon;
}
inline bool inIcon(PanelCountPlace place)
{
    return place != PanelCountPlace::label;
}

} // namespace PanelCountPlaces
