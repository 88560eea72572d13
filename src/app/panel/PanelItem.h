#pragma once

#include "platform/updater/UpdateNotifier.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class DesktopNotifier;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class StatusNotifierItem;

// The one item of ours in the desktop panel. Published as a
// StatusNotifierItem while a StatusNotifierWatcher with a registered host
// runs; otherwise an XEmbed tray icon takes over. Both show today's count.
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
    void setCount(qint64 count);
    qint64 count() const { return m_count; }
    // While key-downs cannot be seen, the tooltip says so.
    void setInputAccessNeeded(bool needed);
    bool isInputAccessNeeded() const { return m_inputAccessNeeded; }
    static QString inputAccessNote();

    // Update notices: a desktop notification where a server runs, else a
    // balloon from the tray icon.
    void announce(const QString& version, const QUrl& downloadPage) override;

Q_SIGNALS:
    void formChanged(PanelItem::Form form);

private:
    void lookForHost();
    void useForm(Form form);
    void showTrayIcon();
    void updateTrayIcon();

    QMenu* m_menu;
    qint64 m_count = 0;
    bool m_inputAccessNeeded = false;
    Form m_form = Form::none;
    QDBusServiceWatcher* m_watcher = nullptr;
    StatusNotifierItem* m_item = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    DesktopNotifier* m_notifier;
    QUrl m_balloonPage;
    quint64 m_lookup = 0; // only the latest host lookup may decide
};
