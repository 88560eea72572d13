#pragma once

#include "app/panel/DBusTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

class DBusMenuExporter;
class QMenu;

// The panel item as an org.kde.StatusNotifierItem on the session bus: the
// icon with the count drawn in, the count as XAyatanaLabel, a tooltip, and
// its menu over com.canonical.dbusmenu.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItem)
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category SCRIPTABLE true)
    Q_PROPERTY(QString Id READ id SCRIPTABLE true)
    Q_PROPERTY(QString Title READ title SCRIPTABLE true)
    Q_PROPERTY(QString Status READ status SCRIPTABLE true)
    Q_PROPERTY(int WindowId READ windowId SCRIPTABLE true)
    Q_PROPERTY(QString IconThemePath READ emptyText SCRIPTABLE true)
    Q_PROPERTY(QString IconName READ emptyText SCRIPTABLE true)
    Q_PROPERTY(SniPixmapList IconPixmap READ iconPixmap SCRIPTABLE true)
    Q_PROPERTY(QString OverlayIconName READ emptyText SCRIPTABLE true)
    Q_PROPERTY(SniPixmapList OverlayIconPixmap READ noPixmaps SCRIPTABLE true)
    Q_PROPERTY(QString AttentionIconName READ emptyText SCRIPTABLE true)
    Q_PROPERTY(SniPixmapList AttentionIconPixmap READ noPixmaps SCRIPTABLE true)
    Q_PROPERTY(QString AttentionMovieName READ emptyText SCRIPTABLE true)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip SCRIPTABLE true)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu SCRIPTABLE true)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath SCRIPTABLE true)
    Q_PROPERTY(QString XAyatanaLabel READ label SCRIPTABLE true)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide SCRIPTABLE true)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex SCRIPTABLE true)

public:
    StatusNotifierItem(QMenu* menu, QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // The bus name the item is published under.
    QString serviceName() const { return m_serviceName; }
    // Asks the watcher to show the item; again after a watcher restart.
    void registerWithWatcher();

    void setCount(qint64 count);
    // Whether the tooltip says that input access is needed.
    void setInputAccessNeeded(bool needed);

    QString category() const;
    QString id() const;
    QString title() const;
    QString status() const;
    int windowId() const { return 0; }
    QString emptyText() const { return {}; }
    SniPixmapList iconPixmap() const { return m_pixmaps; }
    SniPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menuPath() const;
    QString label() const { return m_label; }
    QString labelGuide() const;
    uint orderingIndex() const { return 0; }

public Q_SLOTS:
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewOverlayIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    void popUpMenu(int x, int y);

    QMenu* m_menu;
    QDBusConnection m_bus;
    QString m_serviceName;
    DBusMenuExporter* m_exporter;
    qint64 m_count = -1;
    QString m_label;
    SniPixmapList m_pixmaps;
    bool m_inputAccessNeeded = false;
};
