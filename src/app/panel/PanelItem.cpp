#include "app/panel/PanelItem.h"

#include "app/panel/PanelIcon.h"
#include "app/panel/StatusNotifierItem.h"
#include "platform/properties/ApplicationProperties.h"
#include "platform/updater/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace {

const auto watcherService = u"org.kde.StatusNotifierWatcher"_s;
const auto watcherPath = u"/StatusNotifierWatcher"_s;

QString toolTipText(qint64 count, bool inputAccessNeeded)
{
    const QString text
        = PanelItem::tr("%1: %2 key-downs today")
              .arg(ApplicationProperties::bundled().name, PanelIcon::countText(count));
    return inputAccessNeeded ? text + u'\n' + PanelItem::inputAccessNote() : text;
}

} // namespace

PanelItem::PanelItem(QMenu* menu, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_notifier(new DesktopNotifier(this))
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        useForm(Form::xembed);
        return;
    }
    m_watcher = new QDBusServiceWatcher(
        watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &PanelItem::lookForHost);
    // A host that comes or goes behind a running watcher changes the answer too.
    bus.connect(watcherService, watcherPath, watcherService, u"StatusNotifierHostRegistered"_s,
        this, SLOT(lookForHost()));
    bus.connect(watcherService, watcherPath, watcherService, u"StatusNotifierHostUnregistered"_s,
        this, SLOT(lookForHost()));
    lookForHost();
}

PanelItem::~PanelItem() = default;

void PanelItem::lookForHost()
{
    const quint64 lookup = ++m_lookup;
    auto call = QDBusMessage::createMethodCall(
        watcherService, watcherPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    call << watcherService << u"IsStatusNotifierHostRegistered"_s;
    auto* pending
        = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
        [this, lookup](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (lookup != m_lookup)
                return;
            const QDBusPendingReply<QDBusVariant> reply = *w;
            const bool hosted = reply.isValid() && reply.value().variant().toBool();
            if (hosted && m_item && m_form == Form::statusNotifier)
                m_item->registerWithWatcher(); // a restarted watcher forgets its items
            useForm(hosted ? Form::statusNotifier : Form::xembed);
        });
}

void PanelItem::useForm(Form form)
{
    if (form == Form::statusNotifier && !m_item) {
        m_item = new StatusNotifierItem(m_menu, QDBusConnection::sessionBus(), this);
        m_item->setCount(m_count);
        m_item->setInputAccessNeeded(m_inputAccessNeeded);
        m_item->registerWithWatcher();
    }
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
                    m_menu->popup(QCursor::pos());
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
    m_trayIcon->setIcon(PanelIcon::icon(m_count));
    m_trayIcon->setToolTip(toolTipText(m_count, m_inputAccessNeeded));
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
        updateTrayIcon();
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

void PanelItem::announce(const QString& version, const QUrl& downloadPage)
{
    if (DesktopNotifier::isAvailable() || !m_trayIcon || !m_trayIcon->isVisible()) {
        m_notifier->announce(version, downloadPage);
        return;
    }
    m_balloonPage = downloadPage;
    m_trayIcon->showMessage(
        tr("%1 %2 is available").arg(ApplicationProperties::bundled().name, version),
        tr("Click here to open the download page."));
}
