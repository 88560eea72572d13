// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class UserDefaults;

// Tells whether Tallyra can see the desktop's key-downs and walks the user
// through granting input access: a one-time guide with a picture, a shorter
// reminder on later attempts, the settings page (our help page here) and a
// request to restart. Writes no log lines and reports no errors.
class AccessibilityService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessibilityService)

public:
    // With the standard store and the key "hasShownAccessibilityGuide".
    explicit AccessibilityService(QObject* parent = nullptr);

    UserDefaults& userDefaults() const { return *m_userDefaults; }
    QString accessibilityGuideKey() const { return m_accessibilityGuideKey; }

    // Asks the input backend every time; never prompts.
    bool isAccessibilityTrusted() const;
    // Returns at once; the guide or the reminder follows on the event loop.
    void requestAccessibilityPermission();

    void showAccessibilityGuide();
    void showPermissionRequiredAlert();
    void showRestartAlert();
    void openAccessibilitySettings();

    // Resource path of the "accessibility_guide" picture.
    static QString accessibilityGuideImagePath();

private:
    // The guide's third step: why key-downs stay away, where the key count service is the way.
    static QString hindranceStep();
    UserDefaults* m_userDefaults;
    QString m_accessibilityGuideKey;
};
