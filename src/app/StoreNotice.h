// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/defaults/UserDefaults.h"

#include <QObject>

// Tells the user, through a desktop notification, that counts are not being
// saved (the store cannot be opened, its disk is full, it cannot be written),
// where the store is, and that the counts are kept until they can be: once
// for each of those reasons in a run, as it begins.
class StoreNotice final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreNotice)

public:
    explicit StoreNotice(UserDefaults& store, QObject* parent = nullptr);

private:
    void show();

    // The process default, which outlives every view.
    const UserDefaults& m_store;
    // One bit for each problem told of.
    unsigned m_told = 0;
};
