// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class UserDefaults;

// Tells the user once, through a desktop notification, that the store
// cannot be opened and counts are not being saved, and where it is.
void noticeUnsavedCounts(const UserDefaults& store);
