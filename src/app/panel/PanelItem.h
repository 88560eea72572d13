// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/panel/PanelCountPlace.h"
#include "platform/notifier/UpdateNotifier.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class DBusPropertiesProxy;
class QDBusConnection;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class StatusNotifierItem;
class StatusNotifierWatcherProxy;
class UpdateThrottle;

// The one item of ours in the desktop panel. Published as a
// StatusNotifierItem while a StatusNotifierWatcher with a registered host
// runs, and registered again with every watcher that appears and every host
// that registers (panels restart); an XEmbed tray icon takes over only while
// no host exists. Both show today's count.
class PanelItem final : public QObject, public UpdateNotifier {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelItem)
    Q_PROPERTY(Form form READ form NOTIFY formChanged)

public:
    enum class Form { none, statusNotifier, xembed };
    Q_ENUM(Form)

    explicit PanelItem(QMenu* menu, QObject* parent = nullptr);
    ~PanelItem() override;

    Form form() const { return m_form; }
    // Where the StatusNotifierItem shows the count; the tray icon has no label.
    PanelCountPlace countPlace() const { return m_place; }
    void setCount(qint64 count);
    qint64 count() const { return m_count; }
    // While key-downs cannot be seen, the tooltip says so.
    void setInputAccessNeeded(bool needed);
    bool isInputAccessNeeded() const { return m_inputAccessNeeded; }
    static QString inputAccessNote();
    // Where the cloud copy stands, as a line of the tooltip; empty for none.
    void setCloudState(const QString& line);
    const QString& cloudState() const { return m_cloudState; }

    // Update notices: a desktop notification where a server runs, else a
    // balloon from the tray icon.
    void announce(const QString& version, const QUrl& downloadPage) override;

Q_SIGNALS:
    void formChanged(PanelItem::Form form);

private:
    void followWatcher(const QDBusConnection& bus);
    void registerItem();
    void itemDropped(const QString& item);
    void lookForHost();
    bool isListed(const QStringList& items) const;
    void useHost(const QStringList& items);
    void lostHost();
    void useForm(Form form);
    void showTrayIcon();
    void updateTrayIcon();

    QMenu* m_menu;
    PanelCountPlace m_place;
    qint64 m_count = 0;
    bool m_inputAccessNeeded = false;
    QString m_cloudState;
    Form m_form = Form::none;
    QDBusServiceWatcher* m_watcher = nullptr;
    StatusNotifierWatcherProxy* m_watcherProxy = nullptr;
    DBusPropertiesProxy* m_watcherProperties = nullptr;
    StatusNotifierItem* m_item = nullptr;
    UpdateThrottle* m_trayThrottle;
    QString m_trayIconText; // what the tray icon's picture shows
    QSystemTrayIcon* m_trayIcon = nullptr;
    QUrl m_balloonPage;
    quint64 m_lookup = 0; // only the latest host lookup may decide
    int m_pendingRegistrations = 0;
    QTimer m_reRegister;
    int m_reRegistrations = 0; // since the watcher appeared
    QTimer m_fallback;
    bool m_confirmingLoss = false;
};
