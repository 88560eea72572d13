// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A failure of the hosted authentication service or of a sign-in, with the
// text shown after " - " in the diagnostic lines.
struct IdentityError {
    QString domain;
    int code = 0;
    QString localizedDescription;
};
