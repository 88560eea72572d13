// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/input/KeyEventMonitor.h"
#include "support/ReplacedDefault.h"

// A key source the test presses by hand; installed as the global key
// monitor for its lifetime.
class FakeKeyEventMonitor final : public KeyEventMonitor {
public:
    FakeKeyEventMonitor() = default;
    Q_DISABLE_COPY_MOVE(FakeKeyEventMonitor)

    // One key-down, delivered to every installed handler in install order.
    void press(int times = 1);
    // How often install() was called, and how often the last handler went.
    int installCalls() const { return m_installCalls; }
    int removeCalls() const { return m_removeCalls; }
    // Makes later installs fail (return none), as a system without access does.
    void setRefusing(bool refusing) { m_refusing = refusing; }

    // The input-access answer, and how often it was asked.
    bool canSeeKeyDowns() const override;
    void setSeesKeyDowns(bool sees) { m_seesKeyDowns = sees; }
    int accessChecks() const { return m_accessChecks; }

private:
    bool startDelivering() override;
    void stopDelivering() override;

    int m_installCalls = 0;
    int m_removeCalls = 0;
    bool m_refusing = false;
    bool m_seesKeyDowns = true;
    mutable int m_accessChecks = 0;
    ReplacedDefault<KeyEventMonitor> m_installed { KeyEventMonitor::processDefault(), *this };
};
