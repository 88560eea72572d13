// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/device/HostName.h"

// The host names of this Linux machine: systemd-hostnamed's PrettyHostname on
// the system bus, or PRETTY_HOSTNAME in the machine-info file when hostnamed
// cannot be asked; then the kernel's static host name.
class SystemHostName final : public HostName {
public:
    explicit SystemHostName(
        QString machineInfoPath = QStringLiteral("/etc/machine-info"), bool askHostnamed = true);

    std::optional<QString> localizedHostName() const override;

    // PRETTY_HOSTNAME from machine-info text (environment-file syntax); none
    // when unset or empty.
    static std::optional<QString> prettyHostNameFromMachineInfo(const QByteArray& text);

private:
    std::optional<QString> prettyHostName() const;

    QString m_machineInfoPath;
    bool m_askHostnamed;
};
