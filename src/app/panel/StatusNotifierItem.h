// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/panel/DBusTypes.h"
#include "app/panel/PanelCountPlace.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

#include <memory>

class DBusMenuExporter;
class DBusSignalBatch;
class QMenu;
class UpdateThrottle;

// The panel item as an org.kde.StatusNotifierItem on the session bus (the
// adaptor is generated from its interface XML): the icon, the count as
// XAyatanaLabel or drawn into the icon, a tooltip with the exact count, and
// its menu over com.canonical.dbusmenu. Count changes reach the bus at most
// once per updateInterval, the last one always.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItem)
    // Read by name by the generated adaptor.
    Q_PROPERTY(QString Category READ category CONSTANT)
    Q_PROPERTY(QString Id READ id CONSTANT)
    Q_PROPERTY(QString Title READ title CONSTANT)
    Q_PROPERTY(QString Status READ status CONSTANT)
    Q_PROPERTY(int WindowId READ windowId CONSTANT)
    Q_PROPERTY(QString IconThemePath READ iconThemePath CONSTANT)
    Q_PROPERTY(QString IconName READ iconName CONSTANT)
    Q_PROPERTY(SniPixmapList IconPixmap READ iconPixmap NOTIFY NewIcon)
    Q_PROPERTY(QString IconAccessibleDesc READ accessibleDescription CONSTANT)
    Q_PROPERTY(QString OverlayIconName READ emptyText CONSTANT)
    Q_PROPERTY(SniPixmapList OverlayIconPixmap READ noPixmaps CONSTANT)
    Q_PROPERTY(QString AttentionIconName READ emptyText CONSTANT)
    Q_PROPERTY(SniPixmapList AttentionIconPixmap READ noPixmaps CONSTANT)
    Q_PROPERTY(QString AttentionAccessibleDesc READ accessibleDescription CONSTANT)
    Q_PROPERTY(QString AttentionMovieName READ emptyText CONSTANT)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip NOTIFY NewToolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu CONSTANT)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath CONSTANT)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex CONSTANT)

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

    QString category() const;
    QString id() const;
    QString title() const;
    QString status() const;
    int windowId() const { return 0; }
    QString iconThemePath() const { return m_iconThemePath; }
    QString iconName() const;
    QString accessibleDescription() const;
    QString emptyText() const { return {}; }
    SniPixmapList iconPixmap() const { return m_pixmaps; }
    SniPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menuPath() const;
    QString label() const { return m_label; }
    QString labelGuide() const;
    uint orderingIndex() const { return 0; }

    // Both open the menu where the user clicked: some hosts send coordinates
    // that are not the item's, so the pointer decides.
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    void publish();
    bool drawIcon();
    void popUpMenu();

    QMenu* m_menu;
    QDBusConnection m_bus;
    PanelCountPlace m_place;
    QString m_serviceName;
    QString m_iconThemePath;
    DBusMenuExporter* m_exporter;
    std::unique_ptr<DBusSignalBatch> m_signals;
    UpdateThrottle* m_throttle;
    qint64 m_count = 0;
    // What the bus has been told: the count, the label and the text in the icon.
    qint64 m_shownCount = 0;
    QString m_label;
    QString m_iconText;
    SniPixmapList m_pixmaps;
    bool m_inputAccessNeeded = false;
    QString m_cloudState;
};
