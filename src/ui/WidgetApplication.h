// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/application/Application.h"

// The application over QApplication: every top-level widget is a window
// (the panel menu among them), the about panel is ours.
class WidgetApplication final : public ShellApplication {
public:
    QList<QObject*> windows() const override;
    void activate() override;
    void orderFrontStandardAboutPanel() override;
    void terminate() override;
};
