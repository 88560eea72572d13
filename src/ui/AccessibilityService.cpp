// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AccessibilityService.h"

#include "platform/application/Application.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/input/AccessibilityTrust.h"
#include "platform/workspace/Workspace.h"
#include "ui/Alert.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

// Leads the user to input access through a chain of modal alerts. A request is queued and then
// picks one of two openings by a stored flag: the full guide until the user has once gone on to
// the settings from it, the short permission alert after that. In both, the first button opens the
// settings and leads to the restart alert, whose first button queues the end of the application.
// Any other answer ends the chain there.
AccessibilityService::AccessibilityService(QObject* parent)
    : QObject(parent)
    , m_userDefaults(&UserDefaults::current())
    , m_accessibilityGuideKey(u"hasShownAccessibilityGuide"_s)
{
}

bool AccessibilityService::isAccessibilityTrusted() const
{
    return AccessibilityTrust::isTrusted();
}

void AccessibilityService::requestAccessibilityPermission()
{
    QPointer<AccessibilityService> self = this;
    // Queued, so the caller returns to the event loop before an alert opens and blocks.
    QMetaObject::invokeMethod(
        this,
        [self] {
            AccessibilityService* service = self.data();
            if (!service)
                return;
            if (service->m_userDefaults->boolForKey(service->m_accessibilityGuideKey))
                service->showPermissionRequiredAlert();
            else
                service->showAccessibilityGuide();
        },
        Qt::QueuedConnection);
}

void AccessibilityService::showAccessibilityGuide()
{
    Alert alert;
    alert.messageText = tr("Enable Keyboard Monitoring");
    // The lines are joined by newlines, so the empty string leaves a blank line above the steps.
    // The third step is worked out at each showing and tells the state of that moment.
    alert.informativeText = QStringList {
        tr("Tallyra needs accessibility permission to count your keystrokes. Here's how to "
           "enable it:"),
        QString(),
        tr("1. On X11 there is nothing to do: Tallyra counts by itself"),
        tr("2. On Wayland, the key count service of Tallyra's package counts for the active "
           "session"),
        hindranceStep(),
        tr("4. Restart Tallyra to apply changes"),
    }.join(u'\n');
    alert.style = Alert::Style::informational;
    // Without the picture the guide still appears, with text alone.
    if (QFileInfo::exists(accessibilityGuideImagePath()))
        alert.accessoryImage = accessibilityGuideImagePath();
    alert.addButton(tr("Open Settings"));
    alert.addButton(tr("Later"));
    // Answers are numbered in the order the buttons were added, so 0 is "Open Settings". "Later"
    // leaves before the flag is set, and the next request shows the full guide again.
    if (alert.runModal() != 0)
        return;
    openAccessibilitySettings();
    m_userDefaults->setBool(m_accessibilityGuideKey, true);
    showRestartAlert();
}

QString AccessibilityService::hindranceStep()
{
    // With no default case, compilers can warn when a new enumerator is not handled. None leaves
    // the switch for the general text at the end.
    switch (AccessibilityTrust::hindrance()) {
    case AccessibilityTrust::Hindrance::NotActiveSession:
        return tr("3. It refuses now: this is not the active session of the keyboard's seat");
    case AccessibilityTrust::Hindrance::ServiceNotInstalled:
        return tr("3. It refuses now: the key count service is not installed");
    case AccessibilityTrust::Hindrance::ServiceSilent:
        return tr("3. It does not answer now: click 'Open Settings' for what to check");
    case AccessibilityTrust::Hindrance::None:
        break;
    }
    return tr("3. Click 'Open Settings' to read how input access works");
}

void AccessibilityService::showPermissionRequiredAlert()
{
    Alert alert;
    alert.messageText = tr("Accessibility Permission Required");
    alert.informativeText = tr("Tallyra needs accessibility permission to monitor keyboard "
                               "input. Would you like to open the input access help?");
    alert.style = Alert::Style::warning;
    alert.addButton(tr("Open Settings"));
    alert.addButton(tr("Cancel"));
    // The flag is not written here, as this alert is chosen only once it is set.
    if (alert.runModal() != 0)
        return;
    openAccessibilitySettings();
    showRestartAlert();
}

void AccessibilityService::showRestartAlert()
{
    Alert alert;
    alert.messageText = tr("Please Restart Tallyra");
    alert.informativeText = tr("Once the key count service answers for this session, please "
                               "restart Tallyra to start monitoring your keystrokes.");
    alert.style = Alert::Style::informational;
    alert.addButton(tr("Restart Now"));
    alert.addButton(tr("Later"));
    // "Later" changes nothing; the application runs on as before.
    if (alert.runModal() != 0)
        return;
    // The normal quit path: the monitors store what they counted. Nothing is
    // started again; the user starts Tallyra anew.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { Application::current().terminate(); },
        Qt::QueuedConnection);
}

void AccessibilityService::openAccessibilitySettings()
{
    const QUrl url = Workspace::accessibilitySettingsURL();
    // With an invalid address nothing opens, yet both callers still go on to the restart alert.
    if (url.isValid())
        Workspace::current().openURL(url);
}

QString AccessibilityService::accessibilityGuideImagePath()
{
    // The ":/" prefix names a Qt resource, which QFileInfo can test like a file on disk.
    return u":/tallyra/accessibility_guide.svg"_s;
}
