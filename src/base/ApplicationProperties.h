// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <chrono>

class QByteArray;

// How the self-updater is set up: where its feed is and how often it looks.
struct UpdaterSettings {
    QUrl feedURL; // empty: no feed, the updater does nothing
    bool automaticChecks = true;
    std::chrono::seconds checkInterval { 86400 };
};

// The application's property file (name, identifier, credits, redirect
// scheme, updater settings), shipped among the resources, and its version.
struct ApplicationProperties {
    QString name;
    QString identifier;
    QString version;
    QString copyright;
    QString credits; // rich text
    QString urlScheme; // the scheme sign-in redirects come back with
    // The web dashboard "Dashboard" opens; empty: the hosted project's site.
    QString dashboardURL;
    UpdaterSettings updater;

    // The properties compiled into the program (":/tallyra/tallyra.properties.json").
    static const ApplicationProperties& bundled();
    // Parses a property file; missing keys keep their defaults.
    static ApplicationProperties fromJson(const QByteArray& json);

    // Resource path of the "MenubarIcon" image asset.
    static QString menubarIconPath();
};
