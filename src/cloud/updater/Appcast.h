// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>
#include <vector>

class QByteArray;

// One release announced by an update feed.
struct AppcastItem {
    QVersionNumber version;
    QString versionText; // as the feed wrote it
    QUrl downloadPage;
};

// An update feed: an RSS 2.0 document whose <item>s are releases. An item's
// version is its <version> element, or else the "version" attribute of its
// <enclosure> (either may carry a namespace prefix); its download page is
// its <link>, or else the enclosure's url. Only http(s) download pages count.
struct Appcast {
    std::vector<AppcastItem> items; // the well-formed items, in feed order
    QString problem; // empty unless the feed or one of its items is malformed

    static Appcast parse(const QByteArray& xml);

    // The item with the highest version, if any.
    std::optional<AppcastItem> newest() const;
};
