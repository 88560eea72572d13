// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/panel/DBusTypes.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QPointer>

// Connects a live QMenu with a remote host that draws it. The host reads the tree through
// GetLayout and the property calls, addressing actions by integer ids that are handed out when a
// layout first includes them. Its opened, closed and clicked events come back through Event and
// become menu signals or triggered actions. In the other direction, an event filter on the menus
// raises a revision on each action change and queues one LayoutUpdated for several changes.
class QAction;
class QMenu;

// Publishes a QMenu's actions over com.canonical.dbusmenu, so a panel host
// can draw the menu itself and send back the clicks.
class DBusMenuExporter final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DBusMenuExporter)
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version SCRIPTABLE true)
    Q_PROPERTY(QString TextDirection READ textDirection SCRIPTABLE true)
    Q_PROPERTY(QString Status READ status SCRIPTABLE true)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath SCRIPTABLE true)

public:
    DBusMenuExporter(
        QMenu* menu, QDBusConnection bus, const QString& path, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }
    uint revision() const { return m_revision; }

    // The menu's properties the way they go over the wire, for an action
    // (null: the root menu).
    static QVariantMap propertiesOf(const QAction* action);

public Q_SLOTS:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
        DBusMenuLayoutItem& layout);
    Q_SCRIPTABLE DBusMenuItemList GetGroupProperties(
        const QList<int>& ids, const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(
        int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const DBusMenuEventList& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    Q_SCRIPTABLE void ItemsPropertiesUpdated(
        const DBusMenuItemList& updatedProps, const DBusMenuItemKeysList& removedProps);
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int idOf(QAction* action);
    QMenu* menuOf(int id) const;
    QAction* actionOf(int id) const;
    void watch(QMenu* menu);
    DBusMenuLayoutItem layoutOf(int id, QMenu* menu, int depth, const QStringList& names);
    void layoutChanged();

    // Not owned: once the menu is destroyed this reads as null, and the root is answered without
    // children.
    QPointer<QMenu> m_menu;
    QDBusConnection m_bus;
    QString m_path;
    // Sent with layouts and update signals, so the host can tell whether the layout it holds is
    // still current.
    uint m_revision = 1;
    bool m_updatePending = false;
    // Starts at 1 because 0 is the root menu.
    int m_nextId = 1;
    // The two tables mirror each other: idOf fills both, and both lose the entry when the action
    // is destroyed.
    QHash<QAction*, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
};
