// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/defaults/UserDefaults.h"

#include "platform/PlatformBackends.h"

ProcessDefault<UserDefaults>& UserDefaults::processDefault()
{
    static ProcessDefault<UserDefaults> slot(&PlatformBackends::userDefaults);
    return slot;
}

ReadResult<QVariant> UserDefaults::read(const QString& key) const
{
    QVariant stored = value(key);
    return stored.isValid() ? ReadResult<QVariant>::found(std::move(stored))
                            : ReadResult<QVariant>::absent();
}

bool UserDefaults::lastWriteSucceeded() const
{
    return true;
}

void UserDefaults::checkForOutsideChanges() { }

QString UserDefaults::unusableLocation() const
{
    return {};
}

UserDefaults::SaveProblem UserDefaults::saveProblem() const
{
    return SaveProblem::none;
}

void UserDefaults::retryOpen() { }

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return stored.toByteArray();
}

void UserDefaults::setData(const QString& key, const QByteArray& data)
{
    setValue(key, data);
}

bool UserDefaults::setDataUnlessChangedElsewhere(const QString& key, const QByteArray& data)
{
    return setValueUnlessChangedElsewhere(key, data);
}

bool UserDefaults::setValueUnlessChangedElsewhere(const QString& key, const QVariant& value)
{
    bool changed = false;
    const QMetaObject::Connection seen
        = connect(this, &UserDefaults::changedElsewhere, this, [&changed] { changed = true; });
    checkForOutsideChanges();
    disconnect(seen);
    if (changed)
        return false;
    setValue(key, value);
    return true;
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::Bool && stored.toBool();
}

void UserDefaults::setBool(const QString& key, bool value)
{
    setValue(key, value);
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    setValue(key, value);
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::LongLong ? stored.toLongLong() : 0;
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    setValue(key, value);
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant stored = value(key);
    const int type = stored.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong ? stored.toDouble() : 0.0;
}

void UserDefaults::setDouble(const QString& key, double value)
{
    setValue(key, value);
}
