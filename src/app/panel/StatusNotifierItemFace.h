// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/panel/DBusTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantList>

#include <memory>

// What hosts read of the panel item, as one value made on the main thread.
struct StatusNotifierItemState {
    QString category;
    QString id;
    QString title;
    QString status;
    QString iconThemePath;
    QString iconName;
    QString accessibleDescription;
    SniPixmapList iconPixmap;
    SniToolTip toolTip;
    QDBusObjectPath menu;
    QString label;
    QString labelGuide;
};

// The panel item as the bus sees it (the generated adaptor reads its
// properties by name). It lives in the connection's own thread, which Qt lets
// answer calls to it without a hop to the main thread: after each update a
// host reads the item back, once per signal, and those reads are then
// answered from the last state published, never a newer or older one. Clicks
// go to the main thread as menuRequested().
class StatusNotifierItemFace final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItemFace)
    Q_PROPERTY(QString Category READ category CONSTANT)
    Q_PROPERTY(QString Id READ id CONSTANT)
    Q_PROPERTY(QString Title READ title CONSTANT)
    Q_PROPERTY(QString Status READ status CONSTANT)
    Q_PROPERTY(int WindowId READ windowId CONSTANT)
    Q_PROPERTY(QString IconThemePath READ iconThemePath CONSTANT)
    Q_PROPERTY(QString IconName READ iconName CONSTANT)
    Q_PROPERTY(SniPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString IconAccessibleDesc READ accessibleDescription CONSTANT)
    Q_PROPERTY(QString OverlayIconName READ emptyText CONSTANT)
    Q_PROPERTY(SniPixmapList OverlayIconPixmap READ noPixmaps CONSTANT)
    Q_PROPERTY(QString AttentionIconName READ emptyText CONSTANT)
    Q_PROPERTY(SniPixmapList AttentionIconPixmap READ noPixmaps CONSTANT)
    Q_PROPERTY(QString AttentionAccessibleDesc READ accessibleDescription CONSTANT)
    Q_PROPERTY(QString AttentionMovieName READ emptyText CONSTANT)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu CONSTANT)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath CONSTANT)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex CONSTANT)

public:
    using State = std::shared_ptr<const StatusNotifierItemState>;
    struct Signal {
        QString name;
        QVariantList arguments;
    };

    // Made on the main thread and moved to the connection's thread; hosts
    // read state until the first publish().
    StatusNotifierItemFace(QDBusConnection bus, QString path, QString interface, State state);
    // In the connection's thread (deleteLater()), once it is off the bus.
    ~StatusNotifierItemFace() override;

    // From the thread that made it: in the connection's thread, state
    // becomes what reads answer and then the signals go out, all in one
    // hand-off (Qt hands each message sent from another thread over on its
    // own, waking that thread once per message).
    void publish(State state, QList<Signal> changes);

    // Read in the connection's thread, by the adaptor.
    QString category() const { return m_state->category; }
    QString id() const { return m_state->id; }
    QString title() const { return m_state->title; }
    QString status() const { return m_state->status; }
    int windowId() const { return 0; }
    QString iconThemePath() const { return m_state->iconThemePath; }
    QString iconName() const { return m_state->iconName; }
    QString accessibleDescription() const { return m_state->accessibleDescription; }
    QString emptyText() const { return {}; }
    SniPixmapList iconPixmap() const { return m_state->iconPixmap; }
    SniPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return m_state->toolTip; }
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menuPath() const { return m_state->menu; }
    QString label() const { return m_state->label; }
    QString labelGuide() const { return m_state->labelGuide; }
    uint orderingIndex() const { return 0; }

    // Both open the menu where the user clicked: some hosts send coordinates
    // that are not the item's, so the pointer decides.
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    // From the connection's thread: the main thread opens the menu while the
    // host gets its answer.
    void menuRequested();

private:
    void install(const State& state, const QList<Signal>& changes);

    QDBusConnection m_bus;
    QString m_path;
    QString m_interface;
    // Touched only in the connection's thread once the face is there.
    State m_state;
};
