// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/updater/Appcast.h"

#include <QXmlStreamReader>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Turns an RSS update feed into a list of releases. Appcast::parse() walks from rss through
// channel to each item, readItem() collects an item's raw strings, and toItem() accepts them only
// with a strict version and a web link. A bad item is left out and noted while the others stay,
// but malformed XML discards them all. newest() then picks from what is left.
struct ItemFields {
    QString version;
    QString enclosureVersion;
    QString link;
    QString enclosureURL;
};

ItemFields readItem(QXmlStreamReader& xml)
{
    ItemFields fields;
    // Ends at the item's closing tag. Each branch must consume its whole element, or the next call
    // would step into its children.
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        // name() leaves out any namespace prefix, so a prefixed version element matches too.
        if (name == "version"_L1) {
            fields.version = xml.readElementText().trimmed();
        } else if (name == "link"_L1) {
            fields.link = xml.readElementText().trimmed();
        } else if (name == "enclosure"_L1) {
            // The attributes are read before skipCurrentElement(), which moves the reader past
            // them.
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() == "version"_L1)
                    fields.enclosureVersion = attribute.value().trimmed().toString();
                else if (attribute.name() == "url"_L1)
                    fields.enclosureURL = attribute.value().trimmed().toString();
            }
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    return fields;
}

// Whole-string version numbers only: "1.2beta" or "" are not versions.
std::optional<QVersionNumber> strictVersion(const QString& text)
{
    // Receives the index where the number ends: for "1.2beta" it is 3 while the size is 7, so the
    // text is rejected.
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
    if (version.isNull() || suffix != text.size())
        return std::nullopt;
    return version;
}

std::optional<AppcastItem> toItem(const ItemFields& fields)
{
    // The enclosure only fills in for an empty or missing version. An unusable one, such as
    // "beta", fails the item even if the enclosure has 1.2.
    const QString versionText = fields.version.isEmpty() ? fields.enclosureVersion : fields.version;
    const auto version = strictVersion(versionText);
    const QUrl page(fields.link.isEmpty() ? fields.enclosureURL : fields.link, QUrl::StrictMode);
    const bool web = page.isValid() && (page.scheme() == "https"_L1 || page.scheme() == "http"_L1)
        && !page.host().isEmpty();
    if (!version || !web)
        return std::nullopt;
    return AppcastItem { *version, versionText, page };
}

} // namespace

Appcast Appcast::parse(const QByteArray& data)
{
    Appcast feed;
    QXmlStreamReader xml(data);
    int itemNumber = 0;
    if (!xml.readNextStartElement() || xml.name() != "rss"_L1) {
        feed.problem = xml.hasError() ? xml.errorString() : u"the document is not an RSS feed"_s;
        return feed;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != "channel"_L1) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != "item"_L1) {
                xml.skipCurrentElement();
                continue;
            }
            ++itemNumber;
            if (auto item = toItem(readItem(xml)))
                feed.items.push_back(std::move(*item));
            else if (feed.problem.isEmpty())
                feed.problem
                    = u"item %1 has no valid version or http(s) download link"_s.arg(itemNumber);
        }
    }
    // An XML error merely makes the loops above end, so it is checked here. It replaces an item's
    // problem, and the items go because the feed may be cut short.
    if (xml.hasError()) {
        feed.items.clear();
        feed.problem = u"line %1: %2"_s.arg(xml.lineNumber()).arg(xml.errorString());
    }
    return feed;
}

std::optional<AppcastItem> Appcast::newest() const
{
    // Compares by number, so 1.10 is above 1.9. Among equal versions the first in the feed wins.
    const auto found = std::max_element(items.begin(), items.end(),
        [](const AppcastItem& a, const AppcastItem& b) { return a.version < b.version; });
    if (found == items.end())
        return std::nullopt;
    return *found;
}
