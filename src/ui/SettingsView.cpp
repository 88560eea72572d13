// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsView.h"

#include "cloud/AuthManager.h"
#include "cloud/DiagnosticLog.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/loginitem/LoginItemService.h"
#include "typing/SyncState.h"
#include "ui/Alert.h"
#include "ui/BoolPreference.h"
#include "ui/DestructiveButton.h"
#include "ui/ListScrollArea.h"
#include "ui/LocalDataView.h"
#include "ui/SettingsCard.h"
#include "ui/SyncStateText.h"
#include "ui/ViewStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

constexpr int rootWidth = 400;
constexpr int rootPadding = 16;
// Room for the window's title bar and frame before the window is mapped
// and the real ones are known.
constexpr int windowFrameAllowance = 48;
// The smallest the records list shrinks to on a very small screen.
constexpr int minimumListHeight = 120;

constexpr int signOutButtonIndex = 1;

// Drops every size a layout under this one remembers, so sizes asked for
// next are those of the content as it is now, not after the next event.
void forgetSizes(QLayout* layout)
{
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            // Also clears the size its layout item keeps for it.
            widget->updateGeometry();
            if (widget->layout())
                forgetSizes(widget->layout());
        } else if (item->layout()) {
            forgetSizes(item->layout());
        }
    }
}

} // namespace

SettingsView::SettingsView(QWidget* parent)
    : QWidget(parent)
    , m_launchAtLogin(new BoolPreference(u"launchAtLogin"_s, this))
    , m_authManager(new AuthManager(this))
{
    setFixedWidth(rootWidth);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(rootPadding, rootPadding, rootPadding, rootPadding);
    m_basicCard = makeBasicSettingsCard();
    m_accountCard = makeAccountCard();
    m_localDataCard = makeLocalDataCard();
    for (SettingsCard* card : cards())
        m_root->addWidget(card, 0, Qt::AlignLeft);
    m_root->addStretch();

    connect(m_launchAtLogin, &BoolPreference::valueChanged, this, [this](bool enabled) {
        // Following the store is no flip of the user's.
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(enabled);
        // Only a change while the window is shown acts on the login item.
        if (isVisible())
            setLaunchAtLogin(enabled);
        Q_EMIT launchAtLoginChanged();
    });
    connect(m_authManager, &AuthManager::currentUserChanged, this, &SettingsView::showAccount);
    connect(m_localData, &LocalDataView::typingRecordsChanged, this, [this] {
        showLocalDataWidth();
        fitListToScreen();
    });
    showAccount();
    showLocalDataWidth();

    // Another process's edits (`defaults write`) reach the store's readers
    // only when it looks; it looks while the window is open.
    m_outsideChanges = new QTimer(this);
    m_outsideChanges->setInterval(outsideChangeInterval);
    connect(m_outsideChanges, &QTimer::timeout, this,
        [] { UserDefaults::current().checkForOutsideChanges(); });
}

SettingsView::~SettingsView() = default;

QString SettingsView::windowTitle()
{
    return tr("Settings");
}

QList<SettingsCard*> SettingsView::cards() const
{
    return { m_basicCard, m_accountCard, m_localDataCard };
}

bool SettingsView::launchAtLogin() const
{
    return m_launchAtLogin->value();
}

SettingsCard* SettingsView::makeBasicSettingsCard()
{
    auto* card = new SettingsCard(tr("Basic Settings"), this);
    m_toggle = new QCheckBox(tr("Launch at Login"), card);
    m_toggle->setChecked(m_launchAtLogin->value());
    connect(m_toggle, &QCheckBox::toggled, this, &SettingsView::launchAtLoginFlipped);
    card->content()->addWidget(m_toggle, 0, Qt::AlignLeft);
    return card;
}

SettingsCard* SettingsView::makeAccountCard()
{
    auto* card = new SettingsCard(tr("Account"), this);

    m_signedIn = new QWidget(card);
    auto* signedIn = new QVBoxLayout(m_signedIn);
    signedIn->setContentsMargins(0, 0, 0, 0);
    signedIn->addWidget(ViewStyle::makeLabel(tr("Current Account:"), ViewStyle::TextStyle::body,
        ViewStyle::LabelColor::primary, m_signedIn));
    auto* row = new QHBoxLayout;
    m_email = ViewStyle::makeLabel(
        QString(), ViewStyle::TextStyle::subheadline, ViewStyle::LabelColor::primary, m_signedIn);
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_email, 0, Qt::AlignVCenter);
    row->addStretch();
    m_signOut = new DestructiveButton(tr("Sign Out"), m_signedIn);
    row->addWidget(m_signOut, 0, Qt::AlignVCenter);
    signedIn->addLayout(row);
    m_syncState = ViewStyle::makeLabel(
        QString(), ViewStyle::TextStyle::body, ViewStyle::LabelColor::secondary, m_signedIn);
    signedIn->addWidget(m_syncState);
    connect(&SyncStateBoard::current(), &SyncStateBoard::stateChanged, this,
        &SettingsView::showSyncState);
    showSyncState();
    connect(m_signOut, &QPushButton::clicked, this, &SettingsView::confirmSignOut);

    m_signIn = new QPushButton(tr("Sign In"), card);
    connect(m_signIn, &QPushButton::clicked, m_authManager, &AuthManager::signInWithGoogle);

    card->content()->addWidget(m_signedIn);
    card->content()->addWidget(m_signIn, 0, Qt::AlignLeft);
    return card;
}

SettingsCard* SettingsView::makeLocalDataCard()
{
    auto* card = new SettingsCard(tr("Local Data"), this);
    m_localData = new LocalDataView;
    m_localDataScroller = new ListScrollArea(m_localData, card);
    card->content()->addWidget(m_localDataScroller);
    return card;
}

void SettingsView::showAccount()
{
    const std::optional<AuthUser> user = m_authManager->currentUser();
    // Shown verbatim: an address is data, not a text to translate.
    m_email->setText(user ? user->email.value_or(QString()) : QString());
    m_signedIn->setVisible(user.has_value());
    m_signIn->setVisible(!user.has_value());
    setCardSpansWidth(m_accountCard, user.has_value());
}

void SettingsView::showSyncState()
{
    const QString line = SyncStateText::current();
    m_syncState->setText(line);
    m_syncState->setVisible(!line.isEmpty());
}

void SettingsView::showLocalDataWidth()
{
    setCardSpansWidth(m_localDataCard, !m_localData->typingRecords().isEmpty());
}

void SettingsView::setCardSpansWidth(SettingsCard* card, bool spans)
{
    // A card is as wide as its content unless a row in it has a flexible space.
    m_root->setAlignment(card, spans ? Qt::Alignment() : Qt::AlignLeft);
}

void SettingsView::launchAtLoginFlipped(bool enabled)
{
    m_launchAtLogin->setValue(enabled);
    // A store that refused the write keeps the toggle where the preference is.
    if (m_launchAtLogin->value() != enabled) {
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(m_launchAtLogin->value());
    }
}

void SettingsView::setLaunchAtLogin(bool enabled)
{
    LoginItemService& service = LoginItemService::current();
    const std::optional<LoginItemError> error
        = enabled ? service.registerItem() : service.unregisterItem();
    if (error)
        DiagnosticLog::writeLine(u"Failed to set login item: "_s + error->localizedDescription);
}

void SettingsView::confirmSignOut()
{
    setShowingSignOutConfirmation(true);
    Alert alert;
    alert.messageText = tr("Confirm Sign Out");
    alert.informativeText = tr("Local data will be preserved after signing out.");
    alert.addButton(tr("Cancel"), Alert::Role::cancel);
    alert.addButton(tr("Sign Out"), Alert::Role::destructive);
    const QPointer<SettingsView> self = this;
    const int chosen = alert.runModal();
    // The window may have been closed while the alert was up.
    if (!self)
        return;
    setShowingSignOutConfirmation(false);
    if (chosen == signOutButtonIndex)
        m_authManager->signOut();
}

void SettingsView::setShowingSignOutConfirmation(bool showing)
{
    if (showing == m_showingSignOutConfirmation)
        return;
    m_showingSignOutConfirmation = showing;
    Q_EMIT showingSignOutConfirmationChanged();
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_outsideChanges->stop();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_outsideChanges->start();
    // The records were read as the list appeared; the window takes its size
    // from them before it is mapped, not one event later.
    fitListToScreen();
    if (QLayout* top = window()->layout()) {
        forgetSizes(top);
        top->activate();
    }
    // Moved to a screen of another height: the list fits that one.
    if (QWindow* handle = window()->windowHandle())
        connect(handle, &QWindow::screenChanged, this, &SettingsView::fitListToScreen,
            Qt::UniqueConnection);
}

void SettingsView::fitListToScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QWidget* top = window();
    const int frame = top->isVisible() ? top->frameGeometry().height() - top->height() : 0;
    const int available = screen->availableGeometry().height() - qMax(frame, windowFrameAllowance);
    forgetSizes(m_localData->layout());
    if (QLayout* layout = top->layout())
        forgetSizes(layout);
    // Everything but the list keeps its height; the list gets what is left.
    const int others = sizeHint().height() - m_localDataScroller->sizeHint().height();
    m_localDataScroller->setHeightLimit(qMax(minimumListHeight, available - others));
}
