// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// `text` with every occurrence of each non-empty token in `tokens` replaced by
// "[token]": a server's answer may quote the credential that went with the
// request, and a failure's description is shown and logged.
QString scrubTokens(QString text, const QStringList& tokens);
