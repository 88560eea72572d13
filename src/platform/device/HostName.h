// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

#include <QString>

#include <optional>

// The name the user gave this computer, read freshly at every call.
class HostName {
public:
    virtual ~HostName() = default;

    // The process-wide source: the system's, unless a test put in another
    // with a ReplacedDefault over processDefault().
    static HostName& current() { return processDefault().instance(); }
    static ProcessDefault<HostName>& processDefault();

    // The pretty host name when one is set, else the static host name; none
    // when the system reports neither.
    virtual std::optional<QString> localizedHostName() const = 0;
};
