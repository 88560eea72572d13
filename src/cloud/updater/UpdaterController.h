// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ApplicationProperties.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QVersionNumber>

class UpdateNotifier;
struct Appcast;

// The self-update controller: reads the update feed at start and then on the
// configured interval, and tells the user once per version when the feed
// offers one higher than the running version. Without a feed it does nothing.
class UpdaterController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdaterController)

public:
    // Whether the constructor starts the schedule or leaves it to startUpdater().
    enum class Start { now, later };

    // With the settings from the application's property file.
    explicit UpdaterController(Start start, QObject* parent = nullptr);
    UpdaterController(const UpdaterSettings& settings, const QVersionNumber& runningVersion,
        Start start, QObject* parent = nullptr);
    ~UpdaterController() override;

    // Where a newer version is announced; none (the default) announces
    // through the process-wide UpdateNotifier. The caller keeps ownership and
    // sets none before the notifier goes.
    void setNotifier(UpdateNotifier* notifier) { m_notifier = notifier; }

    // Starts the schedule (a check now, then one per interval when automatic).
    void startUpdater();
    // Starts one check now, unless one is running.
    void checkForUpdates();

    // User-defaults key of the newest version the user was told about.
    static QString announcedVersionKey();

Q_SIGNALS:
    // After every check, whatever its outcome.
    void checkFinished();

private:
    QCoro::Task<> check();
    void consider(const Appcast& feed);

    UpdaterSettings m_settings;
    QVersionNumber m_runningVersion;
    QTimer m_schedule;
    UpdateNotifier* m_notifier = nullptr;
    bool m_checking = false;
};
