// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QPixmap;

// A modal alert: its texts, style, optional accessory picture and buttons in
// the order they were added. runModal() answers the index of the chosen
// button (0 = the first added); views never build QMessageBox themselves, so
// tests can answer alerts through setPresenter().
class Alert final {
public:
    enum class Style { informational, warning, critical };
    enum class Role { normal, cancel, destructive };

    struct Button {
        QString title;
        Role role = Role::normal;
    };

    // Shows an alert and answers the chosen button's index.
    using Presenter = std::function<int(const Alert& alert)>;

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

    // Runs the alert through the current presenter (a QMessageBox unless a
    // test set one) and answers the chosen button's index; -1 when closed
    // without choosing.
    int runModal() const;

    // The accessory picture at the accessory's size; null when the picture
    // is missing or cannot be read.
    static QPixmap accessoryPixmap(const Alert& alert, qreal devicePixelRatio = 1.0);

    // Replaces how alerts are shown; an empty presenter restores the
    // QMessageBox one.
    static void setPresenter(Presenter presenter);

private:
    QList<Button> m_buttons;
};
