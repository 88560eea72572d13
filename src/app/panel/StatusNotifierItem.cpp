#include "app/panel/StatusNotifierItem.h"

#include "app/panel/DBusMenuExporter.h"
#include "app/panel/PanelIcon.h"
#include "app/panel/PanelItem.h"
#include "platform/properties/ApplicationProperties.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QImage>
#include <QMenu>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

const auto itemPath = u"/StatusNotifierItem"_s;
const auto menuObjectPath = u"/MenuBar"_s;

QString uniqueServiceName()
{
    static std::atomic<int> serial { 0 };
    return u"org.kde.StatusNotifierItem-%1-%2"_s.arg(QCoreApplication::applicationPid())
        .arg(++serial);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(QMenu* menu, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_bus(std::move(bus))
    , m_serviceName(uniqueServiceName())
    , m_exporter(new DBusMenuExporter(menu, m_bus, menuObjectPath, this))
{
    registerPanelDBusTypes();
    setCount(0);
    m_bus.registerObject(itemPath, this, QDBusConnection::ExportScriptableContents);
    m_bus.registerService(m_serviceName);
}

StatusNotifierItem::~StatusNotifierItem()
{
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(itemPath);
}

void StatusNotifierItem::registerWithWatcher()
{
    auto call = QDBusMessage::createMethodCall(u"org.kde.StatusNotifierWatcher"_s,
        u"/StatusNotifierWatcher"_s, u"org.kde.StatusNotifierWatcher"_s,
        u"RegisterStatusNotifierItem"_s);
    call << m_serviceName;
    m_bus.asyncCall(call);
}

void StatusNotifierItem::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    m_label = PanelIcon::countText(count);
    m_pixmaps.clear();
    for (const int size : PanelIcon::sizes)
        m_pixmaps << SniPixmap::fromImage(PanelIcon::render(count, size));
    Q_EMIT NewIcon();
    Q_EMIT NewToolTip();
    Q_EMIT XAyatanaNewLabel(m_label, labelGuide());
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

void StatusNotifierItem::setInputAccessNeeded(bool needed)
{
    if (needed == m_inputAccessNeeded)
        return;
    m_inputAccessNeeded = needed;
    Q_EMIT NewToolTip();
}

SniToolTip StatusNotifierItem::toolTip() const
{
    QString text = tr("%1 key-downs today").arg(m_label);
    if (m_inputAccessNeeded)
        text += u'\n' + PanelItem::inputAccessNote();
    return SniToolTip { {}, {}, title(), text };
}

QDBusObjectPath StatusNotifierItem::menuPath() const
{
    return QDBusObjectPath(menuObjectPath);
}

QString StatusNotifierItem::labelGuide() const
{
    // As wide as the label in digits, so the panel reserves the width it needs.
    return QString(m_label.size(), u'0');
}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    popUpMenu(x, y);
}

void StatusNotifierItem::Activate(int x, int y)
{
    popUpMenu(x, y);
}

void StatusNotifierItem::SecondaryActivate(int, int) { }

void StatusNotifierItem::Scroll(int, const QString&) { }

void StatusNotifierItem::popUpMenu(int x, int y)
{
    // After the reply, so the host is not kept waiting while the menu is open.
    QMetaObject::invokeMethod(
        m_menu, [menu = m_menu, x, y] { menu->popup(QPoint(x, y)); }, Qt::QueuedConnection);
}
