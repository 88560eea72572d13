#pragma once

#include <QString>

#include <optional>

// The name the user gave this computer, read freshly at every call.
class HostName {
public:
    virtual ~HostName() = default;

    // The process-wide source; the system's unless a test set another.
    static HostName& current();
    // Replaces the process-wide source (not owned); nullptr restores the system one.
    static void setCurrent(HostName* source);

    // The pretty host name when one is set, else the static host name; none
    // when the system reports neither.
    virtual std::optional<QString> localizedHostName() const = 0;
};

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
