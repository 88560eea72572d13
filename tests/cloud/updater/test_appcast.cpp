// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/updater/Appcast.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Wraps item XML in a minimal RSS document, which the table rows hand to Appcast::parse(). Each
// row states the version and page expected from newest(), how many items survive, and whether a
// problem is reported. The last two are independent: a feed can report a problem and still yield a
// usable item.
QByteArray feed(const QByteArray& items)
{
    return "<?xml version='1.0' encoding='utf-8'?>"
           "<rss version='2.0' "
           "xmlns:u='http://example.com/xml-namespaces/update'><channel><title>Tallyra</title>"
        + items + "</channel></rss>";
}

} // namespace

class TestAppcast final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("newest"); // empty: none
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("malformed");

        // The version is found on the enclosure although the feed binds the prefix "u" to a
        // namespace of its own.
        QTest::newRow("enclosure attribute with prefix")
            << feed("<item><title>1.2</title><enclosure "
                    "url='https://example.com/tallyra-1.2.tar.gz' u:version='1.2.0' "
                    "length='1'/></item>")
            << u"1.2.0"_s << u"https://example.com/tallyra-1.2.tar.gz"_s << 1 << false;
        // The item's own elements take precedence, so 9.9 and the archive address are ignored.
        QTest::newRow("version element and link win over the enclosure")
            << feed("<item><version>2.0</version><link>https://example.com/releases/2.0</link>"
                    "<enclosure url='https://example.com/x.tar.gz' u:version='9.9'/></item>")
            << u"2.0"_s << u"https://example.com/releases/2.0"_s << 1 << false;
        // Parts are compared as numbers: 10 is above 9, so 1.10 beats 1.9.5. Compared as text,
        // 1.9.5 would win.
        QTest::newRow("highest version, not the first item")
            << feed("<item><version>1.10</version><link>https://example.com/1.10</link></item>"
                    "<item><version>1.9.5</version><link>https://example.com/1.9.5</link></item>"
                    "<item><version>1.2</version><link>https://example.com/1.2</link></item>")
            << u"1.10"_s << u"https://example.com/1.10"_s << 3 << false;
        // The bad item is dropped and noted as a problem, while 1.3 remains as the single item.
        QTest::newRow("item without version: the rest still count")
            << feed("<item><link>https://example.com/what</link></item>"
                    "<item><version>1.3</version><link>https://example.com/1.3</link></item>")
            << u"1.3"_s << u"https://example.com/1.3"_s << 1 << true;
        // A version that is not purely numeric is refused whole, not cut down to 1.3.
        QTest::newRow("version with a suffix")
            << feed("<item><version>1.3beta</version><link>https://example.com/1.3</link></item>")
            << QString() << QString() << 0 << true;
        QTest::newRow("download link that is not http(s)")
            << feed("<item><version>5.0</version><link>file:///usr/bin/evil</link></item>")
            << QString() << QString() << 0 << true;
        // A well-formed feed with nothing in it is no error; there is simply no newest version.
        QTest::newRow("no items") << feed("") << QString() << QString() << 0 << false;
        // The item itself is complete, but the document breaks off after it, and then nothing read
        // so far is kept.
        QTest::newRow("broken XML") << QByteArray(
            "<rss><channel><item><version>3.0</version><link>https://example.com/3</link></item>")
                                    << QString() << QString() << 0 << true;
        QTest::newRow("not a feed")
            << QByteArray("<html><body>404</body></html>") << QString() << QString() << 0 << true;
        QTest::newRow("empty document") << QByteArray() << QString() << QString() << 0 << true;
    }

    void parse()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, newest);
        QFETCH(QString, page);
        QFETCH(int, items);
        QFETCH(bool, malformed);

        const Appcast appcast = Appcast::parse(xml);
        QCOMPARE(int(appcast.items.size()), items);
        QCOMPARE(!appcast.problem.isEmpty(), malformed);
        const auto found = appcast.newest();
        // An empty expected version stands for no result, so the page is compared only when an
        // item was found.
        QCOMPARE(found.has_value(), !newest.isEmpty());
        if (found) {
            QCOMPARE(found->versionText, newest);
            QCOMPARE(found->downloadPage, QUrl(page));
        }
    }
};

QTEST_GUILESS_MAIN(TestAppcast)
#include "test_appcast.moc"
