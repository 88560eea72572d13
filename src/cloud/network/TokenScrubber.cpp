// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/network/TokenScrubber.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString scrubTokens(QString text, const QStringList& tokens)
{
    // The longest first, so a token that holds another goes out whole.
    QStringList longestFirst = tokens;
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
        [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& token : std::as_const(longestFirst)) {
        if (!token.isEmpty())
            text.replace(token, u"[token]"_s);
    }
    return text;
}
