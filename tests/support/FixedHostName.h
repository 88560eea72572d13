// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/device/HostName.h"
#include "support/ReplacedDefault.h"

// A host name the test sets (none for a machine that reports none);
// installed as the process-wide source for its lifetime.
class FixedHostName final : public HostName {
public:
    explicit FixedHostName(std::optional<QString> name);
    Q_DISABLE_COPY_MOVE(FixedHostName)

    std::optional<QString> localizedHostName() const override { return m_name; }
    void set(std::optional<QString> name) { m_name = std::move(name); }

private:
    std::optional<QString> m_name;
    ReplacedDefault<HostName> m_installed { HostName::processDefault(), *this };
};
