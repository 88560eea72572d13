// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/defaults/UserDefaults.h"

#include <QObject>
#include <QPointer>
#include <QString>

// A Boolean bound to one key of the standard user defaults: false while the
// key is absent, written at once, and live: a write through any binding of
// the key (or any other write to it in this process) notifies every binding,
// and so does a write by another process once the store noticed it.
class BoolPreference final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoolPreference)
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit BoolPreference(QString key, QObject* parent = nullptr);

    bool value() const { return m_value; }
    // Stores the value; bindings notice once the store took it.
    void setValue(bool value);

Q_SIGNALS:
    void valueChanged(bool value);

private:
    void storeChanged(const QString& key);

    QPointer<UserDefaults> m_store;
    QString m_key;
    bool m_value;
};
