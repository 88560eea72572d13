// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ApplicationProperties.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

// Turns a JSON property file into settings, with a fallback for absent or mistyped keys, and keeps
// one parsed copy of the embedded file for the whole process. bundled() reads the resource on its
// first call and hands the bytes to fromJson(); later calls return the same object. The version
// comes from a build-time macro and is never looked up in the JSON.
ApplicationProperties ApplicationProperties::fromJson(const QByteArray& json)
{
    // Malformed JSON, or a top level that is no object, gives an empty object here, so the fields
    // below take their fallbacks and no error is reported.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    ApplicationProperties properties;
    properties.name = root.value("name"_L1).toString(u"Tallyra"_s);
    properties.identifier = root.value("identifier"_L1).toString();
    properties.version = QString::fromLatin1(TALLYRA_VERSION);
    properties.copyright = root.value("copyright"_L1).toString();
    properties.credits = root.value("credits"_L1).toString();
    properties.urlScheme = root.value("urlScheme"_L1).toString();
    properties.dashboardURL = root.value("dashboardURL"_L1).toString();

    const QJsonObject updates = root.value("updates"_L1).toObject();
    const QString feed = updates.value("feedURL"_L1).toString();
    if (!feed.isEmpty())
        properties.updater.feedURL = QUrl(feed);
    properties.updater.automaticChecks = updates.value("automaticChecks"_L1).toBool(true);
    const qint64 interval = updates.value("checkIntervalSeconds"_L1).toInteger(86400);
    // A zero or negative interval would turn the schedule into a busy loop.
    properties.updater.checkInterval = std::chrono::seconds(interval > 0 ? interval : 86400);
    return properties;
}

const ApplicationProperties& ApplicationProperties::bundled()
{
    static const ApplicationProperties properties = [] {
        QFile file(u":/tallyra/tallyra.properties.json"_s);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the application's property file is missing from its resources");
        return fromJson(file.readAll());
    }();
    return properties;
}

QString ApplicationProperties::menubarIconPath()
{
    return u":/tallyra/MenubarIcon.svg"_s;
}
