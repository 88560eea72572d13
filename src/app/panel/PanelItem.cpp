// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelItem.h"

#include "DBusPropertiesProxy.h"
#include "StatusNotifierWatcherProxy.h"
#include "app/panel/MenuPlacement.h"
#include "app/panel/PanelIcon.h"
#include "app/panel/PanelLog.h"
#include "app/panel/StatusNotifierItem.h"
#include "app/panel/UpdateThrottle.h"
#include "base/ApplicationProperties.h"
#include "platform/notifier/Notices.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDesktopServices>
#include <QMenu>
#include <QRegularExpression>
#include <QSystemTrayIcon>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const auto watcherService = u"org.kde.StatusNotifierWatcher"_s;
const auto watcherPath = u"/StatusNotifierWatcher"_s;
constexpr auto watcherTimeout = 5s;
constexpr auto hostReturnGrace = 1500ms;
constexpr auto reRegisterDelay = 1s;
constexpr int maxReRegistrations = 3;

QString toolTipText(qint64 count, bool inputAccessNeeded, const QString& cloudState)
{
    QString text = PanelItem::tr("%1: %2 key-downs today")
                       .arg(ApplicationProperties::bundled().name, PanelIcon::countText(count));
    if (!cloudState.isEmpty())
        text += u'\n' + cloudState;
    return inputAccessNeeded ? text + u'\n' + PanelItem::inputAccessNote() : text;
}

} // namespace

PanelItem::PanelItem(QMenu* menu, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_place(PanelCountPlaces::current())
    , m_trayThrottle(new UpdateThrottle(
          StatusNotifierItem::updateInterval, [this] { updateTrayIcon(); }, this))
{
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(hostReturnGrace);
    connect(&m_fallback, &QTimer::timeout, this, [this] {
        m_confirmingLoss = true;
        lookForHost();
    });
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        useForm(Form::xembed);
        return;
    }
    followWatcher(bus);
    lookForHost();
}

PanelItem::~PanelItem() = default;

void PanelItem::followWatcher(const QDBusConnection& bus)
{
    m_watcher = new QDBusServiceWatcher(
        watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // A new watcher (a panel restart) knows nothing of the items before it.
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& owner) {
            // A watcher that goes drops its items on the way out.
            m_reRegister.stop();
            m_reRegistrations = 0;
            if (!owner.isEmpty())
                registerItem();
            lookForHost();
        });
    m_watcherProxy = new StatusNotifierWatcherProxy(watcherService, watcherPath, bus, this);
    m_watcherProxy->setTimeout(int(std::chrono::milliseconds(watcherTimeout).count()));
    // A host that registers may have missed the item's registration (LXQt's
    // does when it comes up beside its watcher), but one still being answered
    // is not missed: GNOME's extension rebuilds an item that registers twice.
    connect(
        m_watcherProxy, &StatusNotifierWatcherProxy::StatusNotifierHostRegistered, this, [this] {
            if (m_pendingRegistrations == 0)
                registerItem();
            lookForHost();
        });
    connect(m_watcherProxy, &StatusNotifierWatcherProxy::StatusNotifierHostUnregistered, this,
        &PanelItem::lookForHost);
    connect(m_watcherProxy, &StatusNotifierWatcherProxy::StatusNotifierItemUnregistered, this,
        &PanelItem::itemDropped);
    m_reRegister.setSingleShot(true);
    m_reRegister.setInterval(reRegisterDelay);
    connect(&m_reRegister, &QTimer::timeout, this, [this] {
        qCInfo(lcPanel, "The panel dropped the item; registering it again");
        registerItem();
    });
    m_watcherProperties = new DBusPropertiesProxy(watcherService, watcherPath, bus, this);
    m_watcherProperties->setTimeout(int(std::chrono::milliseconds(watcherTimeout).count()));
}

void PanelItem::registerItem()
{
    if (!m_item) {
        m_item = new StatusNotifierItem(m_menu, m_watcherProxy->connection(), m_place, this);
        m_item->setCount(m_count);
        m_item->setInputAccessNeeded(m_inputAccessNeeded);
        m_item->setCloudState(m_cloudState);
    }
    if (m_item->serviceName().isEmpty())
        return;
    // Offered by its path, which the watcher takes as on the caller's unique
    // name: that name is settled from the connection's start. Offered by the
    // item's own name, GNOME's extension looks that name up while it reads
    // the item, and the answer arriving in between makes it drop the item.
    auto* pending = new QDBusPendingCallWatcher(
        m_watcherProxy->RegisterStatusNotifierItem(StatusNotifierItem::objectPath()), this);
    ++m_pendingRegistrations;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        --m_pendingRegistrations;
        const QDBusPendingReply<> reply = *w;
        // A watcher that went away meanwhile is followed by its owner change.
        if (reply.isError() && reply.error().type() != QDBusError::ServiceUnknown) {
            qCWarning(lcPanel, "The panel did not take the item: %s",
                qPrintable(reply.error().message()));
        }
    });
}

void PanelItem::itemDropped(const QString& item)
{
    // The item is still here, so the host gave up on it (GNOME's extension
    // does when it reads the item while the item's name is being announced):
    // offer it again, a few times per watcher.
    if (!isListed({ item }) || m_reRegistrations >= maxReRegistrations)
        return;
    ++m_reRegistrations;
    m_reRegister.start();
}

void PanelItem::lookForHost()
{
    const quint64 lookup = ++m_lookup;
    auto* pending = new QDBusPendingCallWatcher(m_watcherProperties->GetAll(watcherService), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
        [this, lookup](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (lookup != m_lookup)
                return;
            const QDBusPendingReply<QVariantMap> reply = *w;
            if (!reply.isValid()
                || !reply.value().value(u"IsStatusNotifierHostRegistered"_s).toBool()) {
                lostHost();
                return;
            }
            useHost(reply.value().value(u"RegisteredStatusNotifierItems"_s).toStringList());
        });
}

bool PanelItem::isListed(const QStringList& items) const
{
    if (!m_item || m_item->serviceName().isEmpty())
        return false;
    // Watchers keep "service", "service/path", or the caller's unique name with
    // the path, as "name/path" or (GNOME's) "name@path".
    static const QRegularExpression pathStart(u"[/@]"_s);
    const QString unique = m_watcherProxy->connection().baseService();
    for (const QString& item : items) {
        const QString service = item.left(item.indexOf(pathStart));
        if (service == m_item->serviceName() || service == unique)
            return true;
    }
    return false;
}

void PanelItem::useHost(const QStringList& items)
{
    m_fallback.stop();
    m_confirmingLoss = false;
    // At start, on the way back from the tray icon, or with a watcher that
    // forgot the item: register it. Watchers list an item only once they have
    // looked at it, so one that is still answering has not forgotten it.
    if (m_pendingRegistrations == 0 && !isListed(items))
        registerItem();
    useForm(Form::statusNotifier);
}

void PanelItem::lostHost()
{
    // A panel that restarts is back within moments: wait for it rather than
    // flash a tray icon, and ask once more before giving up on it.
    if (m_form == Form::statusNotifier && !m_fallback.isActive() && !m_confirmingLoss) {
        m_fallback.start();
        return;
    }
    if (m_fallback.isActive())
        return;
    m_confirmingLoss = false;
    useForm(Form::xembed);
}

void PanelItem::useForm(Form form)
{
    if (form == m_form)
        return;
    m_form = form;
    if (form == Form::xembed)
        showTrayIcon();
    else if (m_trayIcon)
        m_trayIcon->hide();
    Q_EMIT formChanged(form);
}

void PanelItem::showTrayIcon()
{
    if (!m_trayIcon) {
        m_trayIcon = new QSystemTrayIcon(this);
        m_trayIcon->setContextMenu(m_menu);
        // A left click opens the menu as well: it is the item's only content.
        connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    MenuPlacement::popUp(m_menu, QCursor::pos());
            });
        connect(m_trayIcon, &QSystemTrayIcon::messageClicked, this, [this] {
            if (!m_balloonPage.isEmpty())
                QDesktopServices::openUrl(m_balloonPage);
        });
    }
    updateTrayIcon();
    m_trayIcon->show();
}

void PanelItem::updateTrayIcon()
{
    if (!m_trayIcon)
        return;
    // The picture changes far less often than the count once it is compact.
    const QString text = PanelIcon::compactText(m_count);
    if (text != m_trayIconText) {
        m_trayIconText = text;
        m_trayIcon->setIcon(PanelIcon::icon(m_count));
    }
    m_trayIcon->setToolTip(toolTipText(m_count, m_inputAccessNeeded, m_cloudState));
}

void PanelItem::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    if (m_item)
        m_item->setCount(count);
    // A hidden tray icon is brought up to date when it is shown again.
    if (m_trayIcon && m_form == Form::xembed)
        m_trayThrottle->request();
}

QString PanelItem::inputAccessNote()
{
    return tr("Input access is needed to count key-downs: choose \"Enable Accessibility\" "
              "in the menu.");
}

void PanelItem::setInputAccessNeeded(bool needed)
{
    if (needed == m_inputAccessNeeded)
        return;
    m_inputAccessNeeded = needed;
    if (m_item)
        m_item->setInputAccessNeeded(needed);
    if (m_trayIcon && m_form == Form::xembed)
        updateTrayIcon();
}

void PanelItem::setCloudState(const QString& line)
{
    if (line == m_cloudState)
        return;
    m_cloudState = line;
    if (m_item)
        m_item->setCloudState(line);
    if (m_trayIcon && m_form == Form::xembed)
        updateTrayIcon();
}

void PanelItem::announce(const QString& version, const QUrl& downloadPage)
{
    if (Notices::available() || !m_trayIcon || !m_trayIcon->isVisible()) {
        // The desktop's own notice; this item stands in for it only in a tray.
        UpdateNotifier::current().announce(version, downloadPage);
        return;
    }
    m_balloonPage = downloadPage;
    m_trayIcon->showMessage(
        tr("%1 %2 is available").arg(ApplicationProperties::bundled().name, version),
        tr("Click here to open the download page."));
}
