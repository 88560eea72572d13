// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The value under key as `tallyra defaults read` prints it from the standard
// store, without the final newline; none (with a warning) when it fails.
std::optional<QByteArray> defaultsRead(const QString& key);
