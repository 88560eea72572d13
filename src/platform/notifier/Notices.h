// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;

// Notices to the user outside any window: desktop notifications where a
// notification server runs, nothing otherwise.
namespace Notices {

// Whether a notice would reach the user now.
bool available();
// One notice without actions.
void show(const QString& summary, const QString& body);

} // namespace Notices
