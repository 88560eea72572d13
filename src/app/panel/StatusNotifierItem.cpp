// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/StatusNotifierItem.h"

#include "StatusNotifierItemAdaptor.h"
#include "app/panel/DBusMenuExporter.h"
#include "app/panel/DBusSignalBatch.h"
#include "app/panel/MenuPlacement.h"
#include "app/panel/PanelIcon.h"
#include "app/panel/PanelIconTheme.h"
#include "app/panel/PanelItem.h"
#include "app/panel/PanelLog.h"
#include "app/panel/UpdateThrottle.h"
#include "base/ApplicationProperties.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

const auto itemPath = u"/StatusNotifierItem"_s;
const auto menuObjectPath = u"/MenuBar"_s;
const auto itemInterface = u"org.kde.StatusNotifierItem"_s;

QString uniqueServiceName()
{
    static std::atomic<int> serial { 0 };
    // Not the form Qt's own tray icon uses, which may share the process.
    return u"org.kde.StatusNotifierItem-%1-tallyra-%2"_s.arg(QCoreApplication::applicationPid())
        .arg(++serial);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(
    QMenu* menu, QDBusConnection bus, PanelCountPlace place, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_bus(std::move(bus))
    , m_place(place)
    , m_exporter(new DBusMenuExporter(menu, m_bus, menuObjectPath, this))
    , m_signals(std::make_unique<DBusSignalBatch>(m_bus, itemPath, itemInterface))
    , m_throttle(new UpdateThrottle(
          updateInterval, [this] { publish(); }, this))
{
    registerPanelDBusTypes();
    // Hosts that draw only themed icons need a name and a place to find it;
    // with the count in the icon a themed icon would hide it, so there is none.
    if (!PanelCountPlaces::inIcon(place))
        m_iconThemePath = PanelIconTheme::path();
    drawIcon();
    m_label = PanelCountPlaces::inLabel(place) ? labelFor(PanelIcon::countText(0)) : QString();
    // The signals of one change go out together, not one by one as the
    // adaptor relays them.
    disconnect(this, nullptr, new StatusNotifierItemAdaptor(this), nullptr);
    connect(this, &StatusNotifierItem::NewIcon, this, [this] { m_signals->add(u"NewIcon"_s); });
    connect(
        this, &StatusNotifierItem::NewToolTip, this, [this] { m_signals->add(u"NewToolTip"_s); });
    connect(this, &StatusNotifierItem::XAyatanaNewLabel, this,
        [this](const QString& label, const QString& guide) {
            m_signals->add(u"XAyatanaNewLabel"_s, { label, guide });
        });
    const QString service = uniqueServiceName();
    if (!m_bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors))
        qCWarning(lcPanel, "Cannot publish the panel item at %s", qPrintable(itemPath));
    else if (!m_bus.registerService(service))
        qCWarning(lcPanel, "Cannot take the bus name %s for the panel item", qPrintable(service));
    else
        m_serviceName = service;
}

QString StatusNotifierItem::objectPath()
{
    return itemPath;
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (!m_serviceName.isEmpty())
        m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(itemPath);
}

void StatusNotifierItem::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    m_throttle->request();
}

void StatusNotifierItem::publish()
{
    if (m_count == m_shownCount)
        return;
    m_shownCount = m_count;
    // The picture changes far less often than the count once it is compact.
    if (drawIcon())
        Q_EMIT NewIcon();
    Q_EMIT NewToolTip();
    if (PanelCountPlaces::inLabel(m_place)) {
        m_label = labelFor(PanelIcon::countText(m_shownCount));
        Q_EMIT XAyatanaNewLabel(m_label, labelGuide());
    }
    m_signals->send();
}

bool StatusNotifierItem::drawIcon()
{
    const bool withCount = PanelCountPlaces::inIcon(m_place);
    const QString text = withCount ? PanelIcon::compactText(m_shownCount) : QString();
    if (!m_pixmaps.isEmpty() && text == m_iconText)
        return false;
    m_iconText = text;
    m_pixmaps.clear();
    if (!withCount) {
        for (const int size : PanelIcon::sizes)
            m_pixmaps << SniPixmap::fromImage(PanelIcon::plain(size));
        return true;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    for (const int size : PanelIcon::countSizes(screen ? screen->devicePixelRatio() : 1.0))
        m_pixmaps << SniPixmap::fromImage(PanelIcon::render(text, size));
    return true;
}

QString StatusNotifierItem::category() const
{
    return u"ApplicationStatus"_s;
}

QString StatusNotifierItem::id() const
{
    return u"tallyra"_s;
}

QString StatusNotifierItem::title() const
{
    return ApplicationProperties::bundled().name;
}

QString StatusNotifierItem::status() const
{
    return u"Active"_s;
}

QString StatusNotifierItem::iconName() const
{
    return m_iconThemePath.isEmpty() ? QString() : PanelIconTheme::iconName();
}

QString StatusNotifierItem::accessibleDescription() const
{
    return tr("%1 key-down count").arg(title());
}

void StatusNotifierItem::setInputAccessNeeded(bool needed)
{
    if (needed == m_inputAccessNeeded)
        return;
    m_inputAccessNeeded = needed;
    Q_EMIT NewToolTip();
    m_signals->send();
}

bool StatusNotifierItem::toolTipShowsOnlyTitle(const QString& currentDesktop)
{
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    return desktops.contains(u"LXQt"_s, Qt::CaseInsensitive);
}

void StatusNotifierItem::setCloudState(const QString& line)
{
    if (line == m_cloudState)
        return;
    m_cloudState = line;
    Q_EMIT NewToolTip();
    m_signals->send();
}

SniToolTip StatusNotifierItem::toolTip() const
{
    const QString count = PanelIcon::countText(m_shownCount);
    QString more;
    if (!m_cloudState.isEmpty())
        more += u'\n' + m_cloudState;
    if (m_inputAccessNeeded)
        more += u'\n' + PanelItem::inputAccessNote();
    // A host that shows only the title (LXQt) gets the count in it, as a
    // tray icon's tooltip has it.
    if (toolTipShowsOnlyTitle(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
        return SniToolTip { {}, {},
            PanelItem::tr("%1: %2 key-downs today").arg(title(), count) + more, {} };
    const QString text = tr("%1 key-downs today").arg(count) + more;
    return SniToolTip { {}, {}, title(), text };
}

QDBusObjectPath StatusNotifierItem::menuPath() const
{
    return QDBusObjectPath(menuObjectPath);
}

QString StatusNotifierItem::labelGuide() const
{
    // As wide as the label in digits, so the panel reserves the width it needs.
    QString guide = m_label;
    for (QChar& c : guide) {
        if (c.isDigit())
            c = u'0';
    }
    return guide;
}

QString StatusNotifierItem::labelFor(const QString& count)
{
    // MATE's notification area sets the label right against the clock beside
    // it, so that the two read as one text; a space after it sets it apart.
    const QStringList desktops
        = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    if (desktops.contains(u"MATE"_s, Qt::CaseInsensitive))
        return count + labelSpacer;
    return count;
}

void StatusNotifierItem::ContextMenu(int, int)
{
    popUpMenu();
}

void StatusNotifierItem::Activate(int, int)
{
    popUpMenu();
}

void StatusNotifierItem::SecondaryActivate(int, int) { }

void StatusNotifierItem::Scroll(int, const QString&) { }

void StatusNotifierItem::popUpMenu()
{
    // After the reply, so the host is not kept waiting while the menu is open.
    QMetaObject::invokeMethod(
        m_menu, [menu = m_menu] { MenuPlacement::popUp(menu, QCursor::pos()); },
        Qt::QueuedConnection);
}
