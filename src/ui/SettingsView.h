// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <chrono>

class AuthManager;
class BoolPreference;
class ListScrollArea;
class LocalDataView;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class SettingsCard;

// The content of the settings window: the launch-at-login preference, the
// account with sign-in and a confirmed sign-out, and the locally stored
// records. The only place that registers the login item.
class SettingsView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsView)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool showingSignOutConfirmation READ showingSignOutConfirmation NOTIFY
            showingSignOutConfirmationChanged)

public:
    explicit SettingsView(QWidget* parent = nullptr);
    ~SettingsView() override;

    bool launchAtLogin() const;
    bool showingSignOutConfirmation() const { return m_showingSignOutConfirmation; }
    // The view's own manager, made with the view.
    AuthManager* authManager() const { return m_authManager; }

    // Registers or unregisters the application as a login item; a failure is
    // one line on standard output and changes nothing else.
    void setLaunchAtLogin(bool enabled);

    // The cards from top to bottom, and the parts a user acts on.
    // The title of the window that shows the view, in the user's language.
    static QString windowTitle();

    QList<SettingsCard*> cards() const;
    QCheckBox* launchAtLoginToggle() const { return m_toggle; }
    QPushButton* signInButton() const { return m_signIn; }
    QPushButton* signOutButton() const { return m_signOut; }
    // Where the cloud copy stands, under the account; hidden while signed out.
    QLabel* syncStateLabel() const { return m_syncState; }
    LocalDataView* localDataView() const { return m_localData; }
    ListScrollArea* localDataScroller() const { return m_localDataScroller; }

    // How often an open window looks for another process's edits of the store.
    static constexpr std::chrono::milliseconds outsideChangeInterval { 1000 };

Q_SIGNALS:
    void launchAtLoginChanged();
    void showingSignOutConfirmationChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SettingsCard* makeBasicSettingsCard();
    SettingsCard* makeAccountCard();
    SettingsCard* makeLocalDataCard();
    void showAccount();
    void showSyncState();
    void showLocalDataWidth();
    void setCardSpansWidth(SettingsCard* card, bool spans);
    void launchAtLoginFlipped(bool enabled);
    void confirmSignOut();
    void setShowingSignOutConfirmation(bool showing);
    void fitListToScreen();

    BoolPreference* m_launchAtLogin;
    QTimer* m_outsideChanges = nullptr;
    bool m_showingSignOutConfirmation = false;
    AuthManager* m_authManager;

    QVBoxLayout* m_root = nullptr;
    SettingsCard* m_basicCard = nullptr;
    SettingsCard* m_accountCard = nullptr;
    SettingsCard* m_localDataCard = nullptr;
    QCheckBox* m_toggle = nullptr;
    QWidget* m_signedIn = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_syncState = nullptr;
    QPushButton* m_signIn = nullptr;
    QPushButton* m_signOut = nullptr;
    LocalDataView* m_localData = nullptr;
    ListScrollArea* m_localDataScroller = nullptr;
};
