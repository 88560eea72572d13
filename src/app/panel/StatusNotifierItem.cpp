// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/StatusNotifierItem.h"

#include "app/panel/DBusMenuExporter.h"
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

// Puts the panel entry on D-Bus and turns each change of count, input access or cloud line into a
// new immutable snapshot for the face. The constructor builds the first snapshot, gives it to the
// face and only then registers the object and the name. Later counts pass through the throttle to
// publish(), while tooltip lines go out at once through sendToolTip(). Both copy m_state, change
// some fields and end in send(), which swaps the snapshot and passes the signals on. Clicks come
// back from the face as menuRequested() and open the menu here.
const auto itemPath = u"/StatusNotifierItem"_s;
const auto menuObjectPath = u"/MenuBar"_s;
const auto itemInterface = u"org.kde.StatusNotifierItem"_s;

QString uniqueServiceName()
{
    // Counts up for every item made in this process, so two items never ask for the same name:
    // with process id 4242 the names end in 4242-tallyra-1, then 4242-tallyra-2.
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
    , m_toolTipTitleOnly(toolTipShowsOnlyTitle(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
    , m_exporter(new DBusMenuExporter(menu, m_bus, menuObjectPath, this))
    , m_throttle(new UpdateThrottle(
          updateInterval, [this] { publish(); }, this))
{
    registerPanelDBusTypes();
    // Hosts that draw only themed icons need a name and a place to find it;
    // with the count in the icon a themed icon would hide it, so there is none.
    if (!PanelCountPlaces::inIcon(place))
        m_iconThemePath = PanelIconTheme::path();
    // Has to follow the theme path, which firstState() copies. m_state is still null during the
    // call, and drawIcon() relies on that to draw the first picture.
    m_state = std::make_shared<const StatusNotifierItemState>(firstState());
    // Made without a parent, since Qt refuses to move an object that has one to another thread;
    // the destructor therefore has to delete it.
    m_face = new StatusNotifierItemFace(m_bus, itemPath, itemInterface, m_state);
    connect(m_face, &StatusNotifierItemFace::menuRequested, this, &StatusNotifierItem::popUpMenu);
    const QString service = uniqueServiceName();
    // The object goes up before the name, so whoever sees the name appear finds the item behind
    // it. If either step fails, m_serviceName stays empty.
    if (!m_bus.registerObject(itemPath, m_face, QDBusConnection::ExportAdaptors))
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
    // No call reaches the face once it is off the bus.
    m_bus.unregisterObject(itemPath);
    // Deferred because the face may live in the connection's thread, whose event loop then runs
    // its destructor.
    m_face->deleteLater();
}

void StatusNotifierItem::setCount(qint64 count)
{
    if (count == m_count)
        return;
    // Stored before the request, because the throttle may call publish() before request() returns.
    m_count = count;
    m_throttle->request();
}

void StatusNotifierItem::publish()
{
    // The count can return to its old value during the wait: with 5 shown, a change to 6 and back
    // to 5 sends nothing.
    if (m_count == m_shownCount)
        return;
    // Set before anything is drawn, since drawIcon() and toolTip() read the shown count, not
    // m_count.
    m_shownCount = m_count;
    // Works on a copy, as the face may be answering reads from the current snapshot in another
    // thread.
    StatusNotifierItemState next = *m_state;
    QList<StatusNotifierItemFace::Signal> changes;
    // The picture changes far less often than the count once it is compact.
    if (auto pixmaps = drawIcon()) {
        next.iconPixmap = std::move(*pixmaps);
        changes.append({ u"NewIcon"_s, {} });
    }
    next.toolTip = toolTip();
    changes.append({ u"NewToolTip"_s, {} });
    if (PanelCountPlaces::inLabel(m_place)) {
        next.label = labelFor(PanelIcon::countText(m_shownCount));
        next.labelGuide = labelGuide(next.label);
        changes.append({ u"XAyatanaNewLabel"_s, { next.label, next.labelGuide } });
    }
    send(std::move(next), std::move(changes));
}

void StatusNotifierItem::send(
    StatusNotifierItemState next, QList<StatusNotifierItemFace::Signal> changes)
{
    m_state = std::make_shared<const StatusNotifierItemState>(std::move(next));
    m_face->publish(m_state, std::move(changes));
}

void StatusNotifierItem::sendToolTip()
{
    // The tooltip keeps the count last shown, so a count still held by the throttle does not get
    // ahead of the label or icon.
    StatusNotifierItemState next = *m_state;
    next.toolTip = toolTip();
    send(std::move(next), { { u"NewToolTip"_s, {} } });
}

std::optional<SniPixmapList> StatusNotifierItem::drawIcon()
{
    const bool withCount = PanelCountPlaces::inIcon(m_place);
    const QString text = withCount ? PanelIcon::compactText(m_shownCount) : QString();
    // Without a count the text is always empty, so the plain icon is drawn once, while m_state is
    // null, and never again.
    if (m_state && text == m_iconText)
        return std::nullopt;
    m_iconText = text;
    SniPixmapList pixmaps;
    if (!withCount) {
        for (const int size : PanelIcon::sizes)
            pixmaps << SniPixmap::fromImage(PanelIcon::plain(size));
        return pixmaps;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, sizes are chosen for a pixel ratio of 1.
    for (const int size : PanelIcon::countSizes(screen ? screen->devicePixelRatio() : 1.0))
        pixmaps << SniPixmap::fromImage(PanelIcon::render(text, size));
    return pixmaps;
}

StatusNotifierItemState StatusNotifierItem::firstState()
{
    StatusNotifierItemState state;
    state.category = u"ApplicationStatus"_s;
    state.id = u"tallyra"_s;
    state.title = title();
    state.status = u"Active"_s;
    state.iconThemePath = m_iconThemePath;
    state.iconName = m_iconThemePath.isEmpty() ? QString() : PanelIconTheme::iconName();
    state.accessibleDescription = tr("%1 key-down count").arg(title());
    state.iconPixmap = drawIcon().value_or(SniPixmapList());
    state.toolTip = toolTip();
    state.menu = QDBusObjectPath(menuObjectPath);
    if (PanelCountPlaces::inLabel(m_place)) {
        state.label = labelFor(PanelIcon::countText(0));
        state.labelGuide = labelGuide(state.label);
    }
    return state;
}

QString StatusNotifierItem::title()
{
    return ApplicationProperties::bundled().name;
}

void StatusNotifierItem::setInputAccessNeeded(bool needed)
{
    if (needed == m_inputAccessNeeded)
        return;
    m_inputAccessNeeded = needed;
    sendToolTip();
}

bool StatusNotifierItem::toolTipShowsOnlyTitle(const QString& currentDesktop)
{
    // The variable is a colon-separated list, and whole entries are compared without regard to
    // case: "Foo:lxqt" matches, "Foo-LXQt" does not.
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    return desktops.contains(u"LXQt"_s, Qt::CaseInsensitive);
}

void StatusNotifierItem::setCloudState(const QString& line)
{
    if (line == m_cloudState)
        return;
    m_cloudState = line;
    sendToolTip();
}

SniToolTip StatusNotifierItem::toolTip() const
{
    const QString count = PanelIcon::countText(m_shownCount);
    QString more;
    // Each extra line brings its own leading newline, so a missing one leaves no blank line.
    if (!m_cloudState.isEmpty())
        more += u'\n' + m_cloudState;
    if (m_inputAccessNeeded)
        more += u'\n' + PanelItem::inputAccessNote();
    // A host that shows only the title (LXQt) gets the count in it, as a
    // tray icon's tooltip has it.
    if (m_toolTipTitleOnly)
        return SniToolTip { {}, {},
            PanelItem::tr("%1: %2 key-downs today").arg(title(), count) + more, {} };
    const QString text = tr("%1 key-downs today").arg(count) + more;
    return SniToolTip { {}, {}, title(), text };
}

QString StatusNotifierItem::labelGuide(const QString& label)
{
    // As wide as the label in digits, so the panel reserves the width it needs.
    QString guide = label;
    // Only digits change, so separators keep their width: "1,234" gives "0,000".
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
    // labelGuide() is built from this result, so the width reserved includes the spacer.
    if (desktops.contains(u"MATE"_s, Qt::CaseInsensitive))
        return count + labelSpacer;
    return count;
}

void StatusNotifierItem::popUpMenu()
{
    // The pointer is read when the signal is handled here, which may be slightly after the click.
    MenuPlacement::popUp(m_menu, QCursor::pos());
}
