// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/updater/UpdaterController.h"

#include "base/Console.h"
#include "cloud/updater/Appcast.h"
#include "cloud/updater/UpdateFeedSource.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifier/UpdateNotifier.h"

#include <QPointer>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Looks for updates once at start-up and then on a timer. checkForUpdates() lets one check run at
// a time; check() awaits the fetch, reports a bad feed on the console and passes what was read to
// consider(). That compares the newest entry with the running version and with the one last
// announced, which is kept in the user defaults. An empty feedURL switches everything off: the
// constructor clears an address isSupportedFeed() refuses, and startUpdater() and
// checkForUpdates() return on it.
bool isSupportedFeed(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid()
        && ((scheme == "file"_L1 && !url.path().isEmpty())
            || ((scheme == "https"_L1 || scheme == "http"_L1) && !url.host().isEmpty()));
}

} // namespace

UpdaterController::UpdaterController(Start start, QObject* parent)
    : UpdaterController(ApplicationProperties::bundled().updater,
        QVersionNumber::fromString(ApplicationProperties::bundled().version), start, parent)
{
}

UpdaterController::UpdaterController(const UpdaterSettings& settings,
    const QVersionNumber& runningVersion, Start start, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_runningVersion(runningVersion)
{
    if (!m_settings.feedURL.isEmpty() && !isSupportedFeed(m_settings.feedURL)) {
        Console::tell(
            u"the update feed %1 is not an http(s) or file address; updates are not checked"_s.arg(
                m_settings.feedURL.toDisplayString()));
        m_settings.feedURL.clear();
    }
    // QTimer counts in int milliseconds; a longer interval waits the longest it can.
    const auto interval
        = std::chrono::duration_cast<std::chrono::milliseconds>(m_settings.checkInterval);
    // 24 days are 2,073,600,000 ms and fit an int, whose limit is 2,147,483,647; 30 days would be
    // 2,592,000,000 ms and are cut to 24 days.
    m_schedule.setInterval(std::min<std::chrono::milliseconds>(interval, 24 * 24h));
    m_schedule.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_schedule, &QTimer::timeout, this, &UpdaterController::checkForUpdates);
    if (start == Start::now)
        startUpdater();
}

UpdaterController::~UpdaterController() = default;

QString UpdaterController::announcedVersionKey()
{
    return u"updateAnnouncedVersion"_s;
}

void UpdaterController::startUpdater()
{
    if (m_settings.feedURL.isEmpty())
        return;
    if (m_settings.automaticChecks)
        m_schedule.start();
    // From the event loop, so whoever started the updater sees the check's outcome.
    QMetaObject::invokeMethod(this, &UpdaterController::checkForUpdates, Qt::QueuedConnection);
}

void UpdaterController::checkForUpdates()
{
    if (m_settings.feedURL.isEmpty() || m_checking)
        return;
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    check();
}

QCoro::Task<> UpdaterController::check()
{
    m_checking = true;
    const QUrl feedURL = m_settings.feedURL;
    // The controller can be destroyed while the fetch is suspended, so no member may be touched
    // after co_await until self is found alive.
    QPointer self(this);
    const FeedDownload::Result result = co_await UpdateFeedSource::current().fetch(feedURL);
    if (!self)
        co_return;
    // A network error is not the feed's fault: stay silent and try again next time.
    QString problem = result.problem;
    if (result.feed && problem.isEmpty())
        problem = result.feed->problem;
    if (!problem.isEmpty())
        Console::tell(
            u"the update feed %1 is malformed: %2"_s.arg(feedURL.toDisplayString(), problem));
    // A feed that has a problem is still considered, so a usable entry in it can be announced.
    if (result.feed)
        consider(*result.feed);
    // Cleared before the signal, so a slot of checkFinished() can start the next check.
    m_checking = false;
    Q_EMIT checkFinished();
}

void UpdaterController::consider(const Appcast& feed)
{
    const auto newest = feed.newest();
    if (!newest || newest->version <= m_runningVersion)
        return;
    auto& defaults = UserDefaults::current();
    const auto announced
        = QVersionNumber::fromString(defaults.value(announcedVersionKey()).toString());
    // With 1.4 announced, a feed offering 1.4 stays silent and 1.5 is told. A null version means
    // nothing was announced yet.
    if (!announced.isNull() && newest->version <= announced)
        return;
    defaults.setValue(announcedVersionKey(), newest->version.toString());
    UpdateNotifier& notifier = m_notifier ? *m_notifier : UpdateNotifier::current();
    notifier.announce(newest->versionText, newest->downloadPage);
}
