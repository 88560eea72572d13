// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/PrivateBusConnection.h"

#include <QString>

// A screen saver on the private session bus that owns its service name
// ("org.freedesktop.ScreenSaver" or "org.gnome.ScreenSaver") and announces
// ActiveChanged under the object path and interface that service uses.
class FakeScreenSaver final {
    Q_DISABLE_COPY_MOVE(FakeScreenSaver)

public:
    FakeScreenSaver(QString service, QString path);
    ~FakeScreenSaver();

    void setActive(bool active);
    // Gives up the name but stays on the bus, as a replaced screen saver might.
    void releaseName();

private:
    PrivateBusConnection m_connection;
    QString m_service;
    QString m_path;
};
