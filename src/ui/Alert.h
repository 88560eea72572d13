// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ProcessDefault.h"

#include <QList>
#include <QString>

class QPixmap;

// A modal alert: its texts, style, optional accessory picture and buttons in
// the order they were added. runModal() answers the index of the chosen
// button (0 = the first added); views never build QMessageBox themselves, so
// tests can answer alerts with a presenter of their own.
class Alert final {
public:
    enum class Style { informational, warning, critical };
    enum class Role { normal, cancel, destructive };

    struct Button {
        QString title;
        Role role = Role::normal;
    };

    class Presenter;

    QString messageText;
    QString informativeText;
    Style style = Style::informational;
    // A resource path or file of a picture shown at accessorySize; empty or
    // missing: no accessory.
    QString accessoryImage;
    int accessoryWidth = 400;
    int accessoryHeight = 250;
    QString windowTitle;

    void addButton(const QString& title, Role role = Role::normal);
    const QList<Button>& buttons() const { return m_buttons; }

    // Runs the alert through the current presenter and answers the chosen
    // button's index; -1 when closed without choosing.
    int runModal() const;

    // The accessory picture at the accessory's size; null when the picture
    // is missing or cannot be read.
    static QPixmap accessoryPixmap(const Alert& alert, qreal devicePixelRatio = 1.0);

private:
    QList<Button> m_buttons;
};

// Shows an alert and answers the chosen button's index.
class Alert::Presenter {
public:
    virtual ~Presenter() = default;

    // The process-wide presenter: a QMessageBox over the active window,
    // unless a test put in its own with a ReplacedDefault over
    // processDefault().
    static Presenter& current() { return processDefault().instance(); }
    static ProcessDefault<Presenter>& processDefault();

    virtual int present(const Alert& alert) = 0;
};
