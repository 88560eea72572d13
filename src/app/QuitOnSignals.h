// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary quit of the event loop,
// so everything is torn down as after "Quit...". One per process.
class QuitOnSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitOnSignals)

public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};
