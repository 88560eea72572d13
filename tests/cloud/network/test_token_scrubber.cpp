// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/network/TokenScrubber.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Gives scrubTokens a text and a list of tokens, row by row, and compares the complete result, so
// a token left in and damage to the text around it both fail.
class TestTokenScrubber final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyTokenGoesOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QString>("scrubbed");
        QTest::newRow("none there")
            << u"refused (INVALID)"_s << QStringList { u"abc"_s } << u"refused (INVALID)"_s;
        QTest::newRow("each occurrence")
            << u"abc: bad abc"_s << QStringList { u"abc"_s } << u"[token]: bad [token]"_s;
        QTest::newRow("several tokens")
            << u"id abc, access xyz"_s << QStringList { u"abc"_s, u"xyz"_s }
            << u"id [token], access [token]"_s;
        // An empty search string matches at each position of a text, so replacing it blindly would
        // scatter placeholders through "bad request".
        QTest::newRow("an empty token is no token")
            << u"bad request"_s << QStringList { QString(), u"abc"_s } << u"bad request"_s;
        // The shorter token is listed first on purpose. Replacing in list order would give "sent
        // [token]def" and leave part of the longer token readable.
        QTest::newRow("one token inside another")
            << u"sent abcdef"_s << QStringList { u"abc"_s, u"abcdef"_s } << u"sent [token]"_s;
    }
    void everyTokenGoesOut()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QFETCH(QString, scrubbed);
        QCOMPARE(scrubTokens(text, tokens), scrubbed);
    }
};

QTEST_GUILESS_MAIN(TestTokenScrubber)
#include "test_token_scrubber.moc"
