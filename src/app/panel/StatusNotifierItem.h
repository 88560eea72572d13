// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/panel/DBusTypes.h"
#include "app/panel/PanelCountPlace.h"
#include "app/panel/StatusNotifierItemFace.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class DBusMenuExporter;
class QMenu;
class UpdateThrottle;

// The panel item as an org.kde.StatusNotifierItem on the session bus: the
// icon, the count as XAyatanaLabel or drawn into the icon, a tooltip with the
// exact count, and its menu over com.canonical.dbusmenu. Count changes reach
// the bus at most once per updateInterval, the last one always. What hosts
// read is answered in the connection's thread (StatusNotifierItemFace) from
// the state this object publishes with each change.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItem)

public:
    // Whether the hosts of a desktop named in XDG_CURRENT_DESKTOP show only
    // the tooltip's title, not its text.
    static bool toolTipShowsOnlyTitle(const QString& currentDesktop);
    // What follows the count in the label on MATE: an en space.
    static constexpr QChar labelSpacer = u'\u2002';
    // The label for count on the running desktop.
    static QString labelFor(const QString& count);

    // Fast enough to follow typing, slow enough that neither we nor the panel
    // redraw at the speed of the keys.
    static constexpr std::chrono::milliseconds updateInterval { 500 };

    StatusNotifierItem(
        QMenu* menu, QDBusConnection bus, PanelCountPlace place, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // The bus name the item is published under; empty when it could not be.
    QString serviceName() const { return m_serviceName; }
    // The item's object path on the connection it was made with.
    static QString objectPath();
    PanelCountPlace place() const { return m_place; }

    void setCount(qint64 count);
    // Whether the tooltip says that input access is needed.
    void setInputAccessNeeded(bool needed);
    // A line of the tooltip on where the cloud copy stands; empty for none.
    void setCloudState(const QString& line);

private:
    void publish();
    // A new picture when the text in it changed; none otherwise.
    std::optional<SniPixmapList> drawIcon();
    // Hosts read next from the signals of changes on.
    void send(StatusNotifierItemState next, QList<StatusNotifierItemFace::Signal> changes);
    void sendToolTip();
    StatusNotifierItemState firstState();
    SniToolTip toolTip() const;
    static QString labelGuide(const QString& label);
    static QString title();
    void popUpMenu();

    QMenu* m_menu;
    QDBusConnection m_bus;
    PanelCountPlace m_place;
    // The desktop's hosts show only the tooltip's title.
    bool m_toolTipTitleOnly;
    QString m_serviceName;
    QString m_iconThemePath;
    DBusMenuExporter* m_exporter;
    // Lives in the connection's thread, deleted there.
    StatusNotifierItemFace* m_face = nullptr;
    UpdateThrottle* m_throttle;
    qint64 m_count = 0;
    // What the bus has been told: the count, the text in the icon, and all
    // that hosts read.
    qint64 m_shownCount = 0;
    QString m_iconText;
    StatusNotifierItemFace::State m_state;
    bool m_inputAccessNeeded = false;
    QString m_cloudState;
};
