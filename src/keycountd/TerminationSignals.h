// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// SIGTERM and SIGINT as a Qt signal on the main thread, so that the service
// can deliver what is pending before it stops.
class TerminationSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    explicit TerminationSignals(QObject* parent = nullptr);

Q_SIGNALS:
    void terminated();
};
